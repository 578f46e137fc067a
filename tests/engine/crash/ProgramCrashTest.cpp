// The whole program: a running engine killed by SIGSEGV leaves its dump and
// the line naming it at the end of its log, and a named pipe where the
// crash writes holds nothing.
#include "CrashTestSupport.h"

#include "support/Fork.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace CrashTests;
namespace fs = std::filesystem;

// The file the program writes once its first frame is over (the start-up
// times, EMBERHOLLOW_STARTUP_TIMES).
fs::path FirstFrameFile(const fs::path& folder)
{
  return folder / "first-frame.txt";
}

// Starts the program in `folder` with the user data folder inside it.
pid_t StartProgram(const fs::path& folder)
{
  return TestSupport::StartProgram({EMBERHOLLOW_BINARY,
                                    {std::string("--datadir=") + EMBERHOLLOW_SOURCE_DIR + "/Data/"},
                                    TestSupport::GameEnvironment(folder, FirstFrameFile(folder)),
                                    folder.string()});
}

// The program started in `folder`, playing: its first frame is over, so its
// crash handler is in place and names the log (both come before the first
// frame); -1 (the test has failed) when it ended by itself or its first
// frame never ended.
pid_t StartPlaying(const fs::path& folder, const fs::path& appData)
{
  const pid_t program = StartProgram(folder);
  EXPECT_GT(program, 0);
  if (program <= 0)
    return -1;
  const auto deadline =
    std::chrono::steady_clock::now() + std::chrono::seconds(TestSupport::GuardSeconds());
  int status = 0;
  while (!fs::exists(FirstFrameFile(folder)))
  {
    if (waitpid(program, &status, WNOHANG) == program)
    {
      ADD_FAILURE() << "the program ended by itself";
      return -1;
    }
    if (std::chrono::steady_clock::now() > deadline)
    {
      TestSupport::EndHeldProgram(program,
                                  [&] { return waitpid(program, &status, WNOHANG) == program; });
      ADD_FAILURE() << "the first frame never ended. "
                    << TestSupport::GuardReport("", (appData / "MiniDumps").string());
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return program;
}

// The program's status once it has ended; its guard ends it if it does not.
int AwaitEnd(pid_t program, const fs::path& appData)
{
  int status = 0;
  const auto deadline =
    std::chrono::steady_clock::now() + std::chrono::seconds(TestSupport::GuardSeconds());
  while (waitpid(program, &status, WNOHANG) != program)
  {
    if (std::chrono::steady_clock::now() > deadline)
    {
      TestSupport::EndHeldProgram(program,
                                  [&] { return waitpid(program, &status, WNOHANG) == program; });
      ADD_FAILURE() << TestSupport::GuardReport("", (appData / "MiniDumps").string());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status;
}

bool IsNamedPipe(const fs::path& path)
{
  struct stat status
  {
  };
  return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

TEST(ProgramCrash, KillSegvOfRunningEngineLeavesDumpAndEndsBySegv)
{
  const TestSupport::ScopedDataHome home("eh-crash");
  const fs::path appData = fs::path(home.Path()) / "share" / "Halvick" / "VornGame";
  const pid_t program = StartPlaying(home.Path(), appData);
  ASSERT_GT(program, 0);
  const std::time_t before = std::time(nullptr);
  kill(program, SIGSEGV);
  const int status = AwaitEnd(program, appData);
  const std::time_t after = std::time(nullptr);

  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::vector<std::string> dumps = FileNames(appData / "MiniDumps");
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_TRUE(
    std::regex_match(dumps[0], std::regex(R"(MiniDump--\d{4}-\d\d-\d\d--\d\d-\d\d-\d\d\.dmp)")));
  bool stampMatches = false;
  for (std::time_t t = before; t <= after + 1; ++t)
    stampMatches = stampMatches || dumps[0] == "MiniDump" + ReferenceTimestamp(t) + ".dmp";
  EXPECT_TRUE(stampMatches) << dumps[0];
  const std::string text = ReadFile(appData / "MiniDumps" / dumps[0]);
  EXPECT_NE(text.find("Signal: 11 (SIGSEGV"), std::string::npos);
  EXPECT_NE(text.find("emberhollow"), std::string::npos);

  // The log ends with the crash's line naming the signal and the dump.
  const std::string log = ReadFile(appData / "GameLog.log");
  const std::string line = "[FATAL] The game crashed: signal SIGSEGV (invalid memory access); "
                           "crash dump written to " +
                           (appData / "MiniDumps" / dumps[0]).string() + "\n";
  ASSERT_GE(log.size(), line.size()) << log;
  EXPECT_EQ(log.substr(log.size() - line.size()), line) << log;
}

// A named pipe that nothing reads where a crash writes: at the name the
// coming dump takes (at every name of the next half minute), or in the
// place of the log (replaced while the game runs).  The handler waited at
// it for ever, and the game never ended.  It writes only into regular
// files: the game still ends by its signal, the pipes are left as they
// were, and the dump or the log line that could be written says what
// could not.
TEST(ProgramCrash, ANamedPipeInPlaceOfTheDumpOrTheLogHoldsNoCrash)
{
  constexpr std::time_t kSeconds = 30;
  for (const bool logIsPipe : {false, true})
  {
    SCOPED_TRACE(logIsPipe ? "the log" : "the dump");
    const TestSupport::ScopedDataHome home("eh-crash");
    const fs::path appData = fs::path(home.Path()) / "share" / "Halvick" / "VornGame";
    const pid_t program = StartPlaying(home.Path(), appData);
    ASSERT_GT(program, 0);
    std::vector<fs::path> pipes;
    if (logIsPipe)
    {
      fs::remove(appData / "GameLog.log");
      pipes.push_back(appData / "GameLog.log");
    }
    else
    {
      fs::create_directories(appData / "MiniDumps");
      const std::time_t now = std::time(nullptr);
      for (std::time_t t = now - 1; t <= now + kSeconds; ++t)
        pipes.push_back(appData / "MiniDumps" / ("MiniDump" + ReferenceTimestamp(t) + ".dmp"));
    }
    for (const fs::path& pipe : pipes)
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0) << pipe;
    kill(program, SIGSEGV);
    const int status = AwaitEnd(program, appData);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    for (const fs::path& pipe : pipes)
      EXPECT_TRUE(IsNamedPipe(pipe)) << pipe;
    if (logIsPipe)
    {
      const std::vector<std::string> dumps = FileNames(appData / "MiniDumps");
      ASSERT_EQ(dumps.size(), 1u);
      EXPECT_NE(ReadFile(appData / "MiniDumps" / dumps[0]).find("Signal: 11 (SIGSEGV"),
                std::string::npos);
    }
    else
    {
      const std::string last = TestSupport::LastLine(ReadFile(appData / "GameLog.log"));
      const std::string line = "[FATAL] The game crashed: signal SIGSEGV (invalid memory access); "
                               "the crash dump could not be written to " +
                               (appData / "MiniDumps").string() + "/MiniDump--";
      EXPECT_EQ(last.rfind(line, 0), 0u) << last;
    }
  }
}
}
