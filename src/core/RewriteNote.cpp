#include "core/RewriteNote.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NoteFile.h"
#include "core/NoteMarks.h"
#include "core/OpenFile.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "core/UnfinishedRewrites.h"
#include "core/WriteAll.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Util
{
namespace
{
constexpr char kNotePrefix[] = "Rewrite-";
constexpr char kTextKey[] = "Text:";
constexpr char kPutBackKind[] = "put-back";

// The opening line of every note, for a person who finds one.
constexpr char kNoteHeading[] =
  "A rewrite in place of the file below has not finished; should its process end first, the "
  "next start puts the file back from the backup below, when the file holds what the cut of "
  "this rewrite leaves.";

class RewriteNoteCategory : public std::error_category
{
public:
  const char* name() const noexcept override { return "rewrite note"; }
  std::string message(int error) const override
  {
    return "No note of the rewrite could be written in the folder " + NotesFolder() + " (" +
           std::strerror(error) + ")";
  }
};

const std::error_category& RewriteNoteErrors()
{
  static const RewriteNoteCategory category;
  return category;
}

std::error_code NoteError(int error)
{
  return std::error_code(error != 0 ? error : EIO, RewriteNoteErrors());
}

// The writer as a note names it: "<id> <start> <boot id>", where an id
// of 0 (a writer that could not name itself) and an id alone (a note of an
// earlier version) are read as well.
bool ReadWriter(const std::string& value, ProcessIdentity& writer)
{
  std::istringstream words(value);
  ProcessIdentity read;
  if (!(words >> read.process) || read.process < 0)
    return false;
  if (words >> read.started)
  {
    if (!(words >> read.boot))
      return false;
    if (read.boot == "-")
      read.boot.clear();
  }
  writer = read;
  return true;
}
}

bool IsRewriteNoteName(const std::string& name)
{
  return IsNoteName(name, kNotePrefix);
}

std::vector<std::string> RewriteNotePaths()
{
  return NotePaths(kNotePrefix);
}

std::string RewriteNoteBytes(const RewriteRecord& record)
{
  return std::string(kNoteHeading) + "\nFile: " + OnOneLine(record.file) +
         "\nInode: " + std::to_string(record.device) + " " + std::to_string(record.inode) +
         "\nBackup: " + OnOneLine(record.backup) + "\nOld: " + std::to_string(record.oldSize) +
         " " + record.oldHash + "\nProcess: " + record.writer.Text() +
         "\nMade: " + std::to_string(record.made) + "\n" +
         (record.putBack ? std::string("Kind: ") + kPutBackKind + "\n" : std::string()) + kTextKey +
         " " + std::to_string(record.text.size()) + "\n" + record.text;
}

bool ReadRewriteNote(const std::string& bytes, RewriteRecord& record)
{
  RewriteRecord read;
  unsigned seen = 0;
  std::size_t at = 0;
  while (at < bytes.size())
  {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos)
      return false;
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos)
      continue;
    const std::string key = line.substr(0, colon + 1);
    const std::string value = line.substr(colon + 2);
    std::istringstream words(value);
    if (key == "File:")
    {
      read.file = FromOneLine(value);
      seen |= 1;
    }
    else if (key == "Inode:" && words >> read.device >> read.inode)
      seen |= 2;
    else if (key == "Backup:")
    {
      read.backup = FromOneLine(value);
      seen |= 4;
    }
    else if (key == "Old:" && words >> read.oldSize >> read.oldHash)
      seen |= 8;
    else if (key == "Process:" && ReadWriter(value, read.writer))
      seen |= 16;
    else if (key == "Made:" && words >> read.made)
      seen |= 32;
    else if (key == "Written:" && words >> read.newSize >> read.newHash)
      seen |= 128;
    else if (key == "Kind:")
      read.putBack = value == kPutBackKind;
    else if (key == kTextKey)
    {
      std::size_t size = 0;
      if (!(words >> size) || bytes.size() - at != size)
        return false;
      read.text = bytes.substr(at);
      seen |= 64;
      break;
    }
  }
  // The earlier version's note: its file, backup, new text's size and hash
  // and its writer's id.
  constexpr unsigned kCurrent = 127;
  constexpr unsigned kEarlier = 1 | 4 | 16 | 128;
  read.earlierForm = seen == kEarlier;
  if ((seen != kCurrent && !read.earlierForm) || read.file.empty() || read.backup.empty())
    return false;
  record = std::move(read);
  return true;
}

bool IsRewriteNoteError(const std::error_code& error)
{
  return error.category() == RewriteNoteErrors();
}

RewriteNote::RewriteNote(const RewriteRecord& given)
{
  RewriteRecord record = given;
  record.writer = ProcessIdentity::OfThisProcess();
  // Where the system does not tell more of a process (no /proc), its id.
  const long process = static_cast<long>(::getpid());
  if (record.writer.process != process)
    record.writer = ProcessIdentity{process, 0, std::string()};
  record.made = NoteTime();
  const std::string folder = NotesFolder();
  CreateDirectories(folder);
  // A note that cannot be locked would be taken for one its writer left,
  // and is not written.
  const std::string stem = folder + kNotePrefix + std::to_string(process) + "-";
  if (const int failure = m_File.Write(folder, stem, RewriteNoteBytes(record)))
    m_Error = NoteError(failure);
}

RewriteNote::~RewriteNote() = default;

void RewriteNote::Finish()
{
  const std::string path = m_File.Path();
  if (const int failure = m_File.Remove())
  {
    const std::error_code why(failure, std::generic_category());
    std::string bytes;
    RewriteRecord record;
    if (ReadFileBytes(path, bytes) && ReadRewriteNote(bytes, record))
    {
      NoteMarks().Add(path, record.made, NoteMark::Settled);
      EH_WARNING("The note " + path + " of a finished rewrite of the file " + record.file +
                 " could not be removed (" + why.message() + "); it is not acted on again.");
    }
  }
}

}

namespace Util
{
int WriteWholeThrough(int descriptor, const std::string& bytes)
{
  if (::lseek(descriptor, 0, SEEK_SET) != 0)
    return errno;
  errno = 0;
  if (!WriteAll(descriptor, bytes.data(), bytes.size()))
    return errno != 0 ? errno : EIO;
  int result = 0;
  do
    result = ::ftruncate(descriptor, static_cast<off_t>(bytes.size()));
  while (result != 0 && errno == EINTR);
  if (result != 0)
    return errno;
  if (::fsync(descriptor) != 0 && errno != EINVAL)
    return errno;
  return 0;
}

namespace
{
std::error_code SystemError(int error)
{
  return std::error_code(error != 0 ? error : EIO, std::generic_category());
}

std::string Reason(int error)
{
  return SystemError(error).message();
}

// The errors of a rewrite in place beside the system's: a file another
// process rewrites, one that cannot be locked (with the system's error),
// and one left torn (with the errors of the write and of the put-back).
constexpr int kBusy = 1;
constexpr int kNoLock = 0x100;
constexpr int kTorn = 0x10000;

class InPlaceCategory : public std::error_category
{
public:
  const char* name() const noexcept override { return "rewrite in place"; }
  std::string message(int error) const override
  {
    if (error == kBusy)
      return "Another process is rewriting the file";
    if ((error & ~0xff) == kNoLock)
      return "The file cannot be locked for its rewrite (" + Reason(error & 0xff) + ")";
    if ((error & kTorn) != 0)
      return Reason(error & 0xff) + ", and it could not be put back as it was either (" +
             Reason((error >> 8) & 0xff) + ")";
    return Reason(error);
  }
};

const std::error_category& InPlaceErrors()
{
  static const InPlaceCategory category;
  return category;
}

// An error number as one byte of the errors above.
int OneByte(int error)
{
  return error > 0 && error < 0x100 ? error : EIO;
}

// Opens the regular file at the path for its rewrite through itself, in
// `descriptor` (-1 when it fails).  Empty, or why not.
std::error_code OpenToRewrite(const std::string& file, int& descriptor)
{
  // Without waiting: a named pipe that took the file's place fails the open
  // (nothing reads it) or the check after it.
  do
    descriptor = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0)
    return SystemError(errno);
  return WriteRefusal(descriptor);
}
}

std::error_code LockForRewrite(int descriptor, int milliseconds)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;)
  {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
      return std::error_code();
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      return std::error_code(kNoLock | OneByte(errno), InPlaceErrors());
    if (std::chrono::steady_clock::now() >= until)
      return std::error_code(kBusy, InPlaceErrors());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool IsRewriteBusy(const std::error_code& error)
{
  return error.category() == InPlaceErrors() && error.value() == kBusy;
}

bool IsLeftTorn(const std::error_code& error)
{
  return error.category() == InPlaceErrors() && (error.value() & kTorn) != 0;
}

std::error_code RewriteInPlace(const std::string& path, const std::string& text,
                               const std::string& backupTaken)
{
  const std::string file = NormalizePath(path);
  int descriptor = -1;
  const std::error_code refusal = OpenToRewrite(file, descriptor);
  const OpenFile closer(descriptor);
  if (refusal)
    return refusal;
  // One rewrite of the file at a time: another one's note, left by a
  // process that ended while this one waited, is settled first, under the
  // same lock, so that this rewrite starts from a whole text.
  if (const std::error_code notLocked = LockForRewrite(descriptor, kRewriteLockWaitMilliseconds))
    return notLocked;
  SettleRewritesOfLockedFile(file, descriptor);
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
  // The text is replaced where it stands, not all at once: the old text is
  // in a backup first (the one the caller took, when it holds the old
  // text), and a note names that backup until the new text is whole, so
  // that a process killed in the middle leaves the old text kept and found.
  std::string backup = backupTaken;
  if (backup.empty() || !FileHoldsBytes(backup, old))
  {
    std::error_code reason;
    backup = BackupFile(file, &reason);
    if (backup.empty())
      return reason;
  }
  RewriteRecord record;
  std::error_code error;
  record.file = std::filesystem::absolute(file, error).lexically_normal().string();
  record.device = status.st_dev;
  record.inode = status.st_ino;
  record.backup = backup;
  record.oldSize = old.size();
  record.oldHash = TextHash(old);
  record.text = text;
  RewriteNote note(record);
  if (note.Error())
    return note.Error();
  const int failure = WriteWholeThrough(descriptor, text);
  if (failure == 0)
  {
    note.Finish();
    return std::error_code();
  }
  const int putBack = WriteWholeThrough(descriptor, old);
  // The rewrite ends here, and its note with it: a later save, not the
  // next start, puts the file right.  A file left torn is said by the
  // caller, in one ERROR that names its backup (CannotWrite).
  note.Finish();
  if (putBack != 0)
    return std::error_code(kTorn | OneByte(failure) | OneByte(putBack) << 8, InPlaceErrors());
  return SystemError(failure);
}
}
