// A closing terminal (SIGHUP) or Ctrl+\ (SIGQUIT) in play ends the game as
// SIGTERM does: through its normal shutdown, which appends the session's
// block to "Playtest.csv", writes the editor's layout "imgui.ini" and ends
// with status 0, and without a crash dump.
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Gives the programs this test starts the default action of a signal,
// whatever this process was started with ("nohup" ignores SIGHUP).
class DefaultSignal
{
public:
  explicit DefaultSignal(int signal) : m_Signal(signal)
  {
    m_Previous = std::signal(signal, SIG_DFL);
  }
  ~DefaultSignal() { std::signal(m_Signal, m_Previous); }
  DefaultSignal(const DefaultSignal&) = delete;
  DefaultSignal& operator=(const DefaultSignal&) = delete;

private:
  int m_Signal;
  void (*m_Previous)(int);
};

// The last line of the text.
std::string LastLine(const std::string& text)
{
  std::istringstream in(text);
  std::string line;
  std::string last;
  while (std::getline(in, line))
    if (!line.empty())
      last = line;
  return last;
}
}

TEST(StopSignals, HangUpAndQuitInPlayEndTheGameThroughItsShutdown)
{
  const std::pair<const char*, int> signals[] = {{"HUP", SIGHUP}, {"QUIT", SIGQUIT}};
  for (const auto& [name, number] : signals)
  {
    const DefaultSignal defaultAction(number);
    TestSupport::ProgramFolder folder(std::string("stop-") + name);
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              fs::path(EMBERHOLLOW_TEST_DIR) / "HangUpDrive.lua");
    folder.WriteWindowedSettings();
    TestSupport::ProgramOptions options;
    // The sample plays until it is stopped; the guard kills it if the
    // signal is lost.
    options.environment = std::string("EH_STOP_SIGNAL=") + name + " timeout -s KILL 120";
    const TestSupport::ProgramRun run = folder.Run(options);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run)) << name;
    EXPECT_NE(run.output.find("signal sent"), std::string::npos) << name << run.output;
    EXPECT_NE(run.output.find("A stop signal ends the game."), std::string::npos)
      << name << run.output;

    // The room in play when the signal came is the session's one record.
    const std::string stats = TestSupport::ReadFile((folder.AppData() / "Playtest.csv").string());
    EXPECT_NE(stats.find("Playtest Time:,"), std::string::npos) << name << "\n" << stats;
    EXPECT_NE(stats.find(",Time: "), std::string::npos) << name << "\n" << stats;
    EXPECT_TRUE(fs::exists(folder.AppData() / "imgui.ini")) << name;
    EXPECT_TRUE(fs::is_empty(folder.AppData() / "MiniDumps")) << name;
  }
}

// A start that hangs where the frame loop never comes (a graphics driver
// waiting for threads the system refused) ignored every stop signal.  A
// second signal while the first waits ends the game at once, and so does a
// first one still waiting after the few seconds it is given: with a failure
// status, without the shutdown, and with the reason as the log's last line.
TEST(StopSignals, AStartThatHangsEndsAtOnceByASecondSignalOrWhenTheWaitIsOver)
{
  const struct
  {
    const char* signals;
    std::string reason;
  } cases[] = {
    {"INT TERM",
     "[FATAL] A second stop signal (SIGTERM) came before the game took the first (SIGINT); it "
     "ends at once, without its shutdown."},
    {"TERM", "[FATAL] The game did not take the stop signal (SIGTERM) within 10 s; it ends at "
             "once, without its shutdown."},
  };
  for (const auto& c : cases)
  {
    TestSupport::ProgramFolder folder("hanging-start");
    folder.KeepAfterFailure();
    folder.CopySampleDataWith("LuaScripts/GameInitialize.lua",
                              fs::path(EMBERHOLLOW_TEST_DIR) / "HangingStart.lua");
    folder.WriteWindowedSettings();
    const fs::path pipe = folder.Root() / "never-written";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TestSupport::ProgramOptions options;
    // The guard kills the game if nothing else ends it.
    options.environment = std::string("EH_STOP_SIGNALS='") + c.signals + "' EH_HANG_PIPE='" +
                          pipe.string() + "' timeout -s KILL 60";
    const TestSupport::ProgramRun run = folder.Run(options);

    EXPECT_EQ(run.status, 1) << c.signals << "\n" << run.output;
    EXPECT_NE(run.output.find("the start hangs"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("the start went on"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.reason + "\n"), std::string::npos) << run.output;
    const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
    EXPECT_EQ(LastLine(log), c.reason) << log;
    EXPECT_EQ(log.find("A stop signal ends the game."), std::string::npos) << log;
    const fs::path dumps = folder.AppData() / "MiniDumps";
    EXPECT_TRUE(!fs::exists(dumps) || fs::is_empty(dumps)) << c.signals;
  }
}
