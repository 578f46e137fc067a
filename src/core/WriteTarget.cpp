#include "core/WriteTarget.h"

#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/ReadFailure.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace Util
{
WriteTarget WriteTarget::Of(const std::string& path)
{
  WriteTarget target;
  target.path = NormalizePath(path);
  target.file = target.path;
  // A named pipe, a device, a socket, a folder, a broken link or a loop of
  // links in the file's place stays as it is.
  target.refusal = WriteRefusal(target.path);
  if (target.refusal)
    return target;
  std::error_code error;
  if (fs::is_symlink(target.path, error))
  {
    const fs::path resolved = fs::canonical(target.path, error);
    if (!error)
    {
      target.file = resolved.string();
      target.link = fs::read_symlink(target.path, error).string();
    }
  }
  target.exists = fs::is_regular_file(target.file, error);
  target.refusal = ReadOnlyRefusal(target.file);
  target.otherNames = target.exists && HasOtherNames(target.file);
  return target;
}

std::string WriteTarget::RefusalText() const
{
  if (!IsReadOnlyRefusal(refusal))
    return CannotReplace(path, refusal);
  return CannotWrite(file == path ? path : file + " (reached through " + path + ")", refusal);
}
}
