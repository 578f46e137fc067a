// A small stack limit ("ulimit -s 64", which is also the stack size of
// every thread started without one of its own): a stack that overflows,
// on the main thread or on a thread a library started (the text library's
// font-configuration thread), ends the game with its crash dump and the
// log's last line naming it, never silently.
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;
}

TEST(StackLimit, AGameThatASmallStackLimitEndsLeavesItsDumpAndLogLine)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's own frames need more stack than the limit";
#endif
  TestSupport::ProgramFolder folder("stack-limit");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
  folder.WriteWindowedSettings();
  TestSupport::ProgramOptions options;
  // 64 KB, as "ulimit -s 64" leaves; the guard ends the game if it does
  // not end.
  options.environment = "EH_WAY_OUT=quit " + TestSupport::GuardCommand() + " prlimit --stack=65536";
  const TestSupport::ProgramRun run = folder.Run(options);

  // A game whose stacks suffice ends as it is asked to.
  if (run.status == 0)
    return;
  EXPECT_EQ(run.status, 128 + SIGSEGV) << run.output;
  const fs::path dumps = folder.AppData() / "MiniDumps";
  ASSERT_TRUE(fs::exists(dumps)) << run.output;
  std::size_t count = 0;
  fs::path dump;
  for (const fs::directory_entry& entry : fs::directory_iterator(dumps))
  {
    ++count;
    dump = entry.path();
  }
  ASSERT_EQ(count, 1u) << run.output;
  const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
  EXPECT_EQ(TestSupport::LastLine(log),
            "[FATAL] The game crashed: signal SIGSEGV (invalid memory access); "
            "crash dump written to " +
              dump.string())
    << log;
}
