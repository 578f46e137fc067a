// Another program that holds a lock on the log and on the play-test
// statistics for the whole run (a tool that keeps the files open and
// locked) made every entry wait half a second for the lock: the logging
// stalled the frames, and nothing said why.  In a whole run of the sample
// (started, played with twenty script errors, each an entry of the log,
// and quit), each file costs one wait and one line that names it; every
// entry and the statistics' block are still written.
#include "core/Files.h"
#include "support/EngineHelpers.h"
#include "support/FileStatus.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(HeldLocks, AnotherProgramsLockOnTheLogAndTheStatisticsCostsOneWaitAndOneLineEach)
{
  TestSupport::ProgramFolder folder("held-locks");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "HeldLockDrive.lua");
  folder.WriteWindowedSettings();
  const std::string log = (folder.AppData() / "GameLog.log").string();
  const std::string statistics = (folder.AppData() / "Playtest.csv").string();
  const TestSupport::HeldFileLock logLock(log);
  const TestSupport::HeldFileLock statisticsLock(statistics);

  TestSupport::ProgramOptions options;
  options.environment = TestSupport::GuardCommand();
  const TestSupport::ProgramRun run = folder.Run(options);

  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  const std::string logText = TestSupport::ReadFile(log);
  for (const std::string& path : {log, statistics})
  {
    SCOPED_TRACE(path);
    const std::string line = "[WARNING] " + Util::HeldLockText(path);
    EXPECT_EQ(TestSupport::Occurrences(run.output, line), 1u) << run.output;
    EXPECT_EQ(TestSupport::Occurrences(logText, line), 1u) << logText;
  }
  for (int frame = 10; frame < 30; ++frame)
    EXPECT_EQ(TestSupport::Occurrences(logText, "log entry " + std::to_string(frame) + "\n"), 1u)
      << frame << "\n"
      << logText;
  EXPECT_EQ(TestSupport::Occurrences(TestSupport::ReadFile(statistics), "Playtest Time:"), 1u);
}
