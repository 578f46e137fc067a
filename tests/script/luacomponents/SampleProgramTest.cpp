// The sample data folder's scripts in the running program: a "Guard" made
// from its archetype patrols with the "Patrol" component, and the three
// sample script systems do their work.
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using TestSupport::CheckLines;
using TestSupport::ProgramRun;

// Runs the program on a copy of the sample data whose "Level" game state is
// the checking script; standard output and error together.
ProgramRun RunSample()
{
  const TestSupport::ProgramFolder folder("luacomponents-sample");
  folder.CopySampleDataWith(TestSupport::kLevelState,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/SampleCheck.lua");
  TestSupport::ProgramOptions options;
  options.arguments = "--fps=240";
  return folder.Run(options);
}
}

TEST(SampleData, AGuardPatrolsAndTheScriptSystemsWork)
{
  const ProgramRun run = RunSample();
  EXPECT_EQ(run.status, 0) << run.output;
  // The Guard starts at x 0 with Range 6: it turns six units further on,
  // stands still for the turn (one animation running) and has gone forward.
  EXPECT_EQ(CheckLines(run.output), "check turned at 6 after 6\n"
                                    "check travelled reset true\n"
                                    "check moved true\n"
                                    "check action ran true\n"
                                    "check frames counted true\n"
                                    "check pausing 1\n")
    << run.output;
  EXPECT_EQ(run.output.find("Lua Error:"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
}
