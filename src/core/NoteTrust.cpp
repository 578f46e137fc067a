#include "core/NoteTrust.h"

#include "core/Files.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
// The path with every link followed and every "." and ".." taken, as far
// as it exists (the rest taken as written); empty for a relative path.
fs::path Resolved(const std::string& path)
{
  const fs::path given(NormalizePath(path));
  if (!given.is_absolute())
    return fs::path();
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(given, error);
  return error ? fs::path() : resolved;
}

// True when `path` (resolved) lies below one of the folders.
bool LiesBelow(const fs::path& path, std::initializer_list<std::string> folders)
{
  if (path.empty())
    return false;
  for (const std::string& folder : folders)
  {
    std::error_code error;
    const fs::path resolved = fs::canonical(NormalizePath(folder), error);
    if (error || resolved.empty())
      continue;
    // Below: the folder's parts are a beginning of the path's, and the path
    // has a part more that is a name.
    const auto mismatch =
      std::mismatch(resolved.begin(), resolved.end(), path.begin(), path.end());
    if (mismatch.first == resolved.end() && mismatch.second != path.end() &&
        !mismatch.second->empty())
      return true;
  }
  return false;
}
}

bool IsGameFile(const std::string& path)
{
  return LiesBelow(Resolved(path), {File::GetDataDirectory(), GetAppDataDirectory()});
}

bool IsNoteKeptText(const std::string& path)
{
  const std::string& appData = GetAppDataDirectory();
  return LiesBelow(Resolved(path), {appData + "Backup", appData + "Rewrites"});
}
}
