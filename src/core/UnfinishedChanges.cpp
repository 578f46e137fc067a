#include "core/UnfinishedChanges.h"

#include "core/CutShortRewrite.h"
#include "core/FileSteps.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/JournalRecord.h"
#include "core/NoteFile.h"
#include "core/NoteMarks.h"
#include "core/NoteTrust.h"
#include "core/OpenFile.h"
#include "core/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
std::string Reason(int error)
{
  return std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
}

unsigned long long Stamp(const struct stat& status)
{
  return static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ull +
         static_cast<unsigned long long>(status.st_mtim.tv_nsec);
}

// What was found at a note's path besides the note: when its file last
// changed (which tells one note of a name from a later one where it cannot
// be read), its size, and why it cannot be read.
struct NoteLook
{
  unsigned long long stamp = 0;
  unsigned long long size = 0;
  std::string why;
};

// A note taken for settling: held open and locked until it is settled.  Its
// lines alone are read (`head`, each text empty): its texts are read when
// it is settled, one note at a time.
struct TakenNote
{
  std::string path;
  JournalRecord head;
  NoteLook look;
  std::shared_ptr<OpenFile> file;
};

// Which files' notes a round settles.
using Wanted = std::function<bool(const JournalRecord&)>;

enum class Taking
{
  // Its lines read, and locked for settling.
  Taken,
  // No note stands there (any more).
  Gone,
  // It names none of the files the round settles.
  NotWanted,
  // Another settling holds it, or its writer, which cannot be named, does.
  Busy,
  // The writer it names still runs.
  WriterRuns,
  // It cannot be opened (`why` says why).
  Unopened,
  // No note can be read from it.
  Unreadable,
  // Larger than any note the game writes: never read.
  TooLarge,
  // Left unused before (unreadable, or larger than any note), and
  // unchanged since: not read again.
  Unused,
};

// True when the note was written by this very process.
bool ByThisProcess(const ProcessIdentity& writer)
{
  const ProcessIdentity self = ProcessIdentity::OfThisProcess();
  return writer.process == static_cast<long>(::getpid()) && writer.started == self.started &&
         writer.boot == self.boot && writer.space == self.space;
}

// Opens the note at the path, reads its lines (no more than kLargestNote
// bytes) and, unless its writer still runs, locks it; a note that names
// none of the files `wanted` asks for is left there.
Taking TakeNote(const std::string& path, const Wanted& wanted, TakenNote& note,
                const NoteMarks& marks)
{
  note.path = path;
  NoteLook& look = note.look;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0)
  {
    if (errno == ENOENT || errno == ENOTDIR)
      return Taking::Gone;
    look.why =
      errno == ELOOP ? "a link stands at its place, which is never followed" : Reason(errno);
    struct stat status
    {
    };
    if (::lstat(path.c_str(), &status) == 0)
      look.stamp = Stamp(status);
    return Taking::Unopened;
  }
  auto file = std::make_shared<OpenFile>(descriptor);
  struct stat status
  {
  };
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    return Taking::Gone;
  look.stamp = Stamp(status);
  look.size = static_cast<unsigned long long>(status.st_size);
  // (A note of files that are none of the game's is read again: another
  // start may have another data folder.)
  for (const NoteMark mark : {NoteMark::TooLarge, NoteMark::Unsettled})
    if (marks.Has(path, look.stamp, mark))
      return Taking::Unused;
  if (look.size > kLargestNote)
    return Taking::TooLarge;
  if (const int failure =
        ReadJournalFile(descriptor, static_cast<std::size_t>(look.size), false, note.head))
  {
    look.why = failure == EBADMSG ? "it holds no whole note" : Reason(failure);
    return Taking::Unreadable;
  }
  if (!wanted(note.head))
    return Taking::NotWanted;
  // A writer the note names, started when it says, that runs still is at
  // work on its change: its note is never acted on, whether or not its
  // lock can be taken (a copy of the note is not locked).  This process's
  // own notes are told by their lock alone: one it left (its change could
  // not be made whole) is unlocked; so is a writer whose process-id
  // namespace cannot be looked into from here.
  const ProcessIdentity& writer = note.head.writer;
  const bool named = writer.process > 0 && writer.started != 0 && !ByThisProcess(writer);
  const ProcessIdentity::Life life = named ? writer.Look() : ProcessIdentity::Life::Unseen;
  if (life == ProcessIdentity::Life::Runs)
    return Taking::WriterRuns;
  // The lock keeps two settlings of one note apart; where the writer
  // cannot be named it also tells whether the writer still holds it.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
  {
    if (errno == EWOULDBLOCK || errno == EINTR)
      return Taking::Busy;
    // A file system without locks: a writer that cannot be told ended is
    // taken for one at work.
    const bool ended =
      life == ProcessIdentity::Life::Ended || ByThisProcess(writer) ||
      (!named && writer.process > 0 && ProcessHasEnded(static_cast<int>(writer.process)));
    if (!ended)
      return Taking::Busy;
  }
  // Settled and removed by another process between the open and the lock.
  if (::fstat(descriptor, &status) != 0 || status.st_nlink == 0)
    return Taking::Gone;
  note.file = std::move(file);
  return Taking::Taken;
}

// Says a text in the log and keeps it with what the round said.
void Say(bool error, const std::string& text, Settling& settling)
{
  if (error)
    EH_ERROR(text);
  else
    EH_WARNING(text);
  settling.said.push_back(text);
}

// Says the text once for the note (NoteMarks).
void SayOnce(const std::string& note, unsigned long long made, NoteMark mark,
             const std::string& text, NoteMarks& marks, Settling& settling)
{
  if (marks.Has(note, made, mark))
    return;
  marks.Add(note, made, mark);
  Say(false, text, settling);
}

// True when the note may be acted on: every file it names is one of the
// game's, and every text it keeps elsewhere lies in the player's folders
// for it.  Otherwise it is left unused, and said once (marked by when its
// file last changed).
bool Trusted(const TakenNote& note, const JournalRecord& record, NoteMarks& marks,
             Settling& settling)
{
  const unsigned long long stamp = note.look.stamp;
  const std::string& appData = GetAppDataDirectory();
  for (const JournalStep& step : record.steps)
  {
    for (const std::string* path : {&step.path, &step.to})
      if (!path->empty() && !IsGameFile(*path))
      {
        SayOnce(note.path, stamp, NoteMark::Untrusted,
                "The note " + note.path + " of a change of data files names the file " + *path +
                  ", which is none of the game's files (it lies outside the data folder " +
                  File::GetDataDirectory() + " and the player's folder " + appData +
                  ", or is not named as the game names its files); the note is left unused, and "
                  "nothing is written.",
                marks, settling);
        return false;
      }
    if (!step.kept.path.empty() && !IsNoteKeptText(step.kept.path))
    {
      SayOnce(note.path, stamp, NoteMark::Untrusted,
              "The note " + note.path + " of a change of the file " + step.path +
                " names its text from before, kept in " + step.kept.path +
                ", which lies outside the player's folders " + appData + "Backup/ and " + appData +
                "Rewrites/; the note is left unused, and nothing is written.",
              marks, settling);
      return false;
    }
  }
  return true;
}

// Where a step's file stands.
enum class Stand
{
  // As the change found it: the step was not made.
  Before,
  // As the step left it.
  After,
  // Written through itself part of the way: part new, part old.
  Torn,
  // Neither: changed since (`word` says how).
  Other,
  // It could not be read (`word` says why).
  Unreadable,
  // A file written through itself is missing.
  Missing,
  // A note of the earliest form cannot tell what the file holds.
  Unknown,
  // Another process writes it through itself now.
  Busy,
  // The text from before an earlier version's rewrite is lost (`word`
  // says how).
  BeforeLost,
};

struct Judged
{
  Stand stand = Stand::Other;
  std::string word;
  // What the file holds, for a write.
  std::optional<std::string> now;
};

// The bytes at the place of the step (its path, or where it moves to),
// looked at as the way back looks (LookAtPlace): none when nothing stands
// there.  Stand::Other for a link the step did not note, anything but a
// regular file (`word` says what) and a file larger than the step's
// texts; Stand::Unreadable when it cannot be read.
bool BytesNow(const JournalStep& step, const std::string& place, std::optional<std::string>& bytes,
              Judged& judged)
{
  PlaceNow now = LookAtPlace(step, place, LargestTextOf(step));
  bytes = std::move(now.bytes);
  if (now.found == PlaceNow::Found::Bytes)
    return true;
  judged = {now.found == PlaceNow::Found::Other ? Stand::Other : Stand::Unreadable, now.word,
            std::nullopt};
  return false;
}

// The text from before an earlier version's rewrite, from the file that
// keeps it; empty, with `problem` saying why, for a file that is empty,
// unreadable or holds something else.
std::string KeptBefore(const KeptText& kept, std::string& problem)
{
  const int descriptor = ::open(kept.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const OpenFile closer(descriptor);
  struct stat status
  {
  };
  std::string text;
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
    problem = "cannot be read (" + Reason(errno) + ")";
  else if (!S_ISREG(status.st_mode))
    problem = "is no regular file";
  else if (kept.sized && static_cast<std::size_t>(status.st_size) != kept.size)
    problem = "no longer holds the text from before that rewrite";
  else if (static_cast<std::size_t>(status.st_size) > kLargestNotedText)
    problem = "is larger than any text a note keeps";
  else if (const int failure = ReadToEnd(descriptor, text, 0, kLargestNotedText))
    problem = failure == EFBIG ? "is larger than any text a note keeps"
                               : "cannot be read (" + Reason(failure) + ")";
  else if (text.empty())
    problem = "is empty";
  else if (kept.sized && TextHash(text) != kept.hash)
    problem = "no longer holds the text from before that rewrite";
  if (!problem.empty())
    text.clear();
  return text;
}

// Where the file of a step written through itself stands.  The file is
// locked while it is read, so that a write through it at work elsewhere is
// never read half made.
Judged JudgeThrough(JournalStep& step, bool atStart)
{
  Judged judged;
  // The file itself, or the one the link the step noted leads to.
  std::string word;
  const std::string file = FileReachedAt(step, step.path, word);
  if (file.empty())
    return {Stand::Other, word, std::nullopt};
  struct stat status
  {
  };
  if (::lstat(file.c_str(), &status) != 0)
  {
    if (errno == ENOENT)
      return atStart ? Judged{Stand::Missing, "missing", std::nullopt}
                     : Judged{Stand::Other, "nothing stands at its place now", std::nullopt};
    return {Stand::Unreadable, Reason(errno), std::nullopt};
  }
  if (S_ISLNK(status.st_mode))
    return {Stand::Other, "a link stands at its place now", std::nullopt};
  if (!S_ISREG(status.st_mode))
    return {Stand::Other, "what stands at its place is no regular file", std::nullopt};
  // A note of the earliest form names no inode: the regular file at its
  // place is the one.
  if (step.inode == 0)
  {
    step.device = status.st_dev;
    step.inode = status.st_ino;
  }
  const auto sameFile = [&step](const struct stat& found) {
    return found.st_dev == step.device && found.st_ino == step.inode;
  };
  if (!sameFile(status))
    return {Stand::Other, "another file stands at its place now", std::nullopt};
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  const OpenFile closer(descriptor);
  if (descriptor < 0)
    return {Stand::Unreadable, Reason(errno), std::nullopt};
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    return {Stand::Busy, std::string(), std::nullopt};
  if (::fstat(descriptor, &status) != 0 || !sameFile(status))
    return {Stand::Other, "another file stands at its place now", std::nullopt};
  // The text from before an earlier version's rewrite, lost with the file
  // that kept it: only the new text whole tells the file.
  if (!step.before && status.st_size != static_cast<off_t>(step.after.size()))
    return {Stand::BeforeLost, std::string(), std::nullopt};
  std::string now;
  const std::size_t most = LargestTextOf(step);
  if (static_cast<std::size_t>(status.st_size) > most)
    return {Stand::Other, "changed since", std::nullopt};
  const int failure = ReadToEnd(descriptor, now, 0, most);
  if (failure == EFBIG)
    return {Stand::Other, "changed since", std::nullopt};
  if (failure != 0)
    return {Stand::Unreadable, Reason(failure), std::nullopt};
  judged.now = now;
  // The earliest form knew the new text by its size and hash: the file
  // tells it where it holds its beginning whole.
  if (step.afterByHash && now.size() >= step.afterSize &&
      TextHash(now.substr(0, step.afterSize)) == step.afterHash)
  {
    step.after = now.substr(0, step.afterSize);
    step.afterByHash = false;
  }
  if (!step.afterByHash && now == step.after)
    judged.stand = Stand::After;
  else if (!step.before)
    judged.stand = Stand::BeforeLost;
  else if (now == *step.before)
    judged.stand = Stand::Before;
  else if (step.afterByHash)
    judged.stand = atStart ? Stand::Unknown : Stand::Other;
  else if (WhatTheRewriteLeft(now, *step.before, step.after) == RewriteLeft::CutShort)
    judged.stand = Stand::Torn;
  if (judged.stand == Stand::Other && judged.word.empty())
    judged.word = step.afterByHash ? "its note, of an earlier version of the game, cannot tell "
                                     "what that rewrite left"
                                   : "changed since";
  return judged;
}

Judged JudgeStep(JournalStep& step, bool atStart)
{
  if (step.kind == JournalStep::Kind::Through)
    return JudgeThrough(step, atStart);
  Judged judged;
  std::optional<std::string> now;
  if (!BytesNow(step, step.path, now, judged))
    return judged;
  judged.now = now;
  judged.word = "changed since";
  switch (step.kind)
  {
  case JournalStep::Kind::Write:
    judged.stand = now && *now == step.after ? Stand::After
                   : now == step.before      ? Stand::Before
                                             : Stand::Other;
    break;
  case JournalStep::Kind::Remove:
    judged.stand = !now ? Stand::After : now == step.before ? Stand::Before : Stand::Other;
    break;
  case JournalStep::Kind::Move: {
    std::optional<std::string> there;
    if (!BytesNow(step, step.to, there, judged))
      return judged;
    judged.stand = !now && there && there == step.before ? Stand::After
                   : now == step.before && !there        ? Stand::Before
                                                         : Stand::Other;
    break;
  }
  case JournalStep::Kind::Through: break;
  }
  return judged;
}

// The step that puts the step back, for its check (CheckFileStep): a write
// of its file, or the move back.
FileStep Reversed(const FileStep& step)
{
  FileStep back = step;
  if (step.kind == FileStep::Kind::Move)
  {
    back.path = step.to;
    back.to = step.path;
  }
  else if (step.kind == FileStep::Kind::Remove)
    back.kind = FileStep::Kind::Write;
  return back;
}

// "<file> (what it holds)", for each file of the change.
std::string FilesSaid(const JournalRecord& record, const std::vector<Judged>& judged)
{
  std::string text;
  for (std::size_t i = 0; i < record.steps.size(); ++i)
  {
    const JournalStep& step = record.steps[i];
    const bool after = judged[i].stand == Stand::After;
    std::string said;
    switch (judged[i].stand)
    {
    case Stand::Before:
    case Stand::After:
      if (step.kind == JournalStep::Kind::Move)
        said = after ? "moved to " + step.to : "not yet moved to " + step.to;
      else if (step.kind == JournalStep::Kind::Remove)
        said = after ? "removed" : "not yet removed";
      else
        said = after ? "its new text" : "its text from before";
      break;
    case Stand::Torn: said = "part new, part old: its write through itself was cut short"; break;
    default: said = judged[i].word; break;
    }
    if (!step.kept.path.empty())
      said += "; its text from before is kept in " + step.kept.path;
    text += (text.empty() ? "" : ", ") + step.path + " (" + said + ")";
  }
  return text;
}

// The folders of every file the change writes, moves or removes.
std::vector<std::string> FoldersOf(const JournalRecord& record)
{
  std::vector<std::string> folders;
  for (const JournalStep& step : record.steps)
    for (const std::string* path : {&step.path, &step.to})
      if (!path->empty())
        folders.push_back(fs::path(*path).parent_path().string());
  return folders;
}

// Removes a settled note; one that cannot be removed is marked as settled,
// said once, and never acted on again.
void RemoveNote(const TakenNote& note, NoteMarks& marks)
{
  if (::unlink(note.path.c_str()) == 0 || errno == ENOENT)
    return;
  const std::string why = std::strerror(errno);
  marks.Add(note.path, note.head.made, NoteMark::Settled);
  EH_WARNING("The note " + note.path + " of a change of data files (" + note.head.what +
             ") is settled but could not be removed (" + why + "); it is not acted on again.");
}

// Syncs the folders before the note goes.  False when a folder could not
// be opened or synced, said: the note then stays, and the next start syncs
// them again.
bool SyncedForNote(const std::vector<std::string>& folders, const TakenNote& note,
                   Settling& settling)
{
  const UnsyncedFolder unsynced = SyncFolders(folders);
  if (unsynced)
    Say(false,
        unsynced.Text() + ", so what the change of data files (" + note.head.what +
          ") wrote, moved or removed there may not be on the disk yet; its note " + note.path +
          " stays, and the next start syncs the folder again before the note goes.",
        settling);
  return !unsynced;
}

// The first step that stands so, or npos.
std::size_t FirstOf(const std::vector<Judged>& judged, Stand stand)
{
  for (std::size_t i = 0; i < judged.size(); ++i)
    if (judged[i].stand == stand)
      return i;
  return std::string::npos;
}

// Makes the noted change whole, or leaves it as it is when a file of it
// was changed since.  True when the note went.
bool Settle(const TakenNote& note, JournalRecord& record, bool atStart, NoteMarks& marks,
            Settling& settling)
{
  // The texts an earlier version kept in a file of their own.
  std::vector<std::string> lost(record.steps.size());
  for (std::size_t i = 0; i < record.steps.size(); ++i)
    if (!record.steps[i].kept.path.empty())
    {
      const std::string text = KeptBefore(record.steps[i].kept, lost[i]);
      if (lost[i].empty())
        record.steps[i].before = text;
    }
  std::vector<Judged> judged;
  for (JournalStep& step : record.steps)
    judged.push_back(JudgeStep(step, atStart));
  const std::string opening = "A change of data files did not finish (" + record.what +
                              "; its process ended part of the way): ";
  const std::string backups =
    " The backups of the files it changed are in " + GetAppDataDirectory() + "Backup/.";
  // Another process writes a file of it through itself: that process
  // settles it, or a later round does.
  if (FirstOf(judged, Stand::Busy) != std::string::npos)
    return false;
  if (const std::size_t i = FirstOf(judged, Stand::Unreadable); i != std::string::npos)
  {
    Say(true,
        opening + "the file " + record.steps[i].path + " could not be read (" + judged[i].word +
          "), so no file of the change is touched; its note " + note.path +
          " stays, and the next start tries again.",
        settling);
    return false;
  }
  if (const std::size_t i = FirstOf(judged, Stand::Missing); i != std::string::npos)
  {
    SayOnce(note.path, record.made, NoteMark::Waiting,
            opening + "the file " + record.steps[i].path + " is missing; its note " + note.path +
              " waits for it, and the start after it is back makes the change whole." + backups,
            marks, settling);
    return false;
  }
  if (const std::size_t i = FirstOf(judged, Stand::Unknown); i != std::string::npos)
  {
    SayOnce(note.path, record.made, NoteMark::Unsettled,
            opening + "its note " + note.path +
              ", of an earlier version of the game, cannot tell whether the file " +
              record.steps[i].path +
              " holds what the cut of that rewrite leaves; the file is left as it is, and the "
              "note stays. Its text from before is kept in " +
              record.steps[i].kept.path + ".",
            marks, settling);
    return false;
  }
  const auto count = [&judged](Stand stand) {
    return static_cast<std::size_t>(std::count_if(
      judged.begin(), judged.end(), [stand](const Judged& each) { return each.stand == stand; }));
  };
  if (count(Stand::After) == judged.size())
  {
    // Its process ended before the note went: what it made reaches the
    // disk before the note goes.
    if (!SyncedForNote(FoldersOf(record), note, settling))
      return false;
    RemoveNote(note, marks);
    return true;
  }
  if (const std::size_t i = FirstOf(judged, Stand::BeforeLost); i != std::string::npos)
  {
    Say(true,
        opening + "the text the file " + record.steps[i].path + " held before it, kept in " +
          record.steps[i].kept.path + ", " + lost[i] +
          "; it is never put back, and no file of the change is touched.",
        settling);
    RemoveNote(note, marks);
    return true;
  }
  if (count(Stand::Other) != 0)
  {
    Say(false,
        opening +
          "a file of it was changed since, so no file of the change is touched. Its files: " +
          FilesSaid(record, judged) + "." + backups,
        settling);
    RemoveNote(note, marks);
    return true;
  }
  // Every file holds what the change found or left, or part of it: the
  // person asked for the change, so it is completed.
  const std::string filesBefore = FilesSaid(record, judged);
  std::vector<FileStep> completion;
  for (std::size_t i = 0; i < record.steps.size(); ++i)
    if (judged[i].stand != Stand::After)
    {
      FileStep step = FileStep(record.steps[i]);
      if (judged[i].stand == Stand::Torn)
        step.before = judged[i].now;
      completion.push_back(std::move(step));
    }
  // Checked whole first, so that a change that cannot be completed is not
  // completed in part.
  std::string refused;
  for (const FileStep& step : completion)
    if (refused.empty())
      refused = CheckFileStep(step);
  StepsMade made;
  if (refused.empty())
    made = MakeSteps(completion, false);
  else
    made.reason = refused;
  for (std::size_t i = 0; i < made.made; ++i)
    for (const std::string* path : {&completion[i].path, &completion[i].to})
      if (!path->empty())
        settling.changed.insert(*path);
  if (refused.empty() && made.made == completion.size())
  {
    std::vector<std::string> folders = FoldersOf(record);
    folders.insert(folders.end(), made.folders.begin(), made.folders.end());
    const bool synced = SyncedForNote(folders, note, settling);
    Say(false,
        opening +
          "it is completed, since every file held what the change found or left and the "
          "change was asked for. Its files were: " +
          filesBefore + "; each holds what the change gives it now." + backups,
        settling);
    if (!synced)
      return false;
    RemoveNote(note, marks);
    return true;
  }
  // It could not be completed: every step made (by its process, or by the
  // completion) is undone, each file only while it holds what the change
  // left there.
  std::vector<FileStep> undoing;
  for (JournalStep& step : record.steps)
  {
    const Judged now = JudgeStep(step, atStart);
    if (now.stand != Stand::After && now.stand != Stand::Torn)
      continue;
    FileStep back(step);
    if (now.now && step.kind != JournalStep::Kind::Remove)
      back.after = *now.now;
    undoing.push_back(std::move(back));
  }
  std::string backRefused;
  for (const FileStep& step : undoing)
    if (backRefused.empty())
      backRefused = CheckFileStep(Reversed(step));
  WayBack back;
  if (backRefused.empty())
    back = PutBackSteps(undoing);
  else
    back.failed.push_back(backRefused);
  settling.changed.insert(back.putBack.begin(), back.putBack.end());
  std::vector<std::string> folders = made.folders;
  folders.insert(folders.end(), back.folders.begin(), back.folders.end());
  const bool synced = SyncedForNote(folders, note, settling);
  if (back.Whole())
  {
    Say(false,
        opening + "it could not be completed (" + made.reason +
          "), so it is undone: every file holds what it held before the change" +
          (back.changedSince.empty() ? std::string()
                                     : " but those another program changed since, which keep "
                                       "their text") +
          ". Its files were: " + filesBefore + "." + backups,
        settling);
    if (!synced)
      return false;
    RemoveNote(note, marks);
    return true;
  }
  std::vector<Judged> left;
  for (JournalStep& step : record.steps)
    left.push_back(JudgeStep(step, atStart));
  std::string notPutBack;
  for (const std::string& why : back.failed)
    notPutBack += (notPutBack.empty() ? "" : " ") + why;
  Say(true,
      opening + "it could be neither completed (" + made.reason + ") nor undone (" + notPutBack +
        "); its files are left as they are: " + FilesSaid(record, left) + "." + backups +
        " Its note " + note.path + " stays, and the next start tries again.",
      settling);
  return false;
}

// Says once that no note can be read from the file.
void SayUnreadable(const TakenNote& note, NoteMarks& marks, Settling& settling)
{
  SayOnce(note.path, note.look.stamp, NoteMark::Unsettled,
          "The note " + note.path + " of a change of data files could not be read (" +
            note.look.why + "); it is left as it is.",
          marks, settling);
}

// Whether the later step writes the same file through itself.
bool SameFileThrough(const JournalStep& step, const JournalStep& later)
{
  return later.kind == JournalStep::Kind::Through &&
         (later.path == step.path ||
          (later.inode != 0 && later.device == step.device && later.inode == step.inode));
}

// A note of one file written through itself is settled by a later note of
// the same file (a later write through it, which started from what the
// earlier one left, or an earlier version's put-back of it): it goes with
// that note.
bool Superseded(const TakenNote& note, const std::vector<TakenNote>& notes)
{
  const JournalRecord& head = note.head;
  if (head.steps.size() != 1 || head.steps.front().kind != JournalStep::Kind::Through)
    return false;
  for (const TakenNote& other : notes)
    if (other.head.made > head.made)
      for (const JournalStep& later : other.head.steps)
        if (SameFileThrough(head.steps.front(), later))
          return true;
  return false;
}

// The files a note writes whole, when it does nothing else (no move nor
// removal): a later change that writes each of them whole settles it.
std::vector<std::string> WrittenOnly(const JournalRecord& record)
{
  std::vector<std::string> files;
  for (const JournalStep& step : record.steps)
  {
    if (step.kind != JournalStep::Kind::Write && step.kind != JournalStep::Kind::Through)
      return {};
    files.push_back(step.path);
  }
  return files;
}

Settling SettleRound(const Wanted& wanted, bool atStart)
{
  Settling settling;
  const std::vector<std::string> paths = NotePaths();
  if (paths.empty())
    return settling;
  NoteMarks marks(paths);
  // Every note's lines first, so that the notes are settled in the order
  // they were made; then each note whole, one at a time.
  std::vector<TakenNote> notes;
  for (const std::string& path : paths)
  {
    TakenNote note;
    const NoteLook& look = note.look;
    switch (TakeNote(path, wanted, note, marks))
    {
    case Taking::Gone:
    case Taking::NotWanted:
    case Taking::Busy:
    case Taking::Unused: continue;
    case Taking::WriterRuns:
      SayOnce(path, note.head.made, NoteMark::Left,
              "The note " + path + " of a change of data files (" + note.head.what +
                ") is left as it is: its writer, the process " +
                std::to_string(note.head.writer.process) +
                ", still runs and makes the change itself; a start after it ended makes the "
                "change whole, should it not finish.",
              marks, settling);
      continue;
    case Taking::Unopened:
      SayOnce(path, look.stamp, NoteMark::Left,
              "The note " + path + " of a change of data files could not be opened (" + look.why +
                "); it is left as it is, and the change it notes is not made whole.",
              marks, settling);
      continue;
    case Taking::TooLarge:
      SayOnce(path, look.stamp, NoteMark::TooLarge,
              "The file " + path + " in the folder of the notes of changes holds " +
                std::to_string(look.size) + " bytes, more than any note the game writes (" +
                std::to_string(kLargestNote >> 20) + " MiB); it is left unused, unread.",
              marks, settling);
      continue;
    case Taking::Unreadable: SayUnreadable(note, marks, settling); continue;
    case Taking::Taken: break;
    }
    if (marks.Has(path, note.head.made, NoteMark::Settled))
    {
      ::unlink(path.c_str());
      continue;
    }
    if (Trusted(note, note.head, marks, settling))
      notes.push_back(std::move(note));
  }
  std::stable_sort(notes.begin(), notes.end(), [](const TakenNote& a, const TakenNote& b) {
    return a.head.made < b.head.made;
  });
  for (TakenNote& note : notes)
  {
    if (Superseded(note, notes))
      continue;
    // Its texts now, from the file its lines were read from (held locked
    // since), and only its own: memory holds one note at a time.
    JournalRecord record;
    if (const int failure =
          ReadJournalFile(note.file->Get(), static_cast<std::size_t>(note.look.size), true, record))
    {
      note.look.why = failure == EBADMSG ? "it holds no whole note" : Reason(failure);
      SayUnreadable(note, marks, settling);
      continue;
    }
    if (!Trusted(note, record, marks, settling))
      continue;
    if (!Settle(note, record, atStart, marks, settling))
    {
      settling.left.push_back({note.path, WrittenOnly(note.head)});
      continue;
    }
    // The earlier writes through its files go with it.
    for (const TakenNote& earlier : notes)
      if (Superseded(earlier, notes) && earlier.head.made < note.head.made)
        for (const JournalStep& step : record.steps)
          if (SameFileThrough(earlier.head.steps.front(), step))
            ::unlink(earlier.path.c_str());
  }
  if (atStart)
    marks.DropGone();
  return settling;
}

// Whether the note names the file at any of the paths: by its absolute
// path, its real path, or (for a file written through itself) its device
// and inode, which every name of it shares.
Wanted NamesAny(const std::vector<std::string>& paths)
{
  std::vector<std::string> names;
  std::vector<std::pair<unsigned long long, unsigned long long>> files;
  for (const std::string& path : paths)
  {
    names.push_back(AbsolutePath(path));
    std::error_code error;
    const fs::path real = fs::canonical(NormalizePath(path), error);
    if (!error)
      names.push_back(real.string());
    struct stat status
    {
    };
    if (::stat(NormalizePath(path).c_str(), &status) == 0)
      files.emplace_back(status.st_dev, status.st_ino);
  }
  return [names, files](const JournalRecord& record) {
    for (const JournalStep& step : record.steps)
    {
      for (const std::string& name : names)
        if (step.path == name || step.to == name)
          return true;
      if (step.kind == JournalStep::Kind::Through && step.inode != 0)
        for (const auto& [device, inode] : files)
          if (step.device == device && step.inode == inode)
            return true;
    }
    return false;
  };
}
}

std::vector<std::string> SettleUnfinishedChanges()
{
  return SettleRound([](const JournalRecord&) { return true; }, true).said;
}

Settling SettleChangesOf(const std::vector<std::string>& paths)
{
  std::error_code error;
  if (paths.empty() || !fs::is_directory(NotesFolder(), error))
    return Settling();
  return SettleRound(NamesAny(paths), false);
}
}
