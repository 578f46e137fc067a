#include "core/FileChange.h"

#include "core/CaughtReports.h"
#include "core/ChangeNote.h"
#include "core/FileFault.h"
#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/HookInstallation.h"
#include "core/ReadFailure.h"
#include "core/Replacement.h"
#include "core/TextFile.h"
#include "core/UnfinishedChanges.h"
#include "core/UnfinishedRewrites.h"
#include "core/WriteTarget.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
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

std::string CannotMove(const std::string& from, const std::string& to, const std::string& why)
{
  return FileFault{"Could not move the file " + NormalizePath(from) + " to " + NormalizePath(to),
                   why, "it was left as it was before"}
    .Text();
}

std::string CannotRemove(const std::string& path, const std::string& why)
{
  return FileFault{"Could not remove the file " + NormalizePath(path), why,
                   "it was left as it was before"}
    .Text();
}

std::string CannotWriteBecause(const std::string& path, const std::string& why)
{
  return FileFault{"Could not write the file " + NormalizePath(path), why,
                   "it was left as it was before"}
    .Text();
}

// A file that holds other bytes than those the change read (or was made
// from): another program or game saved it since, and its save is kept.
std::string ChangedSince(const std::string& path)
{
  return FileFault{"Could not write the file " + NormalizePath(path),
                   "It was changed since it was read (another program or game saved it)",
                   "it was left as it is"}
    .Text();
}

std::string CannotPutBack(const std::string& path, const std::string& why)
{
  const std::string backup = NewestBackup(path);
  return "The file " + NormalizePath(path) + " could not be put back as it was (" + why + ")" +
         (backup.empty() ? std::string(".") : "; its backup " + backup + " holds it.");
}

// The file's bytes, none when nothing stands there; false when it cannot
// be read.
bool TakeBytes(const std::string& path, std::optional<std::string>& bytes)
{
  bytes.reset();
  std::error_code error;
  if (!fs::exists(NormalizePath(path), error))
    return !error;
  std::string read;
  if (!ReadFileBytes(path, read))
    return false;
  bytes.emplace(std::move(read));
  return true;
}

// Whether the file holds what the change found there (nothing, or those
// bytes); false, with `why`, when it does not or cannot be read.
bool HoldsStill(const std::string& path, const std::optional<std::string>& found, std::string& why)
{
  std::optional<std::string> now;
  if (!TakeBytes(path, now))
  {
    why = CannotWriteBecause(path, "It could not be read again right before it was changed");
    return false;
  }
  if (now == found)
    return true;
  why = ChangedSince(path);
  return false;
}

// The installed hooks, from before the change to after it: taken once for
// every path the change touches, so that each is told its end.
class ChangingWithin
{
public:
  ChangingWithin(std::vector<std::string> paths, const std::set<std::string>& notOwn)
    : m_Hooks(HookInstallation<ReplacementHooks>::Latest()), m_Paths(std::move(paths)),
      m_NotOwn(notOwn)
  {
    if (m_Hooks)
      for (const std::string& path : m_Paths)
        m_Hooks->BeforeReplacing(path);
  }
  ~ChangingWithin()
  {
    if (m_Hooks)
      for (const std::string& path : m_Paths)
        m_Hooks->AfterReplacing(path, m_NotOwn.count(path) == 0);
  }
  ChangingWithin(const ChangingWithin&) = delete;
  ChangingWithin& operator=(const ChangingWithin&) = delete;

private:
  ReplacementHooks* m_Hooks;
  std::vector<std::string> m_Paths;
  // The files left as another program saved them.
  const std::set<std::string>& m_NotOwn;
};
}

FileChange::FileChange(std::string what) : m_What(std::move(what)) {}

void FileChange::Write(const std::string& path, const std::string& text, Backup backup)
{
  m_Steps.push_back({Kind::Write, path, text, backup, TextMaker(), false, std::nullopt});
}

void FileChange::Write(const std::string& path, TextMaker maker, Backup backup)
{
  m_Steps.push_back(
    {Kind::Write, path, std::string(), backup, std::move(maker), false, std::nullopt});
}

void FileChange::Rewrite(const std::string& path, const std::string& read, const std::string& text)
{
  Write(path, text);
  Expect(read);
}

void FileChange::Expect(const std::optional<std::string>& bytes)
{
  if (m_Steps.empty())
    return;
  m_Steps.back().expects = true;
  m_Steps.back().read = bytes;
}

void FileChange::Move(const std::string& from, const std::string& to)
{
  m_Steps.push_back({Kind::Move, from, to, Backup::Take, TextMaker(), false, std::nullopt});
}

void FileChange::Remove(const std::string& path)
{
  m_Steps.push_back(
    {Kind::Remove, path, std::string(), Backup::Take, TextMaker(), false, std::nullopt});
}

void FileChange::Refuse(const std::string& path, const std::string& reason)
{
  m_Steps.push_back({Kind::Refuse, path, reason, Backup::Take, TextMaker(), false, std::nullopt});
}

std::vector<std::string> FileChange::Paths() const
{
  std::vector<std::string> paths;
  for (const Step& step : m_Steps)
  {
    paths.push_back(step.path);
    if (step.kind == Kind::Move)
      paths.push_back(step.text);
  }
  return paths;
}

std::string FileChange::Check() const
{
  for (const Step& step : m_Steps)
  {
    const std::string refusal = CheckStep(step);
    if (!refusal.empty())
      return refusal;
  }
  return std::string();
}

std::string FileChange::CheckStep(const Step& step)
{
  if (step.kind == Kind::Refuse)
    return step.text;
  const WriteTarget target = WriteTarget::Of(step.path);
  if (target.refusal && step.kind == Kind::Move)
    return CannotMove(step.path, step.text, target.refusal.message());
  if (target.refusal && step.kind == Kind::Remove && IsReadOnlyRefusal(target.refusal))
    return CannotRemove(step.path, target.refusal.message());
  if (target.refusal)
    return target.RefusalText();
  switch (step.kind)
  {
  case Kind::Write: {
    // A file of several names is rewritten through itself; any other is
    // replaced by a new file made beside it.
    if (target.exists && target.otherNames)
      return std::string();
    const std::string folder = FolderRefusal(target.file);
    return folder.empty() ? std::string() : CannotWriteBecause(step.path, folder);
  }
  case Kind::Move: {
    if (!target.exists)
      return CannotMove(step.path, step.text,
                        std::error_code(ENOENT, std::generic_category()).message());
    std::error_code error;
    if (fs::exists(fs::symlink_status(NormalizePath(step.text), error)))
      return CannotMove(step.path, step.text,
                        std::error_code(EEXIST, std::generic_category()).message());
    std::string folder = FolderRefusal(step.path);
    if (folder.empty())
      folder = FolderRefusal(step.text);
    return folder.empty() ? std::string() : CannotMove(step.path, step.text, folder);
  }
  case Kind::Remove: {
    if (!target.exists)
      return std::string();
    const std::string folder = FolderRefusal(step.path);
    return folder.empty() ? std::string() : CannotRemove(step.path, folder);
  }
  case Kind::Refuse: break;
  }
  return std::string();
}

std::string FileChange::Make(const Step& step, const Done& found, Result& result)
{
  using Outcome = Replacement::Outcome;
  // Right before the step: the file holds what the change read, and
  // nothing has taken the place a file moves to.
  std::string changed;
  if (!HoldsStill(step.path, found.bytes, changed))
  {
    result.outcome = Outcome::Refused;
    return changed;
  }
  std::error_code& error = result.error;
  const auto backUp = [&]() {
    const std::string backup = BackupFile(step.path, &error);
    if (backup.empty())
      result.outcome = Outcome::NotBackedUp;
    else
      result.backups.push_back(backup);
    return !backup.empty();
  };
  result.outcome = Outcome::NotWritten;
  switch (step.kind)
  {
  case Kind::Write: {
    const Replacement written =
      ReplaceDataFile(step.path, step.text, step.backup, Reports::ToCaller);
    error = written.error;
    result.outcome = written.outcome;
    if (!written.backup.empty())
      result.backups.push_back(written.backup);
    return written ? std::string() : written.reason;
  }
  case Kind::Move: {
    std::error_code standing;
    if (fs::exists(fs::symlink_status(NormalizePath(step.text), standing)))
    {
      error = std::error_code(EEXIST, std::generic_category());
      return CannotMove(step.path, step.text, error.message());
    }
    if (!backUp())
      return CannotBackUp(step.path, error);
    CreateDirectories(step.text);
    if (!MoveFile(step.path, step.text, &error))
      return CannotMove(step.path, step.text, error.message());
    break;
  }
  case Kind::Remove: {
    if (!found.bytes)
      break;
    if (!backUp())
      return CannotBackUp(step.path, error);
    if (!fs::remove(NormalizePath(step.path), error) && error)
      return CannotRemove(step.path, error.message());
    break;
  }
  case Kind::Refuse: return step.text;
  }
  result.outcome = Outcome::Written;
  error.clear();
  return std::string();
}

std::string FileChange::PutBack(const Done& done)
{
  const Step& step = *done.step;
  std::error_code error;
  if (step.kind == Kind::Move)
  {
    if (MoveFile(step.text, step.path, &error))
      return std::string();
    return "The file " + NormalizePath(step.text) + " could not be moved back to " +
           NormalizePath(step.path) + " (" + error.message() + ").";
  }
  if (done.bytes)
  {
    // Its backup was taken before it was changed.
    const Replacement written =
      ReplaceDataFile(step.path, *done.bytes, Backup::None, Reports::ToCaller);
    return written ? std::string() : CannotPutBack(step.path, written.error.message());
  }
  // A file the change made goes again.
  if (fs::remove(NormalizePath(step.path), error) || !error)
    return std::string();
  return CannotPutBack(step.path, error.message());
}

FileChange::Result FileChange::Apply() const
{
  // Within the hooks from the making of the first text to the last step's
  // end (or the way back's).
  std::set<std::string> notOwn;
  const ChangingWithin within(Paths(), notOwn);
  std::vector<Step> steps = m_Steps;
  Result result = ApplyWithin(steps, notOwn);
  // What settling an unfinished change of its files said is said where the
  // person asked for this change, as its own reports are.
  if (CaughtReports* caught = CaughtReports::OnThisThread())
    for (const std::string& text : result.said)
      caught->Keep(text);
  return result;
}

FileChange::Result FileChange::ApplyWithin(std::vector<Step>& steps,
                                           std::set<std::string>& notOwn) const
{
  Result result;
  const auto refuse = [&result](std::string reason, std::error_code error = {}) {
    result.refused = true;
    result.reason = std::move(reason);
    result.error = error;
    result.outcome = Replacement::Outcome::Refused;
    return result;
  };
  // A change of these files, or a rewrite in place of one, that a process
  // left unfinished is made whole first, so that it never undoes this one
  // later.
  {
    // Said in the log and with the result; no box may end the program
    // with a change of files half settled.
    const CaughtReports settling;
    SettleChangesOf(Paths(), result.said);
    for (const std::string& path : Paths())
      SettleRewritesOf(path, &result.said);
  }
  for (Step& step : steps)
    if (step.maker)
    {
      MadeText made = step.maker();
      if (!made.refusal.empty())
        return refuse(std::move(made.refusal));
      step.text = std::move(made.text);
    }
  for (const Step& step : steps)
  {
    std::string refusal = CheckStep(step);
    if (!refusal.empty())
      return refuse(std::move(refusal), WriteTarget::Of(step.path).refusal);
  }
  // What each file holds now: what the steps are made from, and what is put
  // back should a later step fail.
  std::vector<Done> found;
  for (const Step& step : steps)
  {
    Done look{&step, std::nullopt};
    if (!TakeBytes(step.path, look.bytes))
      return refuse(CannotWriteBecause(step.path, "It could not be read first, to be put back "
                                                  "should the change fail"));
    if (step.expects && look.bytes != step.read)
    {
      notOwn.insert(step.path);
      return refuse(ChangedSince(step.path));
    }
    found.push_back(std::move(look));
  }
  if (steps.size() > 1)
    PauseAfter(0);
  // A change of several files is noted before its first step, so that a
  // process killed part of the way leaves what makes it whole at the next
  // start; without the note no step is made.
  std::unique_ptr<ChangeNote> note;
  if (m_Noted && steps.size() > 1)
  {
    note = std::make_unique<ChangeNote>(Noted(found));
    if (!note->Error().empty())
      return refuse(note->Error() + "; no file of the change was written.");
  }
  // What the steps report on the way (a backup folder that cannot be
  // listed) goes to the log and asks nothing: no box may end the program
  // before the way back has run.
  const CaughtReports onTheWay;
  std::vector<const Done*> done;
  for (const Done& step : found)
  {
    const std::string failed = Make(*step.step, step, result);
    if (result.outcome == Replacement::Outcome::Refused)
      notOwn.insert(step.step->path);
    if (failed.empty())
    {
      done.push_back(&step);
      if (steps.size() > 1)
        PauseAfter(done.size());
      continue;
    }
    // The way back, newest first, before anyone hears of the failure.
    std::string notPutBack;
    for (auto it = done.rbegin(); it != done.rend(); ++it)
    {
      const std::string why = PutBack(**it);
      if (!why.empty())
        notPutBack += " " + why;
    }
    if (note)
      note->Finish();
    result.reason = failed;
    if (!done.empty())
      result.reason +=
        notPutBack.empty() ? " Every file changed before it was put back as it was." : notPutBack;
    return result;
  }
  if (note)
    note->Finish();
  result.made = true;
  return result;
}

ChangeRecord FileChange::Noted(const std::vector<Done>& found) const
{
  ChangeRecord record;
  record.what = m_What;
  for (const Done& look : found)
  {
    const Step& step = *look.step;
    NotedStep noted;
    noted.kind = step.kind == Kind::Move     ? NotedStep::Kind::Move
                 : step.kind == Kind::Remove ? NotedStep::Kind::Remove
                                             : NotedStep::Kind::Write;
    noted.path = AbsolutePath(step.path);
    if (step.kind == Kind::Move)
      noted.to = AbsolutePath(step.text);
    noted.before = look.bytes;
    if (step.kind == Kind::Write)
      noted.after = step.text;
    record.steps.push_back(std::move(noted));
  }
  return record;
}

void FileChange::PauseAfter(std::size_t step)
{
  std::string file;
  if (step == 0)
  {
    const char* const named = std::getenv("EMBERHOLLOW_PAUSE_AFTER_CHECK");
    file = named ? named : "";
  }
  else if (const char* const named = std::getenv("EMBERHOLLOW_PAUSE_AFTER_STEP"))
  {
    // "<n>:<file>"
    const std::string text = named;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && text.substr(0, colon) == std::to_string(step))
      file = text.substr(colon + 1);
  }
  if (file.empty())
    return;
  std::ofstream(file + ".paused") << (step == 0 ? "checked\n"
                                                : "step " + std::to_string(step) + "\n");
  std::error_code error;
  while (!fs::exists(file, error))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::string NotMadeText(const std::string& notDone, const FileChange::Result& result,
                        const std::string& follows)
{
  const std::string logged = notDone + result.reason + follows;
  CaughtReports::Said(logged, CaughtReports::SaidOf(result.reason + follows));
  return logged;
}

std::string CopyWhole(const std::string& source, const std::string& target, const std::string& what)
{
  std::string bytes;
  ReadFailure failure;
  if (!ReadFileBytes(source, bytes, &failure))
    return " (" + failure.Reason() + ")";
  FileChange change(what);
  change.Write(target, bytes, Backup::None);
  const FileChange::Result result = change.Apply();
  return result ? std::string() : ": " + result.reason;
}
}
