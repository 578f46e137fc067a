/*
 * Brings up the window and the graphics engine, captures the log's output, settles how reports are
 * answered and runs the file watcher by hand. The window, the engine and the log are reached
 * through their single instances, so what one test starts is still there for the next in the same
 * process. The two report classes change process-wide state when made and reset it when they end.
 * The waits on the watcher share UpdateUntil, which alternates updates and checks on the calling
 * thread.
 */
#include "support/EngineHelpers.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReportDialog.h"
#include "engine/FileWatcher.h"
#include "graphics/GraphicsEngine.h"
#include "input/Window.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace TestSupport
{
Graphics::GraphicsEngine& StartGraphicsEngine(const std::string& dataFolder)
{
  ::Window& window = ::Window::Get();
  if (!window.IsInitialized())
    window.Initialize();
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  // An engine that is already initialised keeps its data folder; `dataFolder` counts only in the
  // call that initialises it.
  if (!engine.IsInitialized())
  {
    if (!dataFolder.empty())
      Util::File::SetDataDirectory(dataFolder);
    engine.SetFullscreenFlag(false);
    engine.Initialize();
  }
  return engine;
}

std::string CaptureLog(const std::function<void()>& action)
{
  GameLog::Get().Open("");
  // Begun after the log is opened, so that only the action's output is returned. gtest holds one
  // capture of standard output at a time, so the action must not begin its own.
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

namespace
{
Core::ReportAnswer KeepReporting(const std::string&, const std::string&, Core::ReportAnswer)
{
  return Core::ReportAnswer::Other;
}
}

ReportSitesKeptOpen::ReportSitesKeptOpen()
{
  Core::SetReportDialog(&KeepReporting);
}

ReportSitesKeptOpen::~ReportSitesKeptOpen()
{
  // Leaves no dialog set, whatever was set before, so these objects are not to be nested.
  Core::SetReportDialog(nullptr);
}

ScopedReportAnswer::ScopedReportAnswer(const char* answer)
{
  if (const char* before = std::getenv("EMBERHOLLOW_REPORT_ANSWER"))
  {
    // The value is copied, as setenv may invalidate the pointer getenv gave; the flag tells an
    // empty value from an unset one.
    m_HadValue = true;
    m_Before = before;
  }
  setenv("EMBERHOLLOW_REPORT_ANSWER", answer, 1);
}

ScopedReportAnswer::~ScopedReportAnswer()
{
  if (m_HadValue)
    setenv("EMBERHOLLOW_REPORT_ANSWER", m_Before.c_str(), 1);
  else
    unsetenv("EMBERHOLLOW_REPORT_ANSWER");
}

size_t Occurrences(const std::string& text, const std::string& part)
{
  size_t count = 0;
  // Matches do not overlap: "aa" is counted twice in "aaaa". An empty part counts 0, since find
  // would match it without end.
  for (size_t at = text.find(part); !part.empty() && at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++count;
  return count;
}

namespace
{
// Updates the watcher until `done` holds or the limit has passed.
bool UpdateUntil(FileWatcher& watcher, const std::function<bool()>& done,
                 std::chrono::milliseconds limit)
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end)
  {
    watcher.Update(0.0f);
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more look after the limit, so that a thread held up past it, or a limit of zero, still
  // gets an update and a check.
  watcher.Update(0.0f);
  return done();
}

std::string Seconds(std::chrono::milliseconds limit)
{
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
}
}

::testing::AssertionResult UpdateWatcherUntil(const std::function<bool()>& done,
                                              std::chrono::milliseconds limit)
{
  if (UpdateUntil(FileWatcher::Get(), done, limit))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "still not so after " << Seconds(limit) << " of the file watcher's updates";
}

::testing::AssertionResult UpdateWatcherUntilCaughtUp(FileWatcher& watcher)
{
  static unsigned serial = 0;
  const std::string path =
    (std::filesystem::temp_directory_path() /
     ("eh-watcher-caught-up-" + std::to_string(::getpid()) + "-" + std::to_string(++serial)))
      .string();
  // Written before it is watched, so that the second write changes its size from 0 to 7 bytes.
  WriteFile(path, "");
  bool seen = false;
  watcher.AddFile(
    path, false, [&seen](const std::string&) { seen = true; }, &seen);
  // A new size: a change however coarse the clock of the file system.
  WriteFile(path, "changed");
  const bool caughtUp = UpdateUntil(
    watcher, [&seen] { return seen; }, OutcomeDeadline());
  // The callback writes to the local `seen`, whose address is also the watch's owner, so the watch
  // must go before this function returns, seen or not.
  watcher.RemoveOwner(&seen);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (caughtUp)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the file watcher did not call back a change of a file of its own within "
         << Seconds(OutcomeDeadline()) << ": it may not have seen the changes before it either";
}

::testing::AssertionResult UpdateWatcherUntilCaughtUp()
{
  return UpdateWatcherUntilCaughtUp(FileWatcher::Get());
}
}
