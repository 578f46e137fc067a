// Every way out of a game in play goes through its shutdown, which appends
// the session's block to "Playtest.csv", writes the editor's layout
// "imgui.ini" and the settings changed in play: a standard output whose
// reader has gone (the game into "| head"), a script's os.exit(0) and the
// display going away under the game (its X server ends) and the game's window
// destroyed by another program.
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Runs the sample with the drive script ending it the given way, and checks
// that the shutdown wrote what it writes; returns the run.
TestSupport::ProgramRun RunToTheEnd(const std::string& name, TestSupport::ProgramOptions options,
                                    const std::string& way, std::string* logText = nullptr)
{
  TestSupport::ProgramFolder folder("way-out-" + name);
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "WaysOutDrive.lua");
  folder.WriteWindowedSettings();
  // The guard ends the game if it does not end.
  options.environment += " EH_WAY_OUT=" + way + " " + TestSupport::GuardCommand();
  const TestSupport::ProgramRun run = folder.Run(options);

  const std::string stats = TestSupport::ReadFile((folder.AppData() / "Playtest.csv").string());
  EXPECT_NE(stats.find("Playtest Time:,"), std::string::npos) << name << "\n" << stats;
  EXPECT_NE(stats.find(",Time: "), std::string::npos) << name << "\n" << stats;
  EXPECT_TRUE(fs::exists(folder.AppData() / "imgui.ini")) << name;
  const std::string settings = TestSupport::ReadFile((folder.AppData() / "Settings.txt").string());
  EXPECT_NE(settings.find("\n  MusicVolume 0.25\n"), std::string::npos) << name << "\n" << settings;
  EXPECT_TRUE(fs::is_empty(folder.AppData() / "MiniDumps")) << name;
  const std::string log = TestSupport::ReadFile((folder.AppData() / "GameLog.log").string());
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << name << "\n" << log;
  EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << name << "\n" << log;
  if (logText)
    *logText = log;
  return run;
}
}

TEST(WaysOut, AStandardOutputWhoseReaderHasGoneCostsTheGameNothing)
{
  TestSupport::ProgramOptions options;
  options.outputClosed = true;
  const TestSupport::ProgramRun run = RunToTheEnd("pipe", options, "quit");
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(WaysOut, OsExitEndsTheGameThroughItsShutdown)
{
  const TestSupport::ProgramRun run = RunToTheEnd("exit", {}, "exit");
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_NE(run.output.find("[INFO] A script called os.exit(0): the game ends through its "
                            "shutdown."),
            std::string::npos)
    << run.output;
  EXPECT_EQ(run.output.find("check ran on after os.exit"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Lua Error"), std::string::npos) << run.output;
}

// The application-data folder removed in play (a cleaning tool, the user):
// the shutdown's writers make it again, and the settings hold the volume set
// after the removal; the log made again holds the run's entries.
TEST(WaysOut, TheApplicationDataFolderRemovedInPlayIsMadeAgainByItsWriters)
{
  TestSupport::ProgramOptions options;
  options.environment = "EH_REMOVE_APP_DATA=1";
  std::string log;
  const TestSupport::ProgramRun run = RunToTheEnd("removed", options, "quit", &log);
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_NE(run.output.find("check application-data folder removed"), std::string::npos)
    << run.output;
  EXPECT_NE(log.find("GameLog.log was removed while the game ran; it is made again with what it "
                     "held.\n"),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("[WARNING] The application-data folder "), std::string::npos) << log;
  EXPECT_NE(log.find("VornGame/ was removed while the game ran; it is made again.\n"),
            std::string::npos)
    << log;
}

TEST(WaysOut, ADisplayThatGoesAwayEndsTheGameThroughItsShutdown)
{
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  TestSupport::ProgramOptions options;
  options.environment = "SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display() +
                        " EH_X_SERVER=" + std::to_string(screen.Server());
  const TestSupport::ProgramRun run = RunToTheEnd("display", options, "display");
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_NE(run.output.find("check display ended"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[WARNING] The display " + screen.Display() +
                            " went away (its X connection broke); the game ends through its "
                            "shutdown."),
            std::string::npos)
    << run.output;
}

TEST(WaysOut, AWindowDestroyedByAnotherProgramEndsTheGameThroughItsShutdown)
{
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_FAIL() << "no xdotool to destroy the window with; scripts/deps.sh installs it";
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  TestSupport::ProgramOptions options;
  options.environment = "SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display();
  const TestSupport::ProgramRun run = RunToTheEnd("window", options, "window");
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_NE(run.output.find("check window destroyed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[WARNING] The display " + screen.Display() +
                            " refused a request of the game ("),
            std::string::npos)
    << run.output;
  EXPECT_NE(run.output.find("); the game ends through its shutdown."), std::string::npos)
    << run.output;
}
