#include "core/RewriteInPlace.h"

#include "core/Files.h"
#include "core/JournalNote.h"
#include "core/OpenFile.h"
#include "core/TextFile.h"
#include "core/WriteThrough.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Util
{
namespace
{
std::error_code SystemError(int error)
{
  return std::error_code(error != 0 ? error : EIO, std::generic_category());
}
}

std::error_code RewriteInPlace(const std::string& path, const std::string& text,
                               const std::string& backupTaken)
{
  const std::string file = NormalizePath(path);
  int descriptor = -1;
  const std::error_code refusal = OpenToWriteThrough(file, descriptor);
  const OpenFile closer(descriptor);
  if (refusal)
    return refusal;
  if (const std::error_code notLocked = LockForRewrite(descriptor, kRewriteLockWaitMilliseconds))
    return notLocked;
  struct stat status
  {
  };
  if (::fstat(descriptor, &status) != 0 || ::lseek(descriptor, 0, SEEK_SET) != 0)
    return SystemError(errno);
  std::string old;
  if (const int failure = ReadToEnd(descriptor, old))
    return SystemError(failure);
  if (old == text)
    return std::error_code();
  // The old text is in a backup first (the one the caller took, when it
  // holds the old text), and the note holds both texts until the new one
  // is whole.
  std::string backup = backupTaken;
  if (backup.empty() || !FileHoldsBytes(backup, old))
  {
    std::error_code reason;
    backup = BackupFile(file, &reason);
    if (backup.empty())
      return reason;
  }
  JournalRecord record;
  JournalStep step;
  step.kind = JournalStep::Kind::Through;
  step.path = AbsolutePath(file);
  step.device = status.st_dev;
  step.inode = status.st_ino;
  step.before = old;
  step.after = text;
  record.what = "the rewrite of the file " + step.path;
  record.steps.push_back(std::move(step));
  JournalNote note(record);
  if (note.Error())
    return note.Error();
  const int failure = WriteWholeThrough(descriptor, text);
  const std::string folder = std::filesystem::path(backup).parent_path().string();
  if (failure == 0)
  {
    note.Finish({folder});
    return std::error_code();
  }
  const int putBack = WriteWholeThrough(descriptor, old);
  if (putBack != 0)
  {
    // The next start makes the file whole from the note; the caller says
    // so in one ERROR that names its backup (CannotWrite).
    note.Leave();
    return LeftTorn(failure, putBack);
  }
  note.Finish({folder});
  return SystemError(failure);
}
}
