// An address space too small for the threads the game would start (a limit
// of a shared machine, "ulimit -v 1500000"): the game's own threads that
// the system refuses leave their work to the threads that did start, and
// what the game cannot go on without (a thread of a library it uses, or
// memory) ends it with one FATAL report naming it, and a failure status:
// never an uncaught exception and a crash dump.
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;
}

TEST(ThreadLimit, AnAddressSpaceThatStopsThreadsRunsOrEndsWithOneFatalReportAndNoDump)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  TestSupport::ProgramFolder folder("thread-limit");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
  TestSupport::ProgramOptions options;
  // As for a user without a display: a FATAL report ends the game.
  options.reportAnswer = "";
  // 1.5 GB of address space, as "ulimit -v 1500000" leaves; the guard
  // ends the game if it does not end.
  options.environment =
    "EH_WAY_OUT=quit " + TestSupport::GuardCommand() + " prlimit --as=1536000000";
  const TestSupport::ProgramRun run = folder.Run(options);

  const fs::path dumps = folder.AppData() / "MiniDumps";
  EXPECT_TRUE(!fs::exists(dumps) || fs::is_empty(dumps)) << run.output;
  EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
  if (run.status == 0)
  {
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
    return;
  }
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(TestSupport::Occurrences(run.output, "[FATAL]"), 1u) << run.output;
  // Which comes first depends on how many of the threads started: the text
  // library's thread, the memory for more, or the memory the graphics
  // driver's shader compiler wants for its code.
  const std::size_t fatal = run.output.find("[FATAL]");
  ASSERT_NE(fatal, std::string::npos) << run.output;
  const std::string report = run.output.substr(fatal, run.output.find('\n', fatal) - fatal);
  EXPECT_TRUE(report.find("creating thread") != std::string::npos ||
              report.find("Out of memory") != std::string::npos ||
              report.find("The graphics driver cannot go on (LLVM: ") != std::string::npos)
    << report;
}

// An account allowed few processes ("nobody" with "ulimit -u 6" or "10"):
// the graphics driver makes its context without the threads it draws with,
// and its first drawing waited for them for ever, deaf to every stop
// signal.  The game runs, or ends with one FATAL report naming what could
// not start (the driver, whose first drawing is timed, or the text
// library) and a failure status: never a hang.  The limit binds only an
// account other than root, so the game runs as "nobody", which only root
// can do.
TEST(ThreadLimit, AnAccountAllowedFewProcessesRunsOrEndsWithOneFatalReport)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer starts threads of its own";
#endif
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "only root can run the game as another account (with setpriv)";
  for (const int limit : {6, 10})
  {
    TestSupport::ProgramFolder folder("process-limit-" + std::to_string(limit));
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
    fs::create_directories(folder.AppData());
    // The account that runs the game writes its folders.
    ASSERT_EQ(std::system(("chown -R nobody: '" + folder.Root().string() + "'").c_str()), 0);
    TestSupport::ProgramOptions options;
    // As for a user without a display: a FATAL report ends the game.
    options.reportAnswer = "";
    // The guard ends the game if it hangs.
    options.environment = "EH_WAY_OUT=quit " + TestSupport::GuardCommand() +
                          " prlimit --nproc=" + std::to_string(limit) +
                          " setpriv --reuid=nobody --regid=nogroup --clear-groups";
    const TestSupport::ProgramRun run = folder.Run(options);

    EXPECT_FALSE(TestSupport::EndedByGuard(run.status)) << "the game hung under " << limit;
    const fs::path dumps = folder.AppData() / "MiniDumps";
    EXPECT_TRUE(!fs::exists(dumps) || fs::is_empty(dumps)) << run.output;
    EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
    if (run.status == 0)
    {
      EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
      continue;
    }
    EXPECT_EQ(run.status, 1) << limit << "\n" << run.output;
    EXPECT_EQ(TestSupport::Occurrences(run.output, "[FATAL]"), 1u) << limit << "\n" << run.output;
  }
}
