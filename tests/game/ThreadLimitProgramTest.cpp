// An address space too small for the threads the game would start (a limit
// of a shared machine, "ulimit -v 1500000"): the game's own threads that
// the system refuses leave their work to the threads that did start, and
// what the game cannot go on without (a thread of a library it uses, or
// memory) ends it with one FATAL report naming it, and a failure status:
// never an uncaught exception and a crash dump.
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/ScreenWindows.h"
#include "support/TerminalRun.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
namespace fs = std::filesystem;

// The game run as an account of no one's that only one test runs processes
// as, by its number: the limit of processes counts every process of the
// account on the machine, so two tests running as one account beside each
// other would find the limit taken by the other's game.  The account
// writes the folder.  Only root can run a program as another account.
std::string AsAccountOfItsOwn(const std::string& number, const fs::path& folder)
{
  const std::string owner = "chown -R " + number + ":" + number + " '" + folder.string() + "'";
  EXPECT_EQ(std::system(owner.c_str()), 0) << owner;
  return " setpriv --reuid=" + number + " --regid=" + number + " --clear-groups";
}

// The stack of the thread whose crash a dump records (its first backtrace).
std::string CrashedThread(const fs::path& dump)
{
  const std::string text = TestSupport::ReadFile(dump.string());
  const std::size_t start = text.find("Backtrace:");
  if (start == std::string::npos)
    return std::string();
  return text.substr(start, text.find("Other threads:", start) - start);
}

// The crashed thread of every dump in the folder, to tell where a failure
// that left one came from.
std::string DumpStacks(const fs::path& dumps)
{
  std::string stacks;
  std::error_code ignored;
  for (const fs::directory_entry& dump : fs::directory_iterator(dumps, ignored))
    stacks += dump.path().string() + ":\n" + CrashedThread(dump.path());
  return stacks;
}

// Waits until the game shows its FATAL box or ends; the box's window, or 0.
unsigned long FatalBoxOrEnd(TestSupport::TerminalRun& game, const std::string& display)
{
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (!game.Ended() && std::chrono::steady_clock::now() < deadline)
  {
    if (const unsigned long window = TestSupport::ShownWindow(display, "FATAL"))
      return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}
}

TEST(ThreadLimit, AnAddressSpaceThatStopsThreadsRunsOrEndsWithOneFatalReportAndNoDump)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  // 1.5 GB of address space, as "ulimit -v 1500000" leaves, which the game
  // plays in; 0.9 GB, where the text library's thread is refused.
  for (const char* limit : {"1536000000", "921600000"})
  {
    SCOPED_TRACE(limit);
    TestSupport::ProgramFolder folder("thread-limit");
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
    TestSupport::ProgramOptions options;
    // As for a user without a display: a FATAL report ends the game.
    options.reportAnswer = "";
    // The guard ends the game if it does not end.
    options.environment = "EH_WAY_OUT=quit " + TestSupport::GuardCommand() +
                          " prlimit --as=" + std::string(limit);
    const TestSupport::ProgramRun run = folder.Run(options);

    const fs::path dumps = folder.AppData() / "MiniDumps";
    EXPECT_TRUE(!fs::exists(dumps) || fs::is_empty(dumps)) << run.output << DumpStacks(dumps);
    EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
    if (run.status == 0)
    {
      EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(TestSupport::Occurrences(run.output, "[FATAL]"), 1u) << run.output;
    // Which comes first depends on how many of the threads started: the
    // text library's thread, the memory for more, the memory the graphics
    // driver's shader compiler wants for its code, or the memory the
    // shader translator wants.
    const std::size_t fatal = run.output.find("[FATAL]");
    ASSERT_NE(fatal, std::string::npos) << run.output;
    const std::string report = run.output.substr(fatal, run.output.find('\n', fatal) - fatal);
    EXPECT_TRUE(report.find("creating thread") != std::string::npos ||
                report.find("Out of memory") != std::string::npos ||
                report.find("The graphics driver cannot go on (LLVM: ") != std::string::npos ||
                report.find("The shader translator cannot go on") != std::string::npos)
      << report;
  }
}

// An account allowed few processes ("ulimit -u 6" or "10"):
// the graphics driver makes its context without the threads it draws with,
// and its first drawing waited for them for ever, deaf to every stop
// signal.  The game runs, or ends with one FATAL report naming what could
// not start (the driver, whose first drawing is timed, or the text
// library) and a failure status: never a hang.  The limit binds only an
// account other than root, so the game runs as another account, which only
// root can do.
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
    TestSupport::ProgramOptions options;
    // As for a user without a display: a FATAL report ends the game.
    options.reportAnswer = "";
    // The guard ends the game if it hangs.
    options.environment = "EH_WAY_OUT=quit " + TestSupport::GuardCommand() +
                          " prlimit --nproc=" + std::to_string(limit) +
                          AsAccountOfItsOwn("64101", folder.Root());
    const TestSupport::ProgramRun run = folder.Run(options);

    EXPECT_FALSE(TestSupport::EndedByGuard(run.status)) << "the game hung under " << limit;
    const fs::path dumps = folder.AppData() / "MiniDumps";
    EXPECT_TRUE(!fs::exists(dumps) || fs::is_empty(dumps)) << run.output << DumpStacks(dumps);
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

// On a real display with no answer set, the text library's FATAL (its
// thread refused under "ulimit -v 1500000", or "ulimit -u 12") asked
// through a box that made fonts of the same library from inside their own
// making: no box came, and the game waited on itself for minutes, deaf to
// SIGTERM.  Under 1.8 GB the box's own thread failed too and GLib aborted,
// or the box's fonts crashed.  At each limit the game runs, or ends with
// one FATAL naming what it could not get and a failure status, without a
// dump: the FATAL's box, where the display can still be reached, shows,
// and a stop signal (SIGTERM, Ctrl+C) closes it.  A library that uses
// memory it could not get without a check (fontconfig, SPIRV-Cross) may
// still crash on a thread of its own, never in the box.  The limit of
// processes binds only an account other than root, so that case runs the
// game as another account, which only root can do.
TEST(ThreadLimit, OnADisplayEachLimitRunsOrEndsWithOneFatalAndNoHang)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limits";
#endif
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  const bool canBeNobody = ::geteuid() == 0 && fs::exists("/usr/bin/setpriv");
  const struct
  {
    const char* limit;
    const char* prlimit;
    bool asNobody;
    const char* stop;
  } cases[] = {
    // Below a gigabyte the text library's thread is refused.
    {"0.9 GB of address space", "--as=921600000", false, "Ctrl+C"},
    {"1 GB of address space", "--as=1000000000", false, "SIGTERM"},
    // The game plays at these since its threads share a few arenas of
    // the C library.
    {"1.5 GB of address space", "--as=1536000000", false, "Ctrl+C"},
    {"1.8 GB of address space", "--as=1843200000", false, "SIGTERM"},
    {"2.2 GB of address space", "--as=2252800000", false, "SIGTERM"},
    {"12 processes", "--nproc=12", true, "SIGTERM"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.limit);
    if (c.asNobody && !canBeNobody)
      continue;
    TestSupport::ProgramFolder folder("display-limit");
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
    TestSupport::ProgramOptions options;
    // As for a person at the display: nobody set an answer.
    options.reportAnswer = "";
    options.environment =
      "EH_WAY_OUT=quit SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display() + " prlimit " + c.prlimit;
    if (c.asNobody)
    {
      fs::create_directories(folder.AppData());
      options.environment += AsAccountOfItsOwn("64102", folder.Root());
    }
    TestSupport::TerminalRun game(folder.TerminalCommand(options));
    ASSERT_TRUE(game.Started());
    const unsigned long window = game.WaitFor("[FATAL]", TestSupport::GuardSeconds())
                                   ? FatalBoxOrEnd(game, screen.Display())
                                   : 0;
    if (window != 0)
    {
      EXPECT_FALSE(TestSupport::DrawnWindowPicture(screen.Display(), window).IsEmpty());
      if (std::string(c.stop) == "Ctrl+C")
        game.PressInterrupt();
      else
        game.Signal(SIGTERM);
    }
    const TestSupport::ProgramRun run = game.WaitForEnd();

    EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
    EXPECT_LE(TestSupport::Occurrences(run.output, "[FATAL]"), 1u) << run.output;
    const fs::path dumps = folder.AppData() / "MiniDumps";
    if (run.status == 128 + SIGSEGV && fs::exists(dumps))
    {
      for (const fs::directory_entry& dump : fs::directory_iterator(dumps))
      {
        const std::string crashed = CrashedThread(dump.path());
        EXPECT_TRUE(crashed.find("libfontconfig") != std::string::npos ||
                    crashed.find("libspirv-cross") != std::string::npos)
          << crashed;
        EXPECT_EQ(crashed.find("MessageBox"), std::string::npos) << crashed;
      }
      continue;
    }
    EXPECT_TRUE(!fs::exists(dumps) || fs::is_empty(dumps)) << run.output << DumpStacks(dumps);
    if (run.status == 0)
      EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
    else
    {
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_EQ(TestSupport::Occurrences(run.output, "[FATAL]"), 1u) << run.output;
    }
  }
}
