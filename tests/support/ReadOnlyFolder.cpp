#include "support/ReadOnlyFolder.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

namespace TestSupport
{
namespace
{
// The calling thread's capability sets (the first 32 capabilities are enough
// for the file-permission override).
bool GetCapabilities(__user_cap_data_struct (&data)[2])
{
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2])
{
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

constexpr unsigned kOverride = 1u << CAP_DAC_OVERRIDE;

// Raises or lowers the override in the thread's effective set; true when it
// was changed.
bool SetOverride(bool on)
{
  __user_cap_data_struct data[2]{};
  if (!GetCapabilities(data))
    return false;
  const bool effective = (data[0].effective & kOverride) != 0;
  if (effective == on || (on && (data[0].permitted & kOverride) == 0))
    return false;
  data[0].effective = on ? data[0].effective | kOverride : data[0].effective & ~kOverride;
  return SetCapabilities(data);
}
}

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
    m_Modes.emplace_back(path, info.st_mode & 07777);
    ::chmod(path.c_str(), 0555);
  }
  m_LoweredOverride = SetOverride(false);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
  if (m_LoweredOverride)
    SetOverride(true);
  for (const auto& [path, mode] : m_Modes)
    ::chmod(path.c_str(), mode);
}
}
