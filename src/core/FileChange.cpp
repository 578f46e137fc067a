#include "core/FileChange.h"

#include "core/CaughtReports.h"
#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/ReadFailure.h"
#include "core/Replacement.h"
#include "core/TextFile.h"
#include "core/WriteTarget.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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
  return "Could not move the file " + NormalizePath(from) + " to " + NormalizePath(to) + ": " +
         why + "; it was left as it was before.";
}

std::string CannotRemove(const std::string& path, const std::string& why)
{
  return "Could not remove the file " + NormalizePath(path) + ": " + why +
         "; it was left as it was before.";
}

std::string CannotWriteBecause(const std::string& path, const std::string& why)
{
  return "Could not write the file " + NormalizePath(path) + ": " + why +
         "; it was left as it was before.";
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
  std::error_code error;
  if (!fs::exists(path, error))
    return !error;
  std::string read;
  if (!ReadFileBytes(path, read))
    return false;
  bytes.emplace(std::move(read));
  return true;
}
}

void FileChange::Write(const std::string& path, const std::string& text)
{
  m_Steps.push_back({Kind::Write, path, text});
}

void FileChange::Move(const std::string& from, const std::string& to)
{
  m_Steps.push_back({Kind::Move, from, to});
}

void FileChange::Remove(const std::string& path)
{
  m_Steps.push_back({Kind::Remove, path, std::string()});
}

void FileChange::Refuse(const std::string& path, const std::string& reason)
{
  m_Steps.push_back({Kind::Refuse, path, reason});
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

std::string FileChange::Make(const Step& step, Done& done)
{
  std::error_code error;
  switch (step.kind)
  {
  case Kind::Write: {
    if (!TakeBytes(step.path, done.bytes))
      return CannotWriteBecause(step.path, "it could not be read first, to be put back should the "
                                           "change fail");
    const Replacement written =
      ReplaceDataFile(step.path, step.text, Backup::Take, Reports::ToCaller);
    return written ? std::string() : written.reason;
  }
  case Kind::Move:
    if (BackupFile(step.path, &error).empty())
      return CannotBackUp(step.path, error);
    CreateDirectories(step.text);
    if (!MoveFile(step.path, step.text, &error))
      return CannotMove(step.path, step.text, error.message());
    return std::string();
  case Kind::Remove: {
    if (!TakeBytes(step.path, done.bytes))
      return CannotWriteBecause(step.path, "it could not be read first, to be put back should the "
                                           "change fail");
    if (!done.bytes)
      return std::string();
    if (BackupFile(step.path, &error).empty())
      return CannotBackUp(step.path, error);
    if (!fs::remove(NormalizePath(step.path), error) && error)
      return CannotRemove(step.path, error.message());
    return std::string();
  }
  case Kind::Refuse: return step.text;
  }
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
  Result result;
  result.reason = Check();
  if (!result.reason.empty())
  {
    result.refused = true;
    return result;
  }
  if (m_Steps.size() > 1)
    PauseAfterCheck();
  // What the steps report on the way (a backup folder that cannot be
  // listed) goes to the log and asks nothing: no box may end the program
  // before the way back has run.
  const CaughtReports onTheWay;
  std::vector<Done> done;
  for (const Step& step : m_Steps)
  {
    Done made{&step, std::nullopt};
    const std::string failed = Make(step, made);
    if (failed.empty())
    {
      done.push_back(std::move(made));
      continue;
    }
    // The way back, newest first, before anyone hears of the failure.
    std::string notPutBack;
    for (auto it = done.rbegin(); it != done.rend(); ++it)
    {
      const std::string why = PutBack(*it);
      if (!why.empty())
        notPutBack += " " + why;
    }
    result.reason = failed;
    if (!done.empty())
      result.reason +=
        notPutBack.empty() ? " Every file changed before it was put back as it was." : notPutBack;
    return result;
  }
  result.made = true;
  return result;
}

void FileChange::PauseAfterCheck() const
{
  const char* const file = std::getenv("EMBERHOLLOW_PAUSE_AFTER_CHECK");
  if (!file || !*file)
    return;
  std::ofstream(std::string(file) + ".paused") << "checked\n";
  std::error_code error;
  while (!fs::exists(file, error))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
}
