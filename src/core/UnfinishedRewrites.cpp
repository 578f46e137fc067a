#include "core/UnfinishedRewrites.h"

#include "core/ChangeNote.h"
#include "core/CutShortRewrite.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NoteMarks.h"
#include "core/NoteTrust.h"
#include "core/OpenFile.h"
#include "core/ReadFailure.h"
#include "core/RewriteNote.h"
#include "core/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
std::string Reason(int error)
{
  return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

// A note taken for settling: held locked until it goes.
struct TakenNote
{
  std::string path;
  RewriteRecord record;
  std::shared_ptr<OpenFile> lock;
};

enum class Taking
{
  // Locked for settling.
  Taken,
  // No note stands there (any more).
  Gone,
  // Read, but its writer (or another settling) holds it.
  Busy,
  // No note can be read from it: `made` is its time of change.
  Unreadable,
};

// Opens and reads the note at the path, and locks it unless another
// process holds it.
Taking TakeNote(const std::string& path, TakenNote& note)
{
  note.path = path;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0)
    return Taking::Gone;
  auto lock = std::make_shared<OpenFile>(descriptor);
  struct stat status
  {
  };
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    return Taking::Gone;
  // A note is written whole under its name: it may be read unlocked.
  std::string bytes;
  if (ReadToEnd(descriptor, bytes, static_cast<std::size_t>(status.st_size)) != 0 ||
      !ReadRewriteNote(bytes, note.record))
  {
    note.record.made = static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ull +
                       static_cast<unsigned long long>(status.st_mtim.tv_nsec);
    return Taking::Unreadable;
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
  {
    if (errno == EWOULDBLOCK || errno == EINTR)
      return Taking::Busy;
    // A file system without locks, where this version writes no note: the
    // note's writer, where the note names it whole, tells.
    if (note.record.writer.started != 0 && note.record.writer.IsRunning())
      return Taking::Busy;
  }
  // Settled and removed by another process between the open and the lock.
  if (::fstat(descriptor, &status) != 0 || status.st_nlink == 0)
    return Taking::Gone;
  note.lock = std::move(lock);
  return Taking::Taken;
}

// True when the note may be acted on: its file is one of the game's, and
// its backup lies in the player's folders for it.  Otherwise the note is
// left unused, and said once.
bool Trusted(const TakenNote& note, NoteMarks& marks)
{
  const RewriteRecord& record = note.record;
  const bool gameFile = IsGameFile(record.file);
  if (gameFile && IsNoteKeptText(record.backup))
    return true;
  if (marks.Has(note.path, record.made, NoteMark::Untrusted))
    return false;
  marks.Add(note.path, record.made, NoteMark::Untrusted);
  const std::string& appData = GetAppDataDirectory();
  if (!gameFile)
    EH_WARNING("The note " + note.path + " of a rewrite in place names the file " + record.file +
               ", which is none of the game's files (it lies outside the data folder " +
               File::GetDataDirectory() + " and the player's folder " + appData +
               "); the note is left unused, and nothing is written.");
  else
    EH_WARNING("The note " + note.path + " of a rewrite in place of the file " + record.file +
               " names its backup " + record.backup + ", which lies outside the player's folders " +
               appData + "Backup/ and " + appData +
               "Rewrites/; the note is left unused, and nothing is written.");
  return false;
}

// The notes taken in one round.
struct Round
{
  // Of the files `wanted` takes, locked, trusted, oldest first.
  std::vector<TakenNote> notes;
  // A note of such a file is held by another process.
  bool busy = false;
};

// The notes at the paths whose writer is no longer at work, of the files
// `wanted` takes.  A note marked as settled is removed once more, without
// a word, and never taken.
Round TakeNotes(const std::vector<std::string>& paths,
                const std::function<bool(const RewriteRecord&)>& wanted, NoteMarks& marks,
                bool sayUnreadable)
{
  Round round;
  for (const std::string& path : paths)
  {
    TakenNote note;
    switch (TakeNote(path, note))
    {
    case Taking::Gone: continue;
    case Taking::Busy: round.busy = round.busy || wanted(note.record); continue;
    case Taking::Unreadable:
      if (sayUnreadable && !marks.Has(path, note.record.made, NoteMark::Unsettled))
      {
        marks.Add(path, note.record.made, NoteMark::Unsettled);
        EH_WARNING("The note " + path +
                   " of a rewrite in place could not be read; it is left as it is.");
      }
      continue;
    case Taking::Taken: break;
    }
    if (marks.Has(path, note.record.made, NoteMark::Settled))
    {
      ::unlink(path.c_str());
      continue;
    }
    if (wanted(note.record) && Trusted(note, marks))
      round.notes.push_back(std::move(note));
  }
  std::stable_sort(
    round.notes.begin(), round.notes.end(),
    [](const TakenNote& a, const TakenNote& b) { return a.record.made < b.record.made; });
  return round;
}

// Says what became of a file in the log, and keeps it for the Room Editor
// when asked to.
class Teller
{
public:
  explicit Teller(std::vector<std::string>* said) : m_Said(said) {}
  void Warning(const std::string& text) const
  {
    EH_WARNING(text);
    Keep(text);
  }
  void Error(const std::string& text) const
  {
    EH_ERROR(text);
    Keep(text);
  }

private:
  void Keep(const std::string& text) const
  {
    if (m_Said)
      m_Said->push_back(text);
  }
  std::vector<std::string>* m_Said;
};

// Removes a settled note; one that cannot be removed is marked as settled,
// said once, and never acted on again.
void RemoveNote(const TakenNote& note, NoteMarks& marks)
{
  if (::unlink(note.path.c_str()) == 0 || errno == ENOENT)
    return;
  const int error = errno;
  marks.Add(note.path, note.record.made, NoteMark::Settled);
  EH_WARNING("The note " + note.path + " of a rewrite of the file " + note.record.file +
             " is settled but could not be removed (" + Reason(error) +
             "); it is not acted on again.");
}

void RemoveNotes(const std::vector<TakenNote>& notes, NoteMarks& marks)
{
  for (const TakenNote& note : notes)
    RemoveNote(note, marks);
}

// Why the backup's text is never put back: it cannot be read, is empty, or
// no longer holds the text from before the rewrite; empty when it may be.
std::string BackupProblem(const RewriteRecord& record, const std::string& old,
                          const ReadFailure& failure, bool read)
{
  if (!read)
    return "cannot be read (" + failure.Reason() + ")";
  if (old.empty())
    return "is empty";
  if (old.size() != record.oldSize || TextHash(old) != record.oldHash)
    return "no longer holds the text from before that rewrite";
  return std::string();
}

// The text from before a noted rewrite, from its backup; empty, with
// `problem` saying why, for a backup that is empty, unreadable or holds
// something else.
std::string OldText(const RewriteRecord& record, std::string& problem)
{
  std::string old;
  ReadFailure failure;
  const bool read = ReadFileBytes(record.backup, old, &failure);
  problem = BackupProblem(record, old, failure, read);
  if (!problem.empty())
    old.clear();
  return old;
}

std::string LeftAsItIs(const RewriteRecord& record, const std::string& why)
{
  return "A rewrite of the file " + record.file +
         " did not finish, and the file is left as it is: " + why + ". The note's backup " +
         record.backup + " holds the text from before that rewrite.";
}

std::string NeverPutBack(const std::string& file, const std::string& backup,
                         const std::string& problem)
{
  return "A rewrite of the file " + file + " did not finish, and its backup " + backup + " " +
         problem + "; it is never put back, and the file is left as it is.";
}

// The place beside the note where a cut-short file's text is kept: a name
// that no text kept before has.
std::string AsidePath(const std::string& notePath)
{
  const std::string stem = notePath.substr(0, notePath.size() - std::string(".txt").size());
  std::string path = stem + ".unfinished";
  struct stat status
  {
  };
  for (int n = 2; ::lstat(path.c_str(), &status) == 0; ++n)
    path = stem + "-" + std::to_string(n) + ".unfinished";
  return path;
}

// Makes the notes of an earlier version, which knew the new text by its
// size and hash only, notes of this one where the file tells their new
// text: it holds that text's beginning whole (the cut of that rewrite, or
// the text whole).  A note of a file that holds its old text goes; one
// whose file tells nothing stays, said once, unless the file is saved anew.
// False when no note is left to settle.
bool CompleteEarlierNotes(std::vector<TakenNote>& notes, const std::string& now,
                          const struct stat& status, bool atStart, const Teller& tell,
                          NoteMarks& marks)
{
  std::vector<TakenNote> left;
  for (TakenNote& note : notes)
  {
    RewriteRecord& record = note.record;
    if (!record.earlierForm)
    {
      left.push_back(std::move(note));
      continue;
    }
    // The file at the note's place is taken for the one it was written for.
    record.device = status.st_dev;
    record.inode = status.st_ino;
    std::string old;
    ReadFailure failure;
    const bool read = ReadFileBytes(record.backup, old, &failure);
    record.oldSize = old.size();
    record.oldHash = TextHash(old);
    if (const std::string problem = BackupProblem(record, old, failure, read); !problem.empty())
    {
      tell.Error(NeverPutBack(record.file, record.backup, problem));
      RemoveNote(note, marks);
    }
    else if (now.size() >= record.newSize &&
             TextHash(now.substr(0, record.newSize)) == record.newHash)
    {
      record.text = now.substr(0, record.newSize);
      left.push_back(std::move(note));
    }
    else if (now == old)
      RemoveNote(note, marks);
    else if (!atStart)
    {
      tell.Warning(LeftAsItIs(record, "its note, of an earlier version of the game, cannot tell "
                                      "what that rewrite left, and it is saved anew"));
      RemoveNote(note, marks);
    }
    else if (!marks.Has(note.path, record.made, NoteMark::Unsettled))
    {
      marks.Add(note.path, record.made, NoteMark::Unsettled);
      tell.Warning(
        "A rewrite of the file " + record.file +
        " by an earlier version of the game did not finish, and its note " + note.path +
        " cannot tell whether the file holds what that rewrite's cut leaves; the file is "
        "left as it is, and the note stays. The note's backup " +
        record.backup + " holds the text from before that rewrite.");
    }
  }
  notes = std::move(left);
  return !notes.empty();
}

// Settles the notes of one file, oldest first.  `atStart`: a note whose
// file is missing waits for it (at a save, the save makes a new file).
// `held`: the file open and locked by its rewrite in place, or -1.
void SettleFile(std::vector<TakenNote>& notes, bool atStart, const Teller& tell, NoteMarks& marks,
                int held)
{
  const std::string file = notes.back().record.file;
  struct stat status
  {
  };
  if (::lstat(file.c_str(), &status) != 0)
  {
    const int error = errno;
    const RewriteRecord& newest = notes.back().record;
    if (error == ENOENT && !atStart)
    {
      tell.Warning(LeftAsItIs(newest, "nothing stands at its place, and it is saved anew"));
      RemoveNotes(notes, marks);
    }
    else if (error == ENOENT)
    {
      for (const TakenNote& note : notes)
        if (!marks.Has(note.path, note.record.made, NoteMark::Waiting))
        {
          marks.Add(note.path, note.record.made, NoteMark::Waiting);
          tell.Warning("A rewrite of the file " + file +
                       " did not finish, and the file is missing; "
                       "its note " +
                       note.path +
                       " waits for it, and the start after it is back puts it right. The note's "
                       "backup " +
                       note.record.backup + " holds the text from before that rewrite.");
        }
    }
    else
      tell.Error("A rewrite of the file " + file +
                 " did not finish, and the file cannot be looked at now (" + Reason(error) +
                 "); it is left as it is, and the next start tries again. Its backup " +
                 newest.backup + " holds its old text.");
    return;
  }
  // A note of an earlier version names no inode: the regular file at its
  // place is the one.
  for (TakenNote& note : notes)
    if (note.record.earlierForm && S_ISREG(status.st_mode))
    {
      note.record.device = status.st_dev;
      note.record.inode = status.st_ino;
    }
  const unsigned long long device = notes.back().record.device;
  const unsigned long long inode = notes.back().record.inode;
  const auto sameFile = [&](const struct stat& found) {
    return S_ISREG(found.st_mode) && found.st_dev == device && found.st_ino == inode;
  };
  if (!sameFile(status))
  {
    tell.Warning(LeftAsItIs(notes.back().record, S_ISLNK(status.st_mode)
                                                   ? "a link stands at its place now"
                                                 : !S_ISREG(status.st_mode)
                                                   ? "what stands at its place is no regular file"
                                                   : "another file stands at its place now"));
    RemoveNotes(notes, marks);
    return;
  }
  // The file as its rewrite in place holds it, or opened here without
  // following a link and checked again: the file put back is the one
  // looked at.
  struct stat heldStatus
  {
  };
  const bool useHeld = held >= 0 && ::fstat(held, &heldStatus) == 0 && sameFile(heldStatus);
  int descriptor = held;
  int openError = 0;
  std::unique_ptr<OpenFile> closer;
  if (!useHeld)
  {
    descriptor = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    openError = descriptor < 0 ? errno : 0;
    if (descriptor < 0)
      descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    closer = std::make_unique<OpenFile>(descriptor);
  }
  std::string now;
  int readError = descriptor < 0 ? errno : 0;
  if (readError == 0 && (::fstat(descriptor, &status) != 0 || !sameFile(status)))
  {
    tell.Warning(LeftAsItIs(notes.back().record, "another file stands at its place now"));
    RemoveNotes(notes, marks);
    return;
  }
  // One rewrite or settling of the file at a time: a file at work in
  // another (a save, another game's start) is settled by that one.  On a
  // file system without locks no rewrite in place runs.
  if (readError == 0 && !useHeld && IsRewriteBusy(LockForRewrite(descriptor, 0)))
    return;
  if (readError == 0 && ::lseek(descriptor, 0, SEEK_SET) != 0)
    readError = errno;
  if (readError == 0)
    readError = ReadToEnd(descriptor, now, static_cast<std::size_t>(status.st_size));
  if (readError != 0)
  {
    tell.Error("A rewrite of the file " + file +
               " did not finish, and the file cannot be read now (" + Reason(readError) +
               "); it is left as it is, and the next start tries again. Its backup " +
               notes.back().record.backup + " holds its old text.");
    return;
  }
  if (!CompleteEarlierNotes(notes, now, status, atStart, tell, marks))
    return;

  // From the newest note back: the text the file held before the noted
  // rewrite that left what it holds, and before any older one that left
  // that text in turn.
  std::string text = now;
  bool related = false;
  int from = -1;
  // The newest note, when it is the put-back of an earlier start that
  // what the file holds is the old text or the cut of.
  int putBackOf = -1;
  for (int next = static_cast<int>(notes.size()) - 1; next >= 0;)
  {
    int j = next;
    RewriteLeft left = RewriteLeft::SomethingElse;
    std::string old;
    for (; j >= 0; --j)
    {
      const RewriteRecord& record = notes[static_cast<std::size_t>(j)].record;
      if (text == record.text)
      {
        left = RewriteLeft::NewText;
        break;
      }
      std::string problem;
      old = OldText(record, problem);
      // An older note whose backup is gone ends the search: the text found
      // so far is put back.
      if (!problem.empty() && from >= 0)
        break;
      if (!problem.empty())
      {
        tell.Error(NeverPutBack(file, record.backup, problem));
        RemoveNotes(notes, marks);
        return;
      }
      left = WhatTheRewriteLeft(text, old, record.text);
      if (left != RewriteLeft::SomethingElse)
        break;
    }
    if (j < 0 || left == RewriteLeft::NewText || left == RewriteLeft::SomethingElse)
      break;
    if (!related && j == static_cast<int>(notes.size()) - 1 &&
        notes[static_cast<std::size_t>(j)].record.putBack)
      putBackOf = j;
    related = true;
    if (left == RewriteLeft::CutShort)
    {
      text = std::move(old);
      from = j;
    }
    next = j - 1;
  }
  if (!related && from < 0)
  {
    bool whole = false;
    for (const TakenNote& note : notes)
      whole = whole || now == note.record.text;
    if (!whole)
      tell.Warning(LeftAsItIs(notes.back().record,
                              "it holds neither the text of that rewrite nor what its cut "
                              "leaves (it was changed since)"));
    RemoveNotes(notes, marks);
    return;
  }
  if (text == now)
  {
    RemoveNotes(notes, marks);
    return;
  }
  const RewriteRecord& first = notes[static_cast<std::size_t>(from)].record;
  const std::string backup = first.backup;
  // A put-back cut short at an earlier start is finished through its own
  // note, whose backup keeps what the file held before it: the file holds
  // the put-back text's beginning over that.
  const bool finishing =
    putBackOf >= 0 && notes[static_cast<std::size_t>(putBackOf)].record.text == text;
  std::string aside;
  if (finishing)
    aside = notes[static_cast<std::size_t>(putBackOf)].record.backup;
  else
  {
    aside = AsidePath(notes.back().path);
    std::error_code notKept;
    if (!WriteFileAtomically(aside, now, &notKept))
    {
      tell.Error("A rewrite of the file " + file +
                 " did not finish (its process ended part of the way), and what the file holds "
                 "could not be kept aside in " +
                 aside + " (" + notKept.message() +
                 "); the file is left as it is, and the next start tries again. Its backup " +
                 backup + " holds its old text.");
      return;
    }
  }
  const auto notPutBack = [&](const std::string& why) {
    tell.Error("A rewrite of the file " + file +
               " did not finish, and the file could not be put back from its backup " + backup +
               " (" + why +
               "); it is left as it is, and the next start tries again. "
               "What it held is kept in " +
               aside + ".");
  };
  if (openError != 0)
  {
    notPutBack(Reason(openError));
    return;
  }
  // The put-back is a rewrite through the file as well: its own note names
  // the text kept aside, so that a process killed in the middle of it
  // leaves what the next start recognises.
  std::unique_ptr<RewriteNote> putBackNote;
  if (!finishing)
  {
    RewriteRecord putBack;
    putBack.file = file;
    putBack.device = status.st_dev;
    putBack.inode = status.st_ino;
    putBack.backup = aside;
    putBack.oldSize = now.size();
    putBack.oldHash = TextHash(now);
    putBack.text = text;
    putBack.putBack = true;
    putBackNote = std::make_unique<RewriteNote>(putBack);
    if (putBackNote->Error())
    {
      notPutBack(putBackNote->Error().message());
      return;
    }
  }
  if (const int failed = WriteWholeThrough(descriptor, text); failed != 0)
  {
    notPutBack(Reason(failed));
    return;
  }
  tell.Warning("A rewrite of the file " + file +
               " did not finish (its process ended part of the way); the file is put back from its "
               "backup " +
               backup + ". What it held is kept in " + aside + ".");
  if (putBackNote)
    putBackNote->Finish();
  RemoveNotes(notes, marks);
}

// Settles the taken notes, file by file.
void Settle(std::vector<TakenNote> notes, bool atStart, const Teller& tell, NoteMarks& marks,
            int held = -1)
{
  while (!notes.empty())
  {
    const RewriteRecord first = notes.front().record;
    std::vector<TakenNote> ofFile;
    std::vector<TakenNote> others;
    for (TakenNote& note : notes)
    {
      const bool same = note.record.file == first.file && note.record.device == first.device &&
                        note.record.inode == first.inode;
      (same ? ofFile : others).push_back(std::move(note));
    }
    SettleFile(ofFile, atStart, tell, marks, held);
    notes = std::move(others);
  }
}

// Which notes are of the file at the path: those that name the path, and
// those that name another name of the same file.
std::function<bool(const RewriteRecord&)> NotesOf(const std::string& path)
{
  std::error_code error;
  const std::string file = NormalizePath(path);
  const std::string absolute = fs::absolute(file, error).lexically_normal().string();
  struct stat status
  {
  };
  const bool exists = ::stat(file.c_str(), &status) == 0;
  std::string real;
  if (exists)
    real = fs::canonical(file, error).string();
  return [=](const RewriteRecord& record) {
    if (record.file == absolute || record.file == real)
      return true;
    // Another name of the same file (an inode alone may be a new file's,
    // given again after the noted one was removed).
    struct stat noted
    {
    };
    return exists && record.device == status.st_dev && record.inode == status.st_ino &&
           ::stat(record.file.c_str(), &noted) == 0 && noted.st_dev == status.st_dev &&
           noted.st_ino == status.st_ino;
  };
}
}

std::vector<std::string> PutBackUnfinishedRewrites()
{
  std::vector<std::string> said;
  const std::vector<std::string> paths = RewriteNotePaths();
  // The marks of the notes of changes of several files (ChangeNote) share
  // the marks file: they are kept through its rewrite here.
  std::vector<std::string> standing = paths;
  for (const std::string& change : ChangeNotePaths())
    standing.push_back(change);
  NoteMarks marks(standing);
  Settle(TakeNotes(
           paths, [](const RewriteRecord&) { return true; }, marks, true)
           .notes,
         true, Teller(&said), marks);
  marks.DropGone();
  return said;
}

void SettleRewritesOf(const std::string& path, std::vector<std::string>* said)
{
  const std::vector<std::string> paths = RewriteNotePaths();
  if (paths.empty())
    return;
  NoteMarks marks(paths);
  Settle(TakeNotes(paths, NotesOf(path), marks, false).notes, false, Teller(said), marks);
}

void SettleRewritesOfLockedFile(const std::string& path, int descriptor)
{
  const auto wanted = NotesOf(path);
  const auto until =
    std::chrono::steady_clock::now() + std::chrono::milliseconds(kRewriteLockWaitMilliseconds);
  for (;;)
  {
    const std::vector<std::string> paths = RewriteNotePaths();
    if (paths.empty())
      return;
    NoteMarks marks(paths);
    Round round = TakeNotes(paths, wanted, marks, false);
    // A note of this file that another process holds is held by a settling
    // that finds the file locked here and lets it go.
    if (!round.busy || std::chrono::steady_clock::now() >= until)
    {
      Settle(std::move(round.notes), false, Teller(nullptr), marks, descriptor);
      return;
    }
    round.notes.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
}
