/*
 * Keeps small text notes on disk so that a note appears under its final name only once its bytes
 * are written and synced. LockedNoteFile writes a temporary file, renames it to the first free
 * number after a stem and keeps the descriptor open, which holds the lock until it is closed.
 * NotePaths finds notes again by prefix and extension, and OnOneLine and FromOneLine turn a text
 * into a single line and back.
 */
#include "core/NoteFile.h"

#include "core/Files.h"
#include "core/TextFile.h"
#include "core/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace Util
{
namespace
{
constexpr char kNoteExtension[] = ".txt";
constexpr char kChangePrefix[] = "Change-";
constexpr char kRewritePrefix[] = "Rewrite-";

bool IsNoteName(const std::string& name, const std::string& prefix)
{
  const std::size_t extension = sizeof kNoteExtension - 1;
  // The strict comparison asks for at least one character between prefix and extension:
  // "Change-1.txt" (12 bytes) passes, "Change-.txt" (11) does not.
  return name.size() > prefix.size() + extension && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - extension, extension, kNoteExtension) == 0;
}

// Gives the temporary file the note's name, unless a file has that name
// already.  0, or the system's error (EEXIST for a name that is taken).
int NameWithoutReplacing(const std::string& temporary, const std::string& name)
{
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // A file system that cannot rename so: a second name, then the first
  // goes.
  if (::link(temporary.c_str(), name.c_str()) != 0)
    return errno;
  ::unlink(temporary.c_str());
  return 0;
}
}

std::string NotesFolder()
{
  return GetAppDataDirectory() + "Rewrites/";
}

bool IsChangeNoteName(const std::string& name)
{
  return IsNoteName(name, kChangePrefix);
}

bool IsRewriteNoteName(const std::string& name)
{
  return IsNoteName(name, kRewritePrefix);
}

std::string ChangeNoteStem()
{
  return NotesFolder() + kChangePrefix + std::to_string(::getpid()) + "-";
}

std::vector<std::string> NotePaths()
{
  std::vector<std::string> paths;
  std::error_code error;
  // A folder that cannot be opened gives an empty list, and an error midway ends the walk with the
  // paths found so far.
  for (std::filesystem::directory_iterator entries(NotesFolder(), error), end;
       !error && entries != end; entries.increment(error))
  {
    const std::string name = entries->path().filename().string();
    if (IsChangeNoteName(name) || IsRewriteNoteName(name))
      paths.push_back(entries->path().string());
  }
  // Directory order is unspecified. The sort is by bytes, so a note ending in "-10.txt" comes
  // before one ending in "-2.txt".
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string OnOneLine(const std::string& text)
{
  std::string line;
  // Backslashes are doubled so that a backslash followed by an n in the text stays distinct from a
  // line break.
  for (const char c : text)
    line += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
  return line;
}

std::string FromOneLine(const std::string& line)
{
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i)
  {
    // A lone backslash at the end is kept; before any character but n, the backslash is dropped
    // and the character stays.
    if (line[i] == '\\' && i + 1 < line.size())
      text += line[++i] == 'n' ? '\n' : line[i];
    else
      text += line[i];
  }
  return text;
}

unsigned long long NoteTime()
{
  return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
}

LockedNoteFile::~LockedNoteFile()
{
  if (m_Descriptor >= 0)
    ::close(m_Descriptor);
}

int LockedNoteFile::Write(const std::string& folder, const std::string& stem,
                          const std::string& bytes)
{
  const std::string extension = kNoteExtension;
  int descriptor = -1;
  const std::string temporary = CreateTemporaryBeside(stem + "0" + extension, descriptor);
  if (temporary.empty())
    return errno != 0 ? errno : EIO;
  // Stored before anything can fail, so the destructor closes it on the failure paths too.
  m_Descriptor = descriptor;
  int failure = 0;
  // The lock belongs to the open file, not its name, so taking it before the rename means the note
  // is already locked when its final name appears.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
    failure = errno;
  else if (!WriteAll(descriptor, bytes.data(), bytes.size()))
    failure = errno != 0 ? errno : EIO;
  else if (::fsync(descriptor) != 0 && errno != EINVAL)
    failure = errno;
  // Only a taken name moves on to the next number: with 0 and 1 taken the note gets 2. After
  // number 1000 the EEXIST is returned.
  for (unsigned n = 0; failure == 0 && m_Path.empty(); ++n)
  {
    const std::string name = stem + std::to_string(n) + extension;
    const int error = NameWithoutReplacing(temporary, name);
    if (error == 0)
      m_Path = name;
    else if (error != EEXIST || n == 1000)
      failure = error;
  }
  if (failure != 0)
  {
    ::unlink(temporary.c_str());
    return failure;
  }
  // The note's name reaches the disk with its folder, as far as the
  // folder can be synced.
  (void)SyncFolders({folder});
  return 0;
}

int LockedNoteFile::Remove()
{
  if (m_Path.empty())
    return 0;
  // A note already gone counts as removed. The lock stays held, as the descriptor is not closed
  // here.
  const int error = ::unlink(m_Path.c_str()) != 0 && errno != ENOENT ? errno : 0;
  m_Path.clear();
  return error;
}

void LockedNoteFile::Leave()
{
  m_Path.clear();
  if (m_Descriptor >= 0)
    ::close(m_Descriptor);
  // Keeps the destructor from closing a descriptor number the system may have given to another
  // file.
  m_Descriptor = -1;
}

std::string UnsyncedFolder::Text() const
{
  return "The folder " + folder + " could not be synced to the disk (" +
         std::generic_category().message(error) + ")";
}

UnsyncedFolder SyncFolders(const std::vector<std::string>& folders)
{
  UnsyncedFolder unsynced;
  std::vector<std::string> synced;
  for (const std::string& folder : folders)
  {
    if (folder.empty() || std::find(synced.begin(), synced.end(), folder) != synced.end())
      continue;
    // Recorded before the attempt, so a folder that fails is not tried again when repeated.
    synced.push_back(folder);
    int failure = 0;
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
      failure = errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    else
    {
      int result = 0;
      do
        result = ::fsync(descriptor);
      while (result != 0 && errno == EINTR);
      // EINVAL means the file system cannot sync a folder, which is no failure. The error is taken
      // before close can change errno.
      failure = result != 0 && errno != EINVAL ? errno : 0;
      ::close(descriptor);
    }
    // Only the first failure is reported, but the remaining folders are still synced.
    if (failure != 0 && !unsynced)
      unsynced = UnsyncedFolder{folder, failure};
  }
  return unsynced;
}
}
