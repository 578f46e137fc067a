#include "core/UnfinishedRewrites.h"

#include "core/CutShortRewrite.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/OpenFile.h"
#include "core/RewriteNote.h"
#include "core/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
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

// Opens and locks the note at the path.  False when it is gone, or its
// writer (or another settler) holds it, or it names a process that runs.
bool TakeNote(const std::string& path, TakenNote& note, bool& unreadable)
{
  unreadable = false;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0)
    return false;
  auto lock = std::make_shared<OpenFile>(descriptor);
  bool locked = true;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
  {
    if (errno == EWOULDBLOCK || errno == EINTR)
      return false;
    // A file system without locks: the note's process tells.
    locked = false;
  }
  // Settled and removed by another process between the open and the lock.
  struct stat status
  {
  };
  if (::fstat(descriptor, &status) != 0 || status.st_nlink == 0 || !S_ISREG(status.st_mode))
    return false;
  std::string bytes;
  if (ReadToEnd(descriptor, bytes, static_cast<std::size_t>(status.st_size)) != 0 ||
      !ReadRewriteNote(bytes, note.record))
  {
    unreadable = true;
    return false;
  }
  if (!locked && note.record.writer.IsRunning())
    return false;
  note.path = path;
  note.lock = std::move(lock);
  return true;
}

// The notes whose writer is no longer at work, of the files `wanted` takes,
// locked, oldest first.  A note marked as settled is removed once more,
// without a word, and never taken.
std::vector<TakenNote> TakeNotes(const std::function<bool(const RewriteRecord&)>& wanted,
                                 bool sayUnreadable)
{
  std::vector<TakenNote> notes;
  const std::string folder = RewriteNotesFolder();
  std::error_code error;
  std::vector<std::string> paths;
  for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error))
    if (IsRewriteNoteName(entries->path().filename().string()))
      paths.push_back(entries->path().string());
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths)
  {
    TakenNote note;
    bool unreadable = false;
    if (!TakeNote(path, note, unreadable))
    {
      if (unreadable && sayUnreadable)
        EH_WARNING("The note " + path +
                   " of a rewrite in place could not be read; it is left as it is.");
      continue;
    }
    if (IsNoteMarked(path, note.record, NoteMark::Settled))
    {
      ::unlink(path.c_str());
      continue;
    }
    if (wanted(note.record))
      notes.push_back(std::move(note));
  }
  std::stable_sort(notes.begin(), notes.end(), [](const TakenNote& a, const TakenNote& b) {
    return a.record.made < b.record.made;
  });
  return notes;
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
void RemoveNote(const TakenNote& note)
{
  if (::unlink(note.path.c_str()) == 0 || errno == ENOENT)
    return;
  const int error = errno;
  MarkNote(note.path, note.record, NoteMark::Settled);
  EH_WARNING("The note " + note.path + " of a rewrite of the file " + note.record.file +
             " is settled but could not be removed (" + Reason(error) +
             "); it is not acted on again.");
}

void RemoveNotes(const std::vector<TakenNote>& notes)
{
  for (const TakenNote& note : notes)
    RemoveNote(note);
}

// The text from before a noted rewrite, from its backup; empty, with
// `problem` saying why, for a backup that is empty, unreadable or holds
// something else.
std::string OldText(const RewriteRecord& record, std::string& problem)
{
  std::string old;
  ReadFailure failure;
  if (!ReadFileBytes(record.backup, old, &failure))
    problem = "cannot be read (" + failure.Reason() + ")";
  else if (old.empty())
    problem = "is empty";
  else if (old.size() != record.oldSize || TextHash(old) != record.oldHash)
    problem = "no longer holds the text from before that rewrite";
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

// Settles the notes of one file, oldest first.  `atStart`: a note whose
// file is missing waits for it (at a save, the save makes a new file).
void SettleFile(std::vector<TakenNote>& notes, bool atStart, const Teller& tell)
{
  const RewriteRecord& newest = notes.back().record;
  const std::string& file = newest.file;
  struct stat status
  {
  };
  if (::lstat(file.c_str(), &status) != 0)
  {
    const int error = errno;
    if (error == ENOENT && !atStart)
    {
      tell.Warning(LeftAsItIs(newest, "nothing stands at its place, and it is saved anew"));
      RemoveNotes(notes);
    }
    else if (error == ENOENT)
    {
      for (const TakenNote& note : notes)
        if (!IsNoteMarked(note.path, note.record, NoteMark::Waiting))
        {
          MarkNote(note.path, note.record, NoteMark::Waiting);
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
  const auto sameFile = [&](const struct stat& found) {
    return S_ISREG(found.st_mode) && found.st_dev == newest.device && found.st_ino == newest.inode;
  };
  if (!sameFile(status))
  {
    tell.Warning(LeftAsItIs(newest, S_ISLNK(status.st_mode) ? "a link stands at its place now"
                                    : !S_ISREG(status.st_mode)
                                      ? "what stands at its place is no regular file"
                                      : "another file stands at its place now"));
    RemoveNotes(notes);
    return;
  }
  // Opened without following a link and checked again: the file put back
  // is the one looked at.
  int descriptor = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  const int openError = descriptor < 0 ? errno : 0;
  if (descriptor < 0)
    descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  const OpenFile closer(descriptor);
  std::string now;
  int readError = descriptor < 0 ? errno : 0;
  if (readError == 0 && (::fstat(descriptor, &status) != 0 || !sameFile(status)))
  {
    tell.Warning(LeftAsItIs(newest, "another file stands at its place now"));
    RemoveNotes(notes);
    return;
  }
  if (readError == 0)
    readError = ReadToEnd(descriptor, now, static_cast<std::size_t>(status.st_size));
  if (readError != 0)
  {
    tell.Error("A rewrite of the file " + file +
               " did not finish, and the file cannot be read now (" + Reason(readError) +
               "); it is left as it is, and the next start tries again. Its backup " +
               newest.backup + " holds its old text.");
    return;
  }

  // From the newest note back: the text the file held before the noted
  // rewrite that left what it holds, and before any older one that left
  // that text in turn.
  std::string text = now;
  bool related = false;
  int from = -1;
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
        tell.Error("A rewrite of the file " + file + " did not finish, and its backup " +
                   record.backup + " " + problem +
                   "; it is never put back, and the file is left as it is.");
        RemoveNotes(notes);
        return;
      }
      left = WhatTheRewriteLeft(text, old, record.text);
      if (left != RewriteLeft::SomethingElse)
        break;
    }
    if (j < 0 || left == RewriteLeft::NewText || left == RewriteLeft::SomethingElse)
      break;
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
      tell.Warning(LeftAsItIs(newest, "it holds neither the text of that rewrite nor what its cut "
                                      "leaves (it was changed since)"));
    RemoveNotes(notes);
    return;
  }
  if (text == now)
  {
    RemoveNotes(notes);
    return;
  }
  const std::string& backup = notes[static_cast<std::size_t>(from)].record.backup;
  const std::string aside = AsidePath(notes.back().path);
  std::error_code notKept;
  if (!WriteFileAtomically(aside, now, &notKept))
  {
    tell.Error("A rewrite of the file " + file +
               " did not finish (its process ended part of the way), and what the file holds could "
               "not be kept aside in " +
               aside + " (" + notKept.message() +
               "); the file is left as it is, and the next start tries again. Its backup " +
               backup + " holds its old text.");
    return;
  }
  const int putBack = openError != 0 ? openError : WriteWholeThrough(descriptor, text);
  if (putBack != 0)
  {
    tell.Error("A rewrite of the file " + file +
               " did not finish, and the file could not be put back from its backup " + backup +
               " (" + Reason(putBack) +
               "); it is left as it is, and the next start tries again. "
               "What it held is kept in " +
               aside + ".");
    return;
  }
  tell.Warning("A rewrite of the file " + file +
               " did not finish (its process ended part of the way); the file is put back from its "
               "backup " +
               backup + ". What it held is kept in " + aside + ".");
  RemoveNotes(notes);
}

// Settles the taken notes, file by file.
void Settle(std::vector<TakenNote> notes, bool atStart, const Teller& tell)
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
    SettleFile(ofFile, atStart, tell);
    notes = std::move(others);
  }
}
}

std::vector<std::string> PutBackUnfinishedRewrites()
{
  std::vector<std::string> said;
  Settle(TakeNotes([](const RewriteRecord&) { return true; }, true), true, Teller(&said));
  return said;
}

void SettleRewritesOf(const std::string& path)
{
  std::error_code error;
  if (!fs::is_directory(RewriteNotesFolder(), error))
    return;
  const std::string file = NormalizePath(path);
  const std::string absolute = fs::absolute(file, error).lexically_normal().string();
  struct stat status
  {
  };
  const bool exists = ::stat(file.c_str(), &status) == 0;
  std::string real;
  if (exists)
    real = fs::canonical(file, error).string();
  Settle(TakeNotes(
           [&](const RewriteRecord& record) {
             if (record.file == absolute || record.file == real)
               return true;
             // Another name of the same file (an inode alone may be a new
             // file's, given again after the noted one was removed).
             struct stat noted
             {
             };
             return exists && record.device == status.st_dev && record.inode == status.st_ino &&
                    ::stat(record.file.c_str(), &noted) == 0 && noted.st_dev == status.st_dev &&
                    noted.st_ino == status.st_ino;
           },
           false),
         false, Teller(nullptr));
}
}
