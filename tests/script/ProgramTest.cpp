// The emberhollow program on small data folders: game-state scripts drive
// the frame loop to its end, and a game without a state to enter ends with
// a failure status.
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace
{
using TestSupport::ProgramRun;

// Runs the program on a fixture data folder with a home folder of its own;
// standard output and error together.
// A run that does not end by itself is killed by the guard, so that a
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
  const ProgramRun run = RunProgram("StopSignalData", "ignore", "timeout -s KILL 300");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(LinesAmong(run.output, {"stuck", "Uninitialize", "Unload", "Closing"}),
            "stuck\nUninitialize\nUnload\nClosing\n")
    << run.output;
  EXPECT_NE(run.output.find("Lua Error: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("a stop signal ended this script"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("A stop signal ends the game."), std::string::npos) << run.output;
}
