#include "core/UnfinishedChanges.h"

#include "core/ChangeNote.h"
#include "core/FileChange.h"
#include "core/Files.h"
#include "core/GameLog.h"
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
// A note taken for settling: held locked until it is settled.
struct TakenChange
{
  std::string path;
  ChangeRecord record;
  std::shared_ptr<OpenFile> lock;
};

// Opens and locks the note at the path.  False when it is gone, or its
// writer (or another settler) holds it, or, where it cannot be locked, it
// names a process that runs.
bool TakeChange(const std::string& path, TakenChange& note, bool& unreadable)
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
    locked = false;
  }
  struct stat status
  {
  };
  if (::fstat(descriptor, &status) != 0 || status.st_nlink == 0 || !S_ISREG(status.st_mode))
    return false;
  std::string bytes;
  if (ReadToEnd(descriptor, bytes, static_cast<std::size_t>(status.st_size)) != 0 ||
      !ReadChangeNote(bytes, note.record))
  {
    unreadable = true;
    return false;
  }
  if (!locked && (note.record.writer.process == 0 || note.record.writer.IsRunning()))
    return false;
  note.path = path;
  note.lock = std::move(lock);
  return true;
}

// True when the note may be acted on: every file it names is one of the
// game's.  Otherwise it is left unused, and said once.
bool Trusted(const TakenChange& note, NoteMarks& marks)
{
  const ChangeRecord& record = note.record;
  std::string foreign;
  for (const NotedStep& step : record.steps)
    for (const std::string* path : {&step.path, &step.to})
      if (!path->empty() && !IsGameFile(*path) && foreign.empty())
        foreign = *path;
  if (foreign.empty())
    return true;
  if (marks.Has(note.path, record.made, NoteMark::Untrusted))
    return false;
  marks.Add(note.path, record.made, NoteMark::Untrusted);
  EH_WARNING("The note " + note.path + " of a change of several files names the file " + foreign +
             ", which is none of the game's files (it lies outside the data folder " +
             File::GetDataDirectory() + " and the player's folder " + GetAppDataDirectory() +
             "); the note is left unused, and nothing is written.");
  return false;
}

// The notes whose writer is no longer at work and that `wanted` takes,
// locked, trusted, oldest first.  A note marked as settled is removed once
// more, without a word, and never taken; one that cannot be read is said
// once (when `said` is given) and left as it is.
std::vector<TakenChange> TakeChanges(const std::function<bool(const ChangeRecord&)>& wanted,
                                     NoteMarks& marks, std::vector<std::string>* said)
{
  std::vector<TakenChange> notes;
  for (const std::string& path : ChangeNotePaths())
  {
    TakenChange note;
    bool unreadable = false;
    if (!TakeChange(path, note, unreadable))
    {
      if (unreadable && said && !marks.Has(path, 0, NoteMark::Unsettled))
      {
        marks.Add(path, 0, NoteMark::Unsettled);
        const std::string text = "The note " + path +
                                 " of a change of several files could not be read; it is left "
                                 "as it is.";
        EH_WARNING(text);
        said->push_back(text);
      }
      continue;
    }
    if (marks.Has(path, note.record.made, NoteMark::Settled))
    {
      ::unlink(path.c_str());
      continue;
    }
    if (wanted(note.record) && Trusted(note, marks))
      notes.push_back(std::move(note));
  }
  std::stable_sort(notes.begin(), notes.end(), [](const TakenChange& a, const TakenChange& b) {
    return a.record.made < b.record.made;
  });
  return notes;
}

// The file's bytes now: none when nothing stands there; false when it
// cannot be read.
bool BytesNow(const std::string& path, std::optional<std::string>& bytes)
{
  bytes.reset();
  struct stat status
  {
  };
  if (::lstat(path.c_str(), &status) != 0)
    return errno == ENOENT;
  std::string read;
  if (!S_ISREG(status.st_mode) || !ReadFileBytes(path, read))
    return false;
  bytes.emplace(std::move(read));
  return true;
}

// Where a step's files stand.
enum class Stand
{
  // As the change found them: the step was not made.
  Before,
  // As the step left them.
  After,
  // Neither: changed since, or unreadable.
  Other,
};

Stand StandOf(const NotedStep& step)
{
  std::optional<std::string> now;
  if (!BytesNow(step.path, now))
    return Stand::Other;
  switch (step.kind)
  {
  case NotedStep::Kind::Write:
    if (now && *now == step.after)
      return Stand::After;
    return now == step.before ? Stand::Before : Stand::Other;
  case NotedStep::Kind::Remove:
    if (!now)
      return Stand::After;
    return now == step.before ? Stand::Before : Stand::Other;
  case NotedStep::Kind::Move: {
    std::optional<std::string> there;
    if (!BytesNow(step.to, there))
      return Stand::Other;
    if (!now && there && there == step.before)
      return Stand::After;
    return now == step.before && !there ? Stand::Before : Stand::Other;
  }
  }
  return Stand::Other;
}

// "<file> (what it holds)", for each file of the change.
std::string FilesSaid(const ChangeRecord& record, const std::vector<Stand>& stands)
{
  std::string text;
  for (std::size_t i = 0; i < record.steps.size(); ++i)
  {
    const NotedStep& step = record.steps[i];
    const Stand stand = stands[i];
    std::string said;
    if (stand == Stand::Other)
      said = "changed since";
    else if (step.kind == NotedStep::Kind::Move)
      said = stand == Stand::After ? "moved to " + step.to : "not yet moved to " + step.to;
    else if (step.kind == NotedStep::Kind::Remove)
      said = stand == Stand::After ? "removed" : "not yet removed";
    else
      said = stand == Stand::After ? "its new text" : "its text from before";
    text += (text.empty() ? "" : ", ") + step.path + " (" + said + ")";
  }
  return text;
}

// The steps of the change not made yet, each made only while its file
// holds what the change found.
FileChange Completion(const ChangeRecord& record, const std::vector<Stand>& stands)
{
  FileChange change(record.what);
  change.WithoutNote();
  for (std::size_t i = 0; i < record.steps.size(); ++i)
  {
    if (stands[i] != Stand::Before)
      continue;
    const NotedStep& step = record.steps[i];
    switch (step.kind)
    {
    case NotedStep::Kind::Write: change.Write(step.path, step.after); break;
    case NotedStep::Kind::Move: change.Move(step.path, step.to); break;
    case NotedStep::Kind::Remove: change.Remove(step.path); break;
    }
    change.Expect(step.before);
  }
  return change;
}

// The steps of the change that were made, undone newest first, each only
// while its file holds what the step left.
FileChange Undoing(const ChangeRecord& record, const std::vector<Stand>& stands)
{
  FileChange change(record.what);
  change.WithoutNote();
  for (std::size_t i = record.steps.size(); i-- > 0;)
  {
    if (stands[i] != Stand::After)
      continue;
    const NotedStep& step = record.steps[i];
    switch (step.kind)
    {
    case NotedStep::Kind::Write:
      if (step.before)
        change.Write(step.path, *step.before);
      else
        change.Remove(step.path);
      change.Expect(step.after);
      break;
    case NotedStep::Kind::Move:
      change.Move(step.to, step.path);
      change.Expect(step.before);
      break;
    case NotedStep::Kind::Remove:
      change.Write(step.path, step.before.value_or(std::string()));
      change.Expect(std::nullopt);
      break;
    }
  }
  return change;
}

// Removes a settled note; one that cannot be removed is marked as settled,
// said once, and never acted on again.
void RemoveNote(const TakenChange& note, NoteMarks& marks)
{
  if (::unlink(note.path.c_str()) == 0 || errno == ENOENT)
    return;
  const std::string why = std::strerror(errno);
  marks.Add(note.path, note.record.made, NoteMark::Settled);
  EH_WARNING("The note " + note.path + " of a change of several files (" + note.record.what +
             ") is settled but could not be removed (" + why + "); it is not acted on again.");
}

void Say(bool error, const std::string& text, std::vector<std::string>& said)
{
  if (error)
    EH_ERROR(text);
  else
    EH_WARNING(text);
  said.push_back(text);
}

// Makes the noted change whole, or leaves it as it is when a file of it
// was changed since.
void Settle(const TakenChange& note, NoteMarks& marks, std::vector<std::string>& said)
{
  const ChangeRecord& record = note.record;
  std::vector<Stand> stands;
  for (const NotedStep& step : record.steps)
    stands.push_back(StandOf(step));
  const auto count = [&stands](Stand stand) {
    return static_cast<std::size_t>(std::count(stands.begin(), stands.end(), stand));
  };
  if (count(Stand::After) == stands.size())
  {
    RemoveNote(note, marks);
    return;
  }
  const std::string opening = "A change of several files did not finish (" + record.what +
                              "; its process ended part of the way): ";
  const std::string backups =
    " The backups of the files it changed are in " + GetAppDataDirectory() + "Backup/.";
  if (count(Stand::Other) != 0)
  {
    Say(false,
        opening +
          "a file of it was changed since, so no file of the change is touched. Its files: " +
          FilesSaid(record, stands) + "." + backups,
        said);
    RemoveNote(note, marks);
    return;
  }
  const std::string filesBefore = FilesSaid(record, stands);
  const FileChange::Result completed = Completion(record, stands).Apply();
  if (completed)
  {
    Say(false,
        opening +
          "it is completed, since every file held what the change found or left and the "
          "change was asked for. Its files were: " +
          filesBefore + "; each holds what the change gives it now." + backups,
        said);
    RemoveNote(note, marks);
    return;
  }
  const FileChange::Result undone = Undoing(record, stands).Apply();
  if (undone)
  {
    Say(false,
        opening + "it could not be completed (" + completed.reason +
          "), so it is undone: every file holds what it held before the change. Its files were: " +
          filesBefore + "." + backups,
        said);
    RemoveNote(note, marks);
    return;
  }
  Say(true,
      opening + "it could be neither completed (" + completed.reason + ") nor undone (" +
        undone.reason + "); its files are left as they are: " + filesBefore + "." + backups +
        " Its note " + note.path + " stays, and the next start tries again.",
      said);
}

bool NamesAny(const ChangeRecord& record, const std::vector<std::string>& paths)
{
  for (const NotedStep& step : record.steps)
    for (const std::string& path : paths)
      if (step.path == path || step.to == path)
        return true;
  return false;
}
}

std::vector<std::string> CompleteUnfinishedChanges()
{
  std::vector<std::string> said;
  NoteMarks marks(ChangeNotePaths());
  for (const TakenChange& note :
       TakeChanges([](const ChangeRecord&) { return true; }, marks, &said))
    Settle(note, marks, said);
  return said;
}

void SettleChangesOf(const std::vector<std::string>& paths, std::vector<std::string>& said)
{
  std::error_code error;
  if (paths.empty() || !fs::is_directory(NotesFolder(), error))
    return;
  std::vector<std::string> absolute;
  for (const std::string& path : paths)
    absolute.push_back(AbsolutePath(path));
  const std::vector<std::string> notes = ChangeNotePaths();
  if (notes.empty())
    return;
  NoteMarks marks(notes);
  for (const TakenChange& note :
       TakeChanges([&absolute](const ChangeRecord& record) { return NamesAny(record, absolute); },
                   marks, nullptr))
    Settle(note, marks, said);
}
}
