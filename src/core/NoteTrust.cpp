#include "core/NoteTrust.h"

#include "core/Files.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iterator>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
// The path as the system follows it: every link on the way followed as far
// as the path exists, the rest (folders a step makes, the file itself)
// taken as written.  Empty for a path that is not absolute, that has a "."
// or ".." part (the game names its files with absolute, normal paths: such
// a part would be taken after whatever a step makes, and could climb out
// of a link), and for one through a link that leads nowhere (where it
// leads cannot be told).  A link at the path's own place is followed only
// with `followLast`.
fs::path Resolved(const std::string& path, bool followLast)
{
  const fs::path given(NormalizePath(path));
  if (!given.is_absolute())
    return fs::path();
  const fs::path parts = given.relative_path();
  for (const fs::path& part : parts)
    if (part == "." || part == "..")
      return fs::path();
  fs::path done = given.root_path();
  for (auto part = parts.begin(), end = parts.end(); part != end; ++part)
  {
    if (part->empty())
      continue;
    const fs::path next = done / *part;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(next, error);
    if (status.type() == fs::file_type::not_found)
    {
      // Nothing stands there (yet): the rest as written.
      fs::path rest = next;
      for (++part; part != end; ++part)
        rest /= *part;
      return rest.lexically_normal();
    }
    if (error)
      return fs::path();
    if (fs::is_symlink(status) && (followLast || std::next(part) != end))
    {
      done = fs::canonical(next, error);
      if (error)
        return fs::path();
    }
    else
      done = next;
  }
  return done;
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
    const auto mismatch = std::mismatch(resolved.begin(), resolved.end(), path.begin(), path.end());
    if (mismatch.first == resolved.end() && mismatch.second != path.end() &&
        !mismatch.second->empty())
      return true;
  }
  return false;
}
}

bool IsGameFile(const std::string& path)
{
  return LiesBelow(Resolved(path, false), {File::GetDataDirectory(), GetAppDataDirectory()});
}

bool IsNoteKeptText(const std::string& path)
{
  const std::string& appData = GetAppDataDirectory();
  return LiesBelow(Resolved(path, true), {appData + "Backup", appData + "Rewrites"});
}
}
