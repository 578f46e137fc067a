/*
 * Takes the path's mode away, then the thread's overrides, and remembers which of these steps took
 * effect so that the destructor undoes just those. The object must be made and destroyed on the
 * same thread, as the overrides are lowered for that thread alone.
 */
#include "support/UnreadablePath.h"

#include "support/ThreadCapabilities.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport
{
UnreadablePath::UnreadablePath(const std::string& path) : m_Path(path)
{
  struct stat info
  {
  };
  if (::stat(m_Path.c_str(), &info) == 0)
  {
    m_Mode = info.st_mode & 07777;
    m_Changed = ::chmod(m_Path.c_str(), 0) == 0;
  }
  m_LoweredOverride = SetThreadCapability(CAP_DAC_OVERRIDE, false);
  m_LoweredSearch = SetThreadCapability(CAP_DAC_READ_SEARCH, false);
}

UnreadablePath::~UnreadablePath()
{
  // The overrides come back before the mode, so chmod reaches the path with the rights the
  // constructor had.
  if (m_LoweredSearch)
    SetThreadCapability(CAP_DAC_READ_SEARCH, true);
  if (m_LoweredOverride)
    SetThreadCapability(CAP_DAC_OVERRIDE, true);
  if (m_Changed)
    ::chmod(m_Path.c_str(), m_Mode);
}

bool UnreadablePath::IsUnreadable() const
{
  if (DIR* folder = ::opendir(m_Path.c_str()))
  {
    ::closedir(folder);
    return false;
  }
  const int file = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return true;
  ::close(file);
  return false;
}
}
