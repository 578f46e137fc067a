// An error report answered Abort ends the game at once, whatever the thread
// that reported holds: here a room file rewritten at the start
// ("--RemoveFileErrors") holds the file watcher's lock, and the watcher's
// thread waits on it when the report is answered.  The process used to hang
// for ever, its exit waiting for the watcher's thread, which waited for the
// lock that the exiting thread held.
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;
}

TEST(ReportAbort, AnAbortWhileTheFileWatcherWaitsOnTheLockOfASaveEndsTheGameAtOnce)
{
  TestSupport::ProgramFolder folder("report-abort");
  folder.KeepAfterFailure();
  folder.CopySampleData();
  const std::string global = (folder.Data() / "LuaScripts" / "Globals" / "Global.lua").string();
  TestSupport::WriteFile(
    global,
    TestSupport::ReadFile(global) +
      TestSupport::ReadFile((fs::path(EMBERHOLLOW_TEST_DIR) / "WatcherWaitsGlobal.lua").string()));
  TestSupport::ProgramOptions options;
  options.reportAnswer = "abort";
  options.environment = TestSupport::GuardCommand();
  options.arguments = "--RemoveFileErrors";
  const TestSupport::ProgramRun run = folder.Run(options);

  EXPECT_EQ(run.status, EXIT_FAILURE) << run.output;
  EXPECT_NE(run.output.find("check the watcher waits true\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("check the game went on"), std::string::npos) << run.output;
  // The report is the log's last entry, whole: the log was closed, not cut.
  const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
  const std::string report =
    "[ERROR] SetInitialState: there is no game state named \"NoStateOfThisName\"\n";
  const std::size_t entry = log.find(report);
  ASSERT_NE(entry, std::string::npos) << log;
  EXPECT_EQ(log.find("\n[", entry), std::string::npos) << log;
  EXPECT_EQ(log.back(), '\n') << log;
  EXPECT_TRUE(fs::is_empty(folder.AppData() / "MiniDumps")) << run.output;
}
