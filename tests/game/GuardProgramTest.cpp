// The guard of a whole-program run: a game held where no frame ends (a
// frame blocked in the open of a named pipe that nobody writes) is ended by
// its guard, and the test fails with what the game said of where it was:
// its last lines and every thread's stack, so that a game that hangs is
// told from a slow machine.
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The frames written after the first line that starts with `heading`, up to
// the first line that is no frame.
std::string FramesAfter(const std::string& text, const std::string& heading)
{
  std::size_t at = text.find("\n" + heading);
  if (at == std::string::npos)
    return "";
  at = text.find('\n', at + 1);
  std::string frames;
  while (at != std::string::npos && text.compare(at + 1, 1, "#") == 0)
  {
    const std::size_t end = text.find('\n', at + 1);
    frames += text.substr(at + 1, end - at);
    at = end;
  }
  return frames;
}
}

TEST(Guard, AGameItEndsLeavesItsLastLinesAndEveryThreadsStack)
{
  TestSupport::ProgramFolder folder("guard");
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "HangingPlay.lua");
  folder.WriteWindowedSettings();
  const fs::path pipe = folder.Root() / "never-written";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  TestSupport::ProgramOptions options;
  // The guard's time runs out as soon as the frame hangs.
  options.environment = "EH_HANG_IN=play EH_HANG_PIPE='" + pipe.string() +
                        "' EH_GUARD_RUNS_OUT=1 " + TestSupport::GuardCommand();

  ::testing::TestPartResultArray failures;
  TestSupport::ProgramRun run;
  {
    const ::testing::ScopedFakeTestPartResultReporter intercepted(
      ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    run = folder.Run(options);
  }
  EXPECT_TRUE(TestSupport::EndedByGuard(run.status)) << run.status << "\n" << run.output;
  ASSERT_EQ(failures.size(), 1) << run.output;
  const std::string report = failures.GetTestPartResult(0).message();

  // Its last lines: where the game was, and the dump its crash handler wrote.
  EXPECT_NE(report.find("the frame hangs\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Fatal signal SIGABRT: crash dump written to "), std::string::npos)
    << report;
  const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
  EXPECT_EQ(TestSupport::LastLine(log).rfind("[FATAL] The game crashed: signal SIGABRT (", 0), 0u)
    << log;

  // The main thread's stack, wherever it stands in the dump, shows it held
  // in the open of the pipe that the frame's script called.
  std::smatch process;
  ASSERT_TRUE(std::regex_search(report, process, std::regex(R"(\nProcess: (\d+)\n)"))) << report;
  const std::string mainThread = process[1].str();
  std::string mainFrames = FramesAfter(report, "Thread " + mainThread + " ");
  if (mainFrames.empty())
    mainFrames = FramesAfter(report, "Backtrace:");
  EXPECT_NE(mainFrames.find("open"), std::string::npos) << report;
  EXPECT_NE(mainFrames.find("emberhollow"), std::string::npos) << report;

  // Every other thread with its stack, or named as one that blocks the
  // signal that asks for it.
  const std::size_t others = report.find("\nOther threads:\n");
  ASSERT_NE(others, std::string::npos) << report;
  const std::string threads = report.substr(others);
  const std::regex thread(R"(\nThread (\d+) "[^"\n]*":\n([^\n]*))");
  std::size_t withStack = 0;
  std::size_t count = 0;
  for (std::sregex_iterator it(threads.begin(), threads.end(), thread), end; it != end; ++it)
  {
    ++count;
    const std::string first = (*it)[2].str();
    if (first.rfind("#0 ", 0) == 0)
      ++withStack;
    else
      EXPECT_EQ(first, "(its stack is not known: the thread blocks signals)") << report;
  }
  EXPECT_GE(count, 1u) << report;
  EXPECT_GE(withStack, 1u) << report;
}
