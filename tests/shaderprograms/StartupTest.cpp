// Start-up of the program with shaders: every stage below "Shaders/" is
// compiled, a stage that fails is reported in the compiler's words, and the
// game goes on to draw its frames.
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using TestSupport::ProgramRun;

ProgramRun RunProgram(const std::string& fixture)
{
  const TestSupport::ProgramFolder home("programs-startup");
  TestSupport::ProgramOptions options;
  options.dataFolder = std::string(EMBERHOLLOW_TEST_DIR) + "/" + fixture;
  return home.Run(options);
}
}

TEST(Startup, FailingStagesAreReportedWithTheirHeadingsAndTheGameGoesOn)
{
  const ProgramRun run = RunProgram("StartupData");
  EXPECT_EQ(run.status, 0) << run.output;

  // The compiler's failure: heading with the lines the preprocessor
  // counted, then the compiler's messages at the file's own line numbers.
  const std::string compile = "Error in Compile: broken(10)\n"
                              "Error Compiling broken\n"
                              "Errors: \n"
                              "broken:8: error: 'undefinedColor' : unknown variable\n";
  EXPECT_NE(run.output.find(compile), std::string::npos) << run.output;
  // A file without a description: both preprocessing messages.
  EXPECT_NE(run.output.find("Error Preprocessing: nodesc(3)\nMissing Shader Type in Description.\n"
                            "Error Preprocessing: nodesc(3)\nMissing EntryPoint in Description.\n"),
            std::string::npos)
    << run.output;
  // The include file in "Shaders/" itself and the good stage say nothing.
  EXPECT_EQ(run.output.find("common"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("good"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;

  const size_t frame = run.output.find("First frame drawn");
  ASSERT_NE(frame, std::string::npos) << run.output;
  EXPECT_GT(frame, run.output.find("Missing EntryPoint")) << "shaders load before the first frame";
}
