#include "core/FileSteps.h"

#include "core/CutShortRewrite.h"
#include "core/FileFault.h"
#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/NoteFile.h"
#include "core/OpenFile.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "core/WriteTarget.h"
#include "core/WriteThrough.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
std::string FolderOf(const std::string& path)
{
  return fs::path(NormalizePath(path)).parent_path().string();
}

// Why no file may be made in the folder of the file (where a new file is
// made, or the temporary file that replaces it, or a file is renamed or
// removed): the nearest folder on its way that exists, since the missing
// ones are made in it.  Empty when one may.
std::string FolderRefusal(const std::string& file)
{
  fs::path folder = fs::path(NormalizePath(file)).parent_path();
  if (folder.empty())
    folder = ".";
  std::error_code error;
  while (!fs::exists(folder, error) && folder.has_parent_path() && folder != folder.parent_path())
    folder = folder.parent_path();
  // With the effective ids and capabilities, as the write will have them.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
    return std::string();
  return std::error_code(errno, std::generic_category()).message() + " (in its folder " +
         folder.string() + ")";
}

std::string CannotPutBack(const std::string& path, const std::string& why)
{
  const std::string backup = NewestBackup(path);
  return "The file " + NormalizePath(path) + " could not be put back as it was (" + why + ")" +
         (backup.empty() ? std::string(".") : "; its backup " + backup + " holds it.");
}

// The file of a step written through itself, open, locked and checked to
// be the very file the step names: what a step through it reads and
// writes.  `error` says why not (the file is no longer the step's: the
// text ChangedSinceText, with an empty error).
struct ThroughFile
{
  int descriptor = -1;
  std::error_code error;
  bool other = false;
  std::string bytes;
};

// Opens, locks and reads the file of the step.  The descriptor is closed by
// the caller's OpenFile.
ThroughFile OpenThrough(const FileStep& step)
{
  ThroughFile file;
  // Through the link the step noted alone.
  std::string word;
  const std::string reached = FileReachedAt(step, NormalizePath(step.path), word);
  if (reached.empty())
  {
    file.other = true;
    return file;
  }
  file.error = OpenToWriteThrough(reached, file.descriptor);
  if (file.error)
    return file;
  if ((file.error = LockForRewrite(file.descriptor, kRewriteLockWaitMilliseconds)))
    return file;
  struct stat status
  {
  };
  if (::fstat(file.descriptor, &status) != 0)
  {
    file.error = std::error_code(errno, std::generic_category());
    return file;
  }
  if (status.st_dev != step.device || status.st_ino != step.inode)
  {
    file.other = true;
    return file;
  }
  if (::lseek(file.descriptor, 0, SEEK_SET) != 0)
    file.error = std::error_code(errno, std::generic_category());
  else if (const int failure =
             ReadToEnd(file.descriptor, file.bytes, static_cast<std::size_t>(status.st_size)))
    file.error = std::error_code(failure, std::generic_category());
  return file;
}

// Makes one step; empty, or why it failed (nothing of it made then, unless
// a write through the file could not put its old text back: that goes to
// `wayBack`).
std::string MakeStep(const FileStep& step, StepsMade& result)
{
  using Outcome = Replacement::Outcome;
  std::error_code& error = result.error;
  const auto changedSince = [&]() {
    result.outcome = Outcome::Refused;
    result.notOwn.push_back(step.path);
    return ChangedSinceText(step.path);
  };
  const auto backUp = [&]() {
    const std::string backup = BackupFile(step.path, &error);
    if (backup.empty())
      result.outcome = Outcome::NotBackedUp;
    else
    {
      result.backups.push_back(backup);
      result.folders.push_back(FolderOf(backup));
    }
    return !backup.empty();
  };
  result.outcome = Outcome::NotWritten;
  if (step.kind == FileStep::Kind::Through)
  {
    ThroughFile file = OpenThrough(step);
    const OpenFile closer(file.descriptor);
    if (file.other)
      return changedSince();
    if (file.error)
    {
      error = file.error;
      return CannotWriteText(step.path, error.message());
    }
    if (!step.before || file.bytes != *step.before)
      return changedSince();
    if (step.backup == Backup::Take && !backUp())
      return CannotBackUp(step.path, error);
    if (const int failure = WriteWholeThrough(file.descriptor, step.after))
    {
      if (const int putBack = WriteWholeThrough(file.descriptor, file.bytes))
      {
        error = LeftTorn(failure, putBack);
        result.wayBack.failed.push_back(CannotPutBack(step.path, error.message()));
        return CannotWrite(step.path, error);
      }
      error = std::error_code(failure, std::generic_category());
      return CannotWrite(step.path, error);
    }
    result.outcome = Outcome::Written;
    error.clear();
    return std::string();
  }
  // Right before the step: the file holds what the change found (through
  // the link it found there, and no other), and nothing has taken the
  // place a file moves to.
  const PlaceNow now = LookAtPlace(step, step.path, LargestTextOf(step));
  if (now.found == PlaceNow::Found::Unreadable)
  {
    result.outcome = Outcome::Refused;
    return CannotWriteText(step.path, "It could not be read again right before it was changed (" +
                                        now.word + ")");
  }
  if (now.found == PlaceNow::Found::Other || now.bytes != step.before)
    return changedSince();
  switch (step.kind)
  {
  case FileStep::Kind::Write: {
    const Replacement written =
      ReplaceDataFile(step.path, step.after, step.backup, Reports::ToCaller);
    error = written.error;
    result.outcome = written.outcome;
    if (!written.backup.empty())
    {
      result.backups.push_back(written.backup);
      result.folders.push_back(FolderOf(written.backup));
    }
    result.folders.push_back(FolderOf(step.path));
    return written ? std::string() : written.reason;
  }
  case FileStep::Kind::Move: {
    std::error_code standing;
    if (fs::exists(fs::symlink_status(NormalizePath(step.to), standing)))
    {
      error = std::error_code(EEXIST, std::generic_category());
      return CannotMoveText(step.path, step.to, error.message());
    }
    if (!backUp())
      return CannotBackUp(step.path, error);
    CreateDirectories(step.to);
    if (!MoveFile(step.path, step.to, &error))
      return CannotMoveText(step.path, step.to, error.message());
    result.folders.push_back(FolderOf(step.path));
    result.folders.push_back(FolderOf(step.to));
    break;
  }
  case FileStep::Kind::Remove: {
    if (!step.before)
      break;
    if (!backUp())
      return CannotBackUp(step.path, error);
    if (!fs::remove(NormalizePath(step.path), error) && error)
      return CannotRemoveText(step.path, error.message());
    result.folders.push_back(FolderOf(step.path));
    break;
  }
  case FileStep::Kind::Through: break;
  }
  result.outcome = Outcome::Written;
  error.clear();
  return std::string();
}

// How putting one step back went.
enum class Back
{
  Done,
  AsFound,
  ChangedSince,
  Failed,
};

// Writes the text the step found back over the file, or removes the file
// the step made.  Empty, or why not.
std::string GiveBack(const FileStep& step)
{
  std::error_code error;
  if (!step.before)
  {
    if (fs::remove(NormalizePath(step.path), error) || !error)
      return std::string();
    return CannotPutBack(step.path, error.message());
  }
  // Its backup was taken before it was changed.
  const Replacement written =
    ReplaceDataFile(step.path, *step.before, Backup::None, Reports::ToCaller);
  return written ? std::string() : CannotPutBack(step.path, written.error.message());
}

Back PutBackStep(const FileStep& step, WayBack& wayBack)
{
  const auto failed = [&wayBack](std::string why) {
    wayBack.failed.push_back(std::move(why));
    return Back::Failed;
  };
  if (step.kind == FileStep::Kind::Through)
  {
    ThroughFile file = OpenThrough(step);
    const OpenFile closer(file.descriptor);
    if (file.other)
      return Back::ChangedSince;
    if (file.error)
      return failed(CannotPutBack(step.path, file.error.message()));
    if (step.before && file.bytes == *step.before)
      return Back::AsFound;
    if (file.bytes != step.after || !step.before)
      return Back::ChangedSince;
    if (const int failure = WriteWholeThrough(file.descriptor, *step.before))
      return failed(
        CannotPutBack(step.path, std::error_code(failure, std::generic_category()).message()));
    return Back::Done;
  }
  // Each place looked at as the settling looks at it: no link followed but
  // the one the step noted, nothing read past the step's texts; anything
  // else there was changed since.
  const std::size_t most = LargestTextOf(step);
  const PlaceNow place = LookAtPlace(step, step.path, most);
  if (place.found == PlaceNow::Found::Unreadable)
    return failed(CannotPutBack(step.path, place.word));
  if (place.found == PlaceNow::Found::Other)
    return Back::ChangedSince;
  const std::optional<std::string>& now = place.bytes;
  if (step.kind == FileStep::Kind::Move)
  {
    const PlaceNow moved = LookAtPlace(step, step.to, most);
    if (moved.found == PlaceNow::Found::Unreadable)
      return failed(CannotPutBack(step.to, moved.word));
    if (moved.found == PlaceNow::Found::Other)
      return Back::ChangedSince;
    const std::optional<std::string>& there = moved.bytes;
    if (now == step.before && !there)
      return Back::AsFound;
    if (now || there != step.before)
      return Back::ChangedSince;
    std::error_code error;
    if (MoveFile(step.to, step.path, &error))
      return Back::Done;
    return failed("The file " + NormalizePath(step.to) + " could not be moved back to " +
                  NormalizePath(step.path) + " (" + error.message() + ").");
  }
  if (now == step.before)
    return Back::AsFound;
  const bool left = step.kind == FileStep::Kind::Remove ? !now : now && *now == step.after;
  if (!left)
    return Back::ChangedSince;
  const std::string notGiven = GiveBack(step);
  return notGiven.empty() ? Back::Done : failed(notGiven);
}
}

std::string FileReachedAt(const JournalStep& step, const std::string& place, std::string& word)
{
  struct stat status
  {
  };
  // Nothing there, or what cannot be looked at (which the read says).
  if (::lstat(place.c_str(), &status) != 0)
    return place;
  if (!S_ISLNK(status.st_mode))
  {
    // Where the step noted a link, another file took its place.
    if (step.link.empty())
      return place;
    word = "the link at its place was changed since";
    return std::string();
  }
  if (step.link.empty())
  {
    word = "a link stands at its place now";
    return std::string();
  }
  std::error_code error;
  const fs::path text = fs::read_symlink(place, error);
  const fs::path leads = error ? fs::path() : fs::canonical(place, error);
  if (error || text != step.link || leads != step.leads)
  {
    word = "the link at its place was changed since";
    return std::string();
  }
  return step.leads;
}

PlaceNow LookAtPlace(const JournalStep& step, const std::string& place, std::size_t most)
{
  PlaceNow now;
  const auto found = [&now](PlaceNow::Found what, std::string word) {
    now.found = what;
    now.word = std::move(word);
    return now;
  };
  std::string word;
  const std::string file = FileReachedAt(step, NormalizePath(place), word);
  if (file.empty())
    return found(PlaceNow::Found::Other, word);
  struct stat status
  {
  };
  if (::lstat(file.c_str(), &status) != 0)
  {
    if (errno == ENOENT || errno == ENOTDIR)
      return now;
    return found(PlaceNow::Found::Unreadable,
                 std::error_code(errno, std::generic_category()).message());
  }
  if (S_ISLNK(status.st_mode))
    return found(PlaceNow::Found::Other, "the link at its place was changed since");
  if (!S_ISREG(status.st_mode))
    return found(PlaceNow::Found::Other, "what stands at its place is no regular file");
  if (static_cast<std::size_t>(status.st_size) > most)
    return found(PlaceNow::Found::Other, "changed since");
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  const OpenFile closer(descriptor);
  std::string read;
  const int failure = descriptor < 0 ? errno : ReadToEnd(descriptor, read, 0, most);
  if (failure == EFBIG)
    return found(PlaceNow::Found::Other, "changed since");
  if (failure != 0)
    return found(PlaceNow::Found::Unreadable,
                 std::error_code(failure, std::generic_category()).message());
  now.bytes.emplace(std::move(read));
  return now;
}

std::size_t LargestTextOf(const JournalStep& step)
{
  // No more than any text a note holds (kLargestNotedText), whatever size
  // the note gives.
  const std::size_t most = std::max(step.before ? step.before->size() : 0, step.after.size());
  return std::min(std::max(most, step.afterSize), kLargestNotedText);
}

std::string CheckFileStep(const FileStep& step)
{
  const WriteTarget target = WriteTarget::Of(step.path);
  if (target.refusal && step.kind == FileStep::Kind::Move)
    return CannotMoveText(step.path, step.to, target.refusal.message());
  if (target.refusal && step.kind == FileStep::Kind::Remove && IsReadOnlyRefusal(target.refusal))
    return CannotRemoveText(step.path, target.refusal.message());
  if (target.refusal)
    return target.RefusalText();
  switch (step.kind)
  {
  case FileStep::Kind::Write:
  case FileStep::Kind::Through: {
    // A file of several names is rewritten through itself; any other is
    // replaced by a new file made beside it.
    if (target.exists && target.otherNames)
      return std::string();
    const std::string folder = FolderRefusal(target.file);
    return folder.empty() ? std::string() : CannotWriteText(step.path, folder);
  }
  case FileStep::Kind::Move: {
    if (!target.exists)
      return CannotMoveText(step.path, step.to,
                            std::error_code(ENOENT, std::generic_category()).message());
    std::error_code error;
    if (fs::exists(fs::symlink_status(NormalizePath(step.to), error)))
      return CannotMoveText(step.path, step.to,
                            std::error_code(EEXIST, std::generic_category()).message());
    std::string folder = FolderRefusal(step.path);
    if (folder.empty())
      folder = FolderRefusal(step.to);
    return folder.empty() ? std::string() : CannotMoveText(step.path, step.to, folder);
  }
  case FileStep::Kind::Remove: {
    if (!target.exists)
      return std::string();
    const std::string folder = FolderRefusal(step.path);
    return folder.empty() ? std::string() : CannotRemoveText(step.path, folder);
  }
  }
  return std::string();
}

std::string CannotMoveText(const std::string& from, const std::string& to, const std::string& why)
{
  return FileFault{"Could not move the file " + NormalizePath(from) + " to " + NormalizePath(to),
                   why, "it was left as it was before"}
    .Text();
}

std::string CannotRemoveText(const std::string& path, const std::string& why)
{
  return FileFault{"Could not remove the file " + NormalizePath(path), why,
                   "it was left as it was before"}
    .Text();
}

std::string CannotWriteText(const std::string& path, const std::string& why)
{
  return FileFault{"Could not write the file " + NormalizePath(path), why,
                   "it was left as it was before"}
    .Text();
}

std::string ChangedSinceText(const std::string& path)
{
  return FileFault{"Could not write the file " + NormalizePath(path),
                   "It was changed since it was read (another program or game saved it)",
                   "it was left as it is"}
    .Text();
}

bool BytesOfFile(const std::string& path, std::optional<std::string>& bytes, std::string* why)
{
  bytes.reset();
  // Through a link, the file it leads to; one that leads nowhere holds
  // nothing.
  std::error_code error;
  const fs::file_status status = fs::status(NormalizePath(path), error);
  if (status.type() == fs::file_type::not_found)
    return true;
  if (error)
  {
    if (why)
      *why = error.message();
    return false;
  }
  std::string read;
  ReadFailure failure;
  if (!ReadFileBytes(path, read, &failure))
  {
    if (why)
      *why = failure.Reason();
    return false;
  }
  bytes.emplace(std::move(read));
  return true;
}

namespace
{
// "The file <a>", "The files <a> and <b>", "The files <a>, <b> and <c>".
std::string TheFiles(const std::vector<std::string>& files)
{
  std::string text = files.size() == 1 ? "The file " : "The files ";
  for (std::size_t i = 0; i < files.size(); ++i)
    text += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + NormalizePath(files[i]);
  return text;
}

// The sentence of the files changed since, which keep that text, with
// what follows it (";..." or ".").
std::string ChangedSinceSentence(const std::vector<std::string>& files, const std::string& follows)
{
  const bool one = files.size() == 1;
  return " " + TheFiles(files) + (one ? " was" : " were") +
         " changed since the change wrote it (another program or game saved it) and keep" +
         (one ? "s" : "") + " that text" + follows;
}
}

std::string WayBack::Text() const
{
  if (Whole())
    return changedSince.empty()
             ? " Every file changed before it was put back as it was."
             : ChangedSinceSentence(changedSince,
                                    "; every other file changed before it was put back as it was.");
  // Not whole: no sentence speaks of every other file, since some were not
  // put back; each is named where it stands.
  std::string text;
  if (!asBefore.empty())
    text += " " + TheFiles(asBefore) +
            (asBefore.size() == 1 ? " was put back as it was." : " were put back as they were.");
  if (!changedSince.empty())
    text += ChangedSinceSentence(changedSince, ".");
  for (const std::string& sentence : failed)
    text += " " + sentence;
  return text;
}

StepsMade MakeSteps(const std::vector<FileStep>& steps, bool putBack,
                    const std::function<void(std::size_t)>& afterEach)
{
  StepsMade result;
  for (const FileStep& step : steps)
  {
    const std::string failed = MakeStep(step, result);
    if (failed.empty())
    {
      ++result.made;
      if (afterEach)
        afterEach(result.made);
      continue;
    }
    result.reason = failed;
    if (putBack)
    {
      const std::vector<FileStep> made(steps.begin(),
                                       steps.begin() + static_cast<std::ptrdiff_t>(result.made));
      WayBack back = PutBackSteps(made);
      for (std::string& sentence : result.wayBack.failed)
        back.failed.push_back(std::move(sentence));
      result.wayBack = std::move(back);
    }
    return result;
  }
  result.outcome = Replacement::Outcome::Written;
  result.error.clear();
  return result;
}

WayBack PutBackSteps(const std::vector<FileStep>& made)
{
  WayBack wayBack;
  for (auto step = made.rbegin(); step != made.rend(); ++step)
  {
    switch (PutBackStep(*step, wayBack))
    {
    case Back::ChangedSince:
      wayBack.changedSince.push_back(step->kind == FileStep::Kind::Move ? step->to : step->path);
      break;
    case Back::Done:
      wayBack.putBack.push_back(step->path);
      wayBack.folders.push_back(FolderOf(step->path));
      if (step->kind == FileStep::Kind::Move)
      {
        wayBack.putBack.push_back(step->to);
        wayBack.folders.push_back(FolderOf(step->to));
      }
      wayBack.asBefore.push_back(step->path);
      break;
    case Back::AsFound: wayBack.asBefore.push_back(step->path); break;
    case Back::Failed: break;
    }
  }
  return wayBack;
}

std::string StepStandsNow(const FileStep& step)
{
  const std::size_t most = LargestTextOf(step);
  const PlaceNow place = LookAtPlace(step, step.path, most);
  if (place.found != PlaceNow::Found::Bytes)
    return place.found == PlaceNow::Found::Other ? "changed since" : "could not be read";
  const std::optional<std::string>& now = place.bytes;
  switch (step.kind)
  {
  case FileStep::Kind::Move: {
    const PlaceNow moved = LookAtPlace(step, step.to, most);
    if (moved.found != PlaceNow::Found::Bytes)
      return moved.found == PlaceNow::Found::Other ? "changed since" : "could not be read";
    const std::optional<std::string>& there = moved.bytes;
    if (!now && there == step.before)
      return "moved to " + step.to;
    return now == step.before && !there ? "not yet moved to " + step.to : "changed since";
  }
  case FileStep::Kind::Remove:
    if (!now)
      return step.before ? "removed" : "not there";
    return now == step.before ? "not yet removed" : "changed since";
  case FileStep::Kind::Write:
  case FileStep::Kind::Through:
    if (now && *now == step.after)
      return "its new text";
    if (now == step.before)
      return "its text from before";
    if (now && step.before &&
        WhatTheRewriteLeft(*now, *step.before, step.after) == RewriteLeft::CutShort)
      return "part new, part old";
    return "changed since";
  }
  return "changed since";
}
}
