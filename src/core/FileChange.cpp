#include "core/FileChange.h"

#include "core/CaughtReports.h"
#include "core/FileProtection.h"
#include "core/FileSteps.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/HookInstallation.h"
#include "core/JournalNote.h"
#include "core/OpenFile.h"
#include "core/ReadFailure.h"
#include "core/Replacement.h"
#include "core/TextFile.h"
#include "core/UnfinishedChanges.h"
#include "core/WriteTarget.h"
#include "core/WriteThrough.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Util
{
namespace
{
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

namespace
{
// While it lives, the replacements made are another process's change (its
// unfinished change, settled): the installed hooks are told that none of
// their files is the program's own, so that what shows those files (the
// editor) reads them again.
class OthersWithin final : public ReplacementHooks
{
public:
  OthersWithin() : m_Hooks(HookInstallation<ReplacementHooks>::Latest()) {}
  OthersWithin(const OthersWithin&) = delete;
  OthersWithin& operator=(const OthersWithin&) = delete;

  void BeforeReplacing(const std::string& path) override
  {
    if (m_Hooks)
      m_Hooks->BeforeReplacing(path);
  }
  void AfterReplacing(const std::string& path, bool) override
  {
    if (m_Hooks)
      m_Hooks->AfterReplacing(path, false);
  }

private:
  ReplacementHooks* m_Hooks;
  // Last, so that it ends first.
  HookInstallation<ReplacementHooks> m_Installation{*this};
};

// A file of several names that another process writes through itself now
// is waited for (no longer than such a write waits for another) before the
// notes of the change's files are settled: one killed meanwhile leaves a
// note that is settled then, before this change reads the file.
void AwaitWritesThrough(const std::vector<std::string>& paths)
{
  for (const std::string& path : paths)
  {
    if (!HasOtherNames(path))
      continue;
    const int descriptor = ::open(NormalizePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const OpenFile closer(descriptor);
    if (descriptor >= 0)
      LockForRewrite(descriptor, kRewriteLockWaitMilliseconds);
  }
}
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
  FileStep made;
  made.path = step.path;
  if (step.kind == Kind::Move)
  {
    made.kind = FileStep::Kind::Move;
    made.to = step.text;
  }
  else if (step.kind == Kind::Remove)
    made.kind = FileStep::Kind::Remove;
  return CheckFileStep(made);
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
  // person asked for this change, after what became of the change itself.
  if (CaughtReports* caught = CaughtReports::OnThisThread())
    for (const std::string& text : result.said)
      caught->KeepBeside(text);
  return result;
}

bool FileChange::Plan(const std::vector<Step>& steps, std::vector<FileStep>& plan, Result& result,
                      std::set<std::string>& notOwn) const
{
  for (const Step& step : steps)
  {
    FileStep made;
    made.path = step.path;
    made.backup = step.backup;
    // A link at the file's place is noted with where it leads: the step
    // reaches the file through that very link alone.
    const WriteTarget target = WriteTarget::Of(step.path);
    if (!target.link.empty())
    {
      made.link = target.link;
      made.leads = target.file;
    }
    switch (step.kind)
    {
    case Kind::Write: {
      made.after = step.text;
      // A file of several names is written through itself, so that every
      // name leads to the new text: the file a link leads to, told by its
      // device and inode.
      struct stat status
      {
      };
      if (target.exists && target.otherNames && ::stat(target.file.c_str(), &status) == 0)
      {
        made.kind = FileStep::Kind::Through;
        made.device = status.st_dev;
        made.inode = status.st_ino;
      }
      break;
    }
    case Kind::Move:
      made.kind = FileStep::Kind::Move;
      made.to = step.text;
      break;
    case Kind::Remove: made.kind = FileStep::Kind::Remove; break;
    case Kind::Refuse: break;
    }
    std::string why;
    if (!BytesOfFile(step.path, made.before, &why))
    {
      result.reason = CannotWriteText(step.path, "It could not be read first, to be put back "
                                                 "should the change fail (" +
                                                   why + ")");
      return false;
    }
    if (step.expects && made.before != step.read)
    {
      notOwn.insert(step.path);
      result.reason = ChangedSinceText(step.path);
      return false;
    }
    plan.push_back(std::move(made));
  }
  return true;
}

namespace
{
// The note of the planned change.
JournalRecord Noted(const std::string& what, const std::vector<FileStep>& plan)
{
  JournalRecord record;
  record.what = what;
  for (const JournalStep& step : plan)
  {
    JournalStep noted = step;
    noted.path = AbsolutePath(step.path);
    if (!step.to.empty())
      noted.to = AbsolutePath(step.to);
    record.steps.push_back(std::move(noted));
  }
  return record;
}

// What each file of the change holds now: "<file> (<what it holds>)".
std::string FilesNow(const std::vector<FileStep>& plan)
{
  std::string text;
  for (const FileStep& step : plan)
    text +=
      (text.empty() ? "" : ", ") + NormalizePath(step.path) + " (" + StepStandsNow(step) + ")";
  return text;
}
}

namespace
{
// The path as the system resolves it, every link followed; empty where
// nothing stands.
std::string RealPath(const std::string& path)
{
  std::error_code error;
  const fs::path real = fs::canonical(NormalizePath(path), error);
  return error ? std::string() : real.string();
}

// A change of files that could not be settled before this change, of
// files this change has written whole and nothing else, is settled by it,
// once their folders reach the disk.
void SettleLeftBy(const Settling& settled, const std::vector<FileStep>& plan)
{
  std::set<std::string> written;
  for (const FileStep& step : plan)
    if (step.kind == FileStep::Kind::Write || step.kind == FileStep::Kind::Through)
      written.insert(AbsolutePath(step.path));
  for (const Settling::Left& left : settled.left)
  {
    if (left.written.empty())
      continue;
    bool all = true;
    std::vector<std::string> folders;
    for (const std::string& file : left.written)
    {
      all = all && written.count(file) != 0;
      folders.push_back(fs::path(file).parent_path().string());
    }
    if (all && !SyncFolders(folders) && ::unlink(left.note.c_str()) == 0)
      EH_WARNING("The note " + left.note +
                 " of an unfinished change of data files is settled: each of its files is "
                 "written whole anew.");
  }
}
}

FileChange::Result FileChange::ApplyWithin(std::vector<Step>& steps,
                                           std::set<std::string>& notOwn) const
{
  Result result;
  Settling settled;
  const auto refuse = [&result](std::string reason, std::error_code error = {}) {
    result.refused = true;
    result.reason = std::move(reason);
    result.error = error;
    result.outcome = Replacement::Outcome::Refused;
    return result;
  };
  // A change of these files that a process left unfinished is made whole
  // first, so that it never undoes this one later.  Should that change a
  // file of this change, this change was made from what the file held
  // before: it is refused for that file, and the person is told both.
  {
    // Said in the log and with the result; no box may end the program
    // with a change of files half settled.  What it writes is no write of
    // this program's own.
    const CaughtReports settling;
    const OthersWithin others;
    AwaitWritesThrough(Paths());
    settled = SettleChangesOf(Paths());
    result.said = settled.said;
    for (const std::string& path : Paths())
      if (settled.changed.count(AbsolutePath(path)) != 0 ||
          settled.changed.count(RealPath(path)) != 0)
      {
        notOwn.insert(path);
        return refuse(ChangedSinceText(path));
      }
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
  std::vector<FileStep> plan;
  if (!Plan(steps, plan, result, notOwn))
    return refuse(result.reason);
  if (plan.size() > 1)
    PauseAfter(0);
  // A change of several files, or one that writes a file through itself,
  // is noted before its first step, so that a process killed part of the
  // way leaves what makes it whole at the next start; without the note no
  // step is made.
  bool noted = plan.size() > 1;
  for (const FileStep& step : plan)
    noted = noted || step.kind == FileStep::Kind::Through;
  std::unique_ptr<JournalNote> note;
  if (noted)
  {
    note = std::make_unique<JournalNote>(Noted(m_What, plan));
    if (note->Error())
      return refuse(note->Error().message() + "; no file of the change was written.",
                    note->Error());
  }
  // What the steps report on the way (a backup folder that cannot be
  // listed) goes to the log and asks nothing: no box may end the program
  // before the way back has run.
  const CaughtReports onTheWay;
  const StepsMade made = MakeSteps(plan, true, [&plan](std::size_t count) {
    if (plan.size() > 1)
      PauseAfter(count);
  });
  result.backups = made.backups;
  notOwn.insert(made.notOwn.begin(), made.notOwn.end());
  std::vector<std::string> folders = made.folders;
  folders.insert(folders.end(), made.wayBack.folders.begin(), made.wayBack.folders.end());
  if (made.made == plan.size())
  {
    if (note)
      note->Finish(folders);
    result.made = true;
    SettleLeftBy(settled, plan);
    return result;
  }
  result.reason = made.reason;
  result.error = made.error;
  result.outcome = made.outcome;
  if (made.made > 0 || !made.wayBack.failed.empty())
    result.reason += made.wayBack.Text();
  if (made.wayBack.Whole())
  {
    if (note)
      note->Finish(folders);
    return result;
  }
  // A way back that could not put every file back leaves the note: the
  // next start makes the change whole from it.
  if (note)
  {
    result.reason += " The note " + note->Path() +
                     " of the change stays, and the next start makes the change whole. Its "
                     "files now: " +
                     FilesNow(plan) + ".";
    note->Leave();
  }
  return result;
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
  // Written beside and renamed into place, so that whoever waits for the
  // file to appear reads it whole.
  std::ofstream(file + ".paused.tmp")
    << (step == 0 ? "checked\n" : "step " + std::to_string(step) + "\n");
  std::error_code error;
  fs::rename(file + ".paused.tmp", file + ".paused", error);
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

void SayWrittenOverNewer(const std::string& path, const FileChange::Result& result)
{
  const std::string text =
    "The save wrote over newer text of the file " + NormalizePath(path) +
    ", which another program or game saved there after the editor read it (\"Keep Changes\" "
    "kept the editor's changes)" +
    (result.backups.empty() ? std::string(".")
                            : "; the backup " + result.backups.front() + " keeps that text.");
  EH_WARNING(text);
  if (CaughtReports* caught = CaughtReports::OnThisThread())
    caught->Keep(text);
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
