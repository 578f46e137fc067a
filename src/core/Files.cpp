#include "core/Files.h"

#include "core/Folders.h"
#include "core/GameLog.h"
#include "core/Random.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
std::string& DataDirectory()
{
  static std::string folder = "../Data/";
  return folder;
}

std::atomic<bool> g_RemoveFileErrors{false};

std::string WithTrailingSeparator(const std::string& folder)
{
  std::string normalized = NormalizePath(folder);
  if (!normalized.empty() && normalized.back() != '/')
    normalized += '/';
  return normalized;
}

bool CreateFolder(const std::string& folder)
{
  std::error_code error;
  fs::create_directory(folder, error);
  return fs::is_directory(folder, error);
}

std::string ComputeAppDataDirectory()
{
  const std::string base = Platform::UserDataFolder();
  std::error_code error;
  fs::create_directories(base, error);
  if (!fs::is_directory(base, error))
    EH_ERROR("Could not create or get the AppData folder");
  std::string folder = base + "Halvick/";
  CreateFolder(folder);
  folder += "VornGame/";
  CreateFolder(folder);
  CreateFolder(folder + "MiniDumps/");
  return folder;
}

// The entries of a folder sorted by name, so that everything derived from a
// listing (ids, load orders) is the same on every machine.
std::vector<fs::directory_entry> SortedEntries(const std::string& folder)
{
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  fs::directory_iterator it(folder.empty() ? std::string(".") : folder, error);
  if (error)
    return entries;
  for (const fs::directory_entry& entry : it)
    entries.push_back(entry);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              return a.path().filename().string() < b.path().filename().string();
            });
  return entries;
}

void CollectSubDirectories(const std::string& folder, std::vector<std::string>& folders,
                           std::set<fs::path>& visited)
{
  std::error_code error;
  // A folder reached twice through links is listed once and never re-entered.
  if (!visited.insert(fs::canonical(folder.empty() ? "." : folder, error)).second)
    return;
  for (const fs::directory_entry& entry : SortedEntries(folder))
  {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || !entry.is_directory(error))
      continue;
    const std::string sub = folder + name + "/";
    if (visited.count(fs::canonical(sub, error)))
      continue;
    folders.push_back(sub);
    CollectSubDirectories(sub, folders, visited);
  }
}
}

const std::string& File::GetDataDirectory()
{
  return DataDirectory();
}

void File::SetDataDirectory(const std::string& folder)
{
  DataDirectory() = WithTrailingSeparator(folder);
}

const std::string& GetAppDataDirectory()
{
  static const std::string folder = ComputeAppDataDirectory();
  return folder;
}

bool RemoveFileErrors()
{
  return g_RemoveFileErrors.load();
}

void SetRemoveFileErrors(bool on)
{
  g_RemoveFileErrors.store(on);
}

bool IsPathSeparator(char c)
{
  return c == '/' || c == '\\';
}

std::string NormalizePath(const std::string& path)
{
  std::string normalized(path);
  std::replace(normalized.begin(), normalized.end(), '\\', '/');
  return normalized;
}

std::string GetDirectory(const std::string& path)
{
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string GetFileName(const std::string& path)
{
  const std::size_t separator = path.find_last_of("/\\");
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  return name.substr(0, name.find('.'));
}

std::string GetExtension(const std::string& path)
{
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart)
    return std::string();
  return path.substr(dot);
}

void CreateDirectories(const std::string& path)
{
  std::string folder;
  std::size_t partStart = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
  {
    if (!IsPathSeparator(path[i]))
      continue;
    folder += path.substr(partStart, i - partStart) + "/";
    std::error_code ignored;
    fs::create_directory(folder, ignored);
    partStart = i + 1;
  }
}

void GetFilesInDirectory(const std::string& folder, std::vector<std::string>& files,
                         bool withPrefix)
{
  const std::string prefix = WithTrailingSeparator(folder);
  for (const fs::directory_entry& entry : SortedEntries(prefix))
  {
    std::error_code error;
    if (!entry.is_regular_file(error))
      continue;
    const std::string name = entry.path().filename().string();
    files.push_back(withPrefix ? prefix + name : name);
  }
}

void GetSubDirectories(const std::string& folder, std::vector<std::string>& folders)
{
  std::set<fs::path> visited;
  CollectSubDirectories(WithTrailingSeparator(folder), folders, visited);
}

void GetFilesRecursive(const std::string& folder, std::vector<std::string>& files)
{
  std::vector<std::string> folders;
  GetSubDirectories(folder, folders);
  for (const std::string& sub : folders)
    GetFilesInDirectory(sub, files, true);
  GetFilesInDirectory(folder, files, true);
}

void FilterFiles(std::vector<std::string>& input, const std::string& suffix,
                 std::vector<std::string>& output)
{
  auto endsWithSuffix = [&suffix](const std::string& name) {
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (&input == &output)
  {
    input.erase(std::remove_if(input.begin(), input.end(),
                               [&](const std::string& name) { return !endsWithSuffix(name); }),
                input.end());
    return;
  }
  for (const std::string& name : input)
  {
    if (endsWithSuffix(name))
      output.push_back(name);
  }
}

bool RenameFile(const std::string& path, const std::string& newName)
{
  const std::string from = NormalizePath(path);
  const std::string to = NormalizePath(GetDirectory(path) + newName);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // File systems without no-replace renames: check, then rename.
  std::error_code error;
  if (fs::exists(fs::symlink_status(to, error)))
    return false;
  fs::rename(from, to, error);
  return !error;
}

std::string BackupFileName(const std::string& path, const std::string& timestamp)
{
  std::string folder = GetAppDataDirectory() + "Backup/";
  // Mirror the path's folders below "Backup/", without parent-folder steps.
  const std::string directory = NormalizePath(GetDirectory(path));
  std::size_t partStart = 0;
  for (std::size_t i = 0; i < directory.size(); ++i)
  {
    if (directory[i] != '/')
      continue;
    const std::string part = directory.substr(partStart, i - partStart);
    if (!part.empty() && part != "." && part != "..")
      folder += part + "/";
    partStart = i + 1;
  }
  return folder + GetFileName(path) + timestamp + GetExtension(path);
}

std::string BackupFile(const std::string& path)
{
  const std::string backup = BackupFileName(path, GetTimestamp());
  CreateDirectories(backup);
  std::error_code error;
  fs::copy_file(NormalizePath(path), backup, fs::copy_options::overwrite_existing, error);
  return error ? std::string() : backup;
}
}
