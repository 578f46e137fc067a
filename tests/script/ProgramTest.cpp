// The emberhollow program on small data folders: game-state scripts drive
// the frame loop to its end, and a game without a state to enter ends with
// a failure status.
#include "support/Guard.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace
{
using TestSupport::ProgramRun;

// Runs the program on a fixture data folder with a home folder of its own;
// standard output and error together.
// A run that does not end by itself is ended by the guard, so that a
// regression fails the test instead of hanging the suite.
ProgramRun RunProgram(const std::string& fixture, const std::string& reportAnswer,
                      const std::string& guard = std::string())
{
  const TestSupport::ProgramFolder home("script-program");
  TestSupport::ProgramOptions options;
  options.dataFolder = std::string(EMBERHOLLOW_TEST_DIR) + "/" + fixture;
  options.reportAnswer = reportAnswer;
  options.environment = guard;
  return home.Run(options);
}

// The lines of the output that are one of the given texts, in order.
std::string LinesAmong(const std::string& output, const std::set<std::string>& texts)
{
  std::istringstream in(output);
  std::string line;
  std::string kept;
  while (std::getline(in, line))
    if (texts.count(line))
      kept += line + "\n";
  return kept;
}
}

TEST(Program, AStateThatRestartsOnceAndQuitsEndsTheGameWithStatusZero)
{
  const ProgramRun run = RunProgram("GameFlowData", "ignore");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(
    LinesAmong(run.output, {"Load Flow", "Initialize", "Update", "Uninitialize", "Unload Flow"}),
    "Load Flow\nInitialize\nUpdate\nUpdate\nUninitialize\n"
    "Initialize\nUpdate\nUpdate\nUninitialize\nUnload Flow\n")
    << run.output;
  EXPECT_EQ(run.output.find("Lua Error:"), std::string::npos) << run.output;
  // The closing script runs once, after the last game state is unloaded.
  const std::size_t unload = run.output.find("Unload Flow");
  const std::size_t closing = run.output.find("\nClosing\n");
  ASSERT_NE(closing, std::string::npos) << run.output;
  EXPECT_GT(closing, unload);
  EXPECT_EQ(run.output.find("\nClosing\n", closing + 1), std::string::npos) << run.output;
}

TEST(Program, WithoutAStateToEnterTheGameReportsItAndFails)
{
  const ProgramRun none = RunProgram("NoStatesData", "abort");
  EXPECT_NE(none.status, 0) << none.output;
  EXPECT_NE(none.output.find("Invalid game state!"), std::string::npos) << none.output;

  const ProgramRun unknown = RunProgram("UnknownStateData", "abort");
  EXPECT_NE(unknown.status, 0) << unknown.output;
  EXPECT_NE(unknown.output.find("there is no game state named \"Nowhere\""), std::string::npos)
    << unknown.output;
}

TEST(Program, ASigtermEndsAScriptStuckInAnEndlessLoopThroughTheNormalShutdown)
{
  // Reproducer: an endless loop in a state's Update; SIGTERM and SIGINT did
  // not end the game, only SIGKILL did.
  const ProgramRun run = RunProgram("StopSignalData", "ignore", TestSupport::GuardCommand());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(LinesAmong(run.output, {"stuck", "Uninitialize", "Unload", "Closing"}),
            "stuck\nUninitialize\nUnload\nClosing\n")
    << run.output;
  // After the grace period the stuck script is ended and named once, as
  // INFO; no script error is reported.
  EXPECT_EQ(run.output.find("Lua Error: The game is stopping"), std::string::npos) << run.output;
  const std::size_t info = run.output.find("[INFO] The game is stopping: the script ");
  ASSERT_NE(info, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Stuck.lua:", info), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[INFO] The game is stopping", info + 1), std::string::npos)
    << run.output;
  EXPECT_NE(run.output.find("A stop signal ends the game."), std::string::npos) << run.output;
}

TEST(Program, ASigintDuringTheSampleEndsItWithoutAScriptError)
{
  // Reproducer: a SIGINT while the sample ran made the scripts of the rest
  // of its frame fail with "Lua Error: The game is stopping ...".  Here the
  // debug script, which runs every frame, sends it on the 30th frame; the
  // frame finishes and the game ends through its shutdown.  (The sample
  // runs until it is stopped; the guard ends it if the signal is lost.)
  const TestSupport::ProgramFolder folder("script-sample-sigint");
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/SampleInterrupt.lua");
  TestSupport::ProgramOptions options;
  options.environment = TestSupport::GuardCommand();
  const ProgramRun run = folder.Run(options);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("interrupt sent"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("A stop signal ends the game."), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Lua Error"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("The game is stopping"), std::string::npos) << run.output;
  std::ifstream log(folder.AppData() / "GameLog.log");
  std::ostringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("A stop signal ends the game."), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("Lua Error"), std::string::npos) << text.str();
}

TEST(Program, OsExitEndsTheGameWithItsStatusAndNoScriptLineRunsAfterIt)
{
  const struct
  {
    const char* at;
    int status;
    // The fixture's lines that the run prints, in order.
    const char* lines;
  } cases[] = {
    // Before the first frame: neither InitializeGame (defined above the
    // call) nor the game state runs; the shutdown runs the closing script.
    {"start", 4, "check Closing\n"},
    // Under pcall in the first frame: neither the next line nor the script
    // system later in that frame runs; the game leaves its state and shuts
    // down as after Quit.
    {"update", 3,
     "check InitializeGame\ncheck Load\ncheck Initialize\ncheck frame\ncheck Uninitialize\n"
     "check Unload\ncheck Closing\n"},
    // In the closing script, after the game ended as usual.
    {"closing", 5,
     "check InitializeGame\ncheck Load\ncheck Initialize\ncheck frame\ncheck system frame\n"
     "check Uninitialize\ncheck Unload\ncheck Closing\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.at);
    const ProgramRun run = RunProgram(
      "ExitData", "ignore", std::string("EH_EXIT_AT=") + c.at + " " + TestSupport::GuardCommand());
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(LinesAmong(run.output, {"check InitializeGame", "check Load", "check Initialize",
                                      "check frame", "check system frame", "check Uninitialize",
                                      "check Unload", "check Closing"}),
              c.lines)
      << run.output;
    EXPECT_EQ(run.output.find("check ran on"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[INFO] A script called os.exit(" + std::to_string(c.status) +
                              "): the game ends through its shutdown."),
              std::string::npos)
      << run.output;
    EXPECT_EQ(run.output.find("Lua Error"), std::string::npos) << run.output;
  }
}

TEST(Program, AClosingScriptThatNeverEndsIsEndedAndTheShutdownGoesOn)
{
  const ProgramRun run =
    RunProgram("ExitData", "ignore", "EH_EXIT_AT=endless-closing " + TestSupport::GuardCommand());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(LinesAmong(run.output, {"check frame", "check system frame", "check Closing"}),
            "check frame\ncheck system frame\ncheck Closing\n")
    << run.output;
  const std::size_t warning = run.output.find("[WARNING] The script ");
  ASSERT_NE(warning, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("LuaScripts/Globals/Closing.lua still ran after 5.0 s, its time "
                            "limit (at ",
                            warning),
            std::string::npos)
    << run.output;
  EXPECT_EQ(run.output.find("Lua Error"), std::string::npos) << run.output;
}
