// A recording made by the running program keeps its last frames: a run of
// fewer than 300 frames, ended by the game, by a stop signal or by a report
// answered Abort (which dropped them), leaves one whole block (the frames
// padded with empty ones), which plays back.
#include "input/InputRecorder.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(RecordingProgram, AShortRunEndedByTheGameAStopSignalOrAnAbortLeavesOneWholeBlock)
{
  for (const std::string end : {"quit", "signal", "abort"})
  {
    SCOPED_TRACE(end);
    TestSupport::ProgramFolder folder("record-" + end);
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript,
                              std::string(EMBERHOLLOW_TEST_DIR) + "/RecordEnd.lua");
    TestSupport::ProgramOptions options;
    options.environment = "EH_RECORD_END='" + end + "' " + TestSupport::GuardCommand();
    options.arguments = "--record=run.replay";
    if (end == "abort")
      options.reportAnswer = "abort";
    const TestSupport::ProgramRun recorded = folder.Run(options);
    if (end == "abort")
    {
      EXPECT_EQ(recorded.status, EXIT_FAILURE) << recorded.output;
      EXPECT_EQ(recorded.output.find("the game went on"), std::string::npos) << recorded.output;
    }
    else
      EXPECT_TRUE(TestSupport::EndedWithoutReports(recorded));
    if (end == "signal")
      EXPECT_NE(recorded.output.find("[INFO] A stop signal ends the game."), std::string::npos)
        << recorded.output;
    const std::filesystem::path replay = folder.Work() / "run.replay";
    ASSERT_TRUE(std::filesystem::exists(replay)) << recorded.output;
    EXPECT_EQ(std::filesystem::file_size(replay), InputRecorder::kBlockSize);

    // The replay is accepted and played (the quitting script ends the run).
    options.environment = TestSupport::GuardCommand();
    options.arguments = "--playback=run.replay";
    options.reportAnswer = "ignore";
    EXPECT_TRUE(TestSupport::EndedWithoutReports(folder.Run(options)));
  }
}
