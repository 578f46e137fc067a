// A closing terminal (SIGHUP) or Ctrl+\ (SIGQUIT) in play ends the game as
// SIGTERM does: through its normal shutdown, which appends the session's
// block to "Playtest.csv", writes the editor's layout "imgui.ini" and ends
// with status 0, and without a crash dump.
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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
