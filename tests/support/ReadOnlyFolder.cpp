/*
 * Takes write permission from a folder tree, and from the calling thread its override of that, and
 * gives both back in the destructor, which must run on the same thread.
 */
#include "support/ReadOnlyFolder.h"

#include "support/ThreadCapabilities.h"

#include <linux/capability.h>
#include <sys/stat.h>

#include <filesystem>

namespace TestSupport
{
ReadOnlyFolder::ReadOnlyFolder(const std::string& folder)
{
  std::vector<std::string> folders{folder};
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_directory() && !it->is_symlink())
      folders.push_back(it->path().string());
  for (const std::string& path : folders)
  {
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
      continue;
    // The mode is noted before chmod replaces it, without the file type bits. 0555 still lets the
    // folder be listed and entered.
    m_Modes.emplace_back(path, info.st_mode & 07777);
    ::chmod(path.c_str(), 0555);
  }
  m_LoweredOverride = SetThreadCapability(CAP_DAC_OVERRIDE, false);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
  if (m_LoweredOverride)
    SetThreadCapability(CAP_DAC_OVERRIDE, true);
  for (const auto& [path, mode] : m_Modes)
    ::chmod(path.c_str(), mode);
}
}
