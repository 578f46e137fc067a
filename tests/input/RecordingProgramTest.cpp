// A recording made by the running program keeps its last frames: a run of
// fewer than 300 frames, ended by the game, by a stop signal or by a report
// answered Abort (which dropped them), leaves one whole block (the frames
// padded with empty ones), which plays back.
#include "input/InputRecorder.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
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

// Reproducer: two games given the same "--record" file both emptied it and
// wrote their blocks into it, each at its own offset, so that it held one
// game's blocks over the other's (or a run of zero bytes where the first
// game's first blocks had been), and neither said so.  Two games recording
// at the same time (their scripts wait for each other) keep one whole
// recording each: one in "run.replay", the other in the first name beside
// it that holds no file ("run-4.replay": an earlier game's "run-2.replay"
// is kept, and the link "run-3.replay" is not written through), which its
// WARNING names; each file holds every frame of its own game in whole
// blocks.
TEST(RecordingProgram, TwoGamesGivenOneRecordFileKeepOneWholeRecordingEach)
{
  TestSupport::ProgramFolder folder("record-together");
  folder.KeepAfterFailure();
  std::filesystem::create_directories(folder.Work());
  const std::string earlier = "an earlier game's recording\n";
  TestSupport::WriteFile((folder.Work() / "run-2.replay").string(), earlier);
  TestSupport::WriteFile((folder.Work() / "elsewhere.replay").string(), earlier);
  std::filesystem::create_symlink("elsewhere.replay", folder.Work() / "run-3.replay");
  const auto record = [&folder](const char* instance) {
    TestSupport::ProgramOptions options;
    options.dataFolder = std::string(EMBERHOLLOW_TEST_DIR) + "/RecordTogetherData";
    options.environment =
      std::string("EH_INSTANCE=") + instance + " " + TestSupport::GuardCommand();
    options.arguments = "--fps=240 --record=run.replay";
    return folder.Run(options);
  };
  auto first = std::async(std::launch::async, record, "1");
  auto second = std::async(std::launch::async, record, "2");
  const TestSupport::ProgramRun runs[] = {first.get(), second.get()};

  const std::string replay = (folder.Work() / "run.replay").string();
  const std::string beside = (folder.Work() / "run-4.replay").string();
  const std::string warning = "[WARNING] Another instance of the game is recording into the "
                              "replay " +
                              replay + "; this one records into " + beside + ".";
  // Which game opened the file first decides which one it got.
  const bool firstBeside = runs[0].output.find(warning) != std::string::npos;
  const TestSupport::ProgramRun& inReplay = runs[firstBeside ? 1 : 0];
  const TestSupport::ProgramRun& inBeside = runs[firstBeside ? 0 : 1];
  EXPECT_NE(inBeside.output.find(warning), std::string::npos) << inBeside.output;
  // (Which one writes the other log is another race: its WARNING may be
  // either game's.)
  EXPECT_EQ(inReplay.output.find("[WARNING] Another instance of the game is recording"),
            std::string::npos)
    << inReplay.output;
  const std::pair<const TestSupport::ProgramRun*, std::string> recordings[] = {{&inReplay, replay},
                                                                               {&inBeside, beside}};
  for (const auto& [run, file] : recordings)
  {
    SCOPED_TRACE(file);
    EXPECT_EQ(run->status, 0) << run->output;
    const std::string frames = TestSupport::CheckLine(run->output, "check frames ");
    ASSERT_FALSE(frames.empty()) << run->output;
    const std::size_t played = std::stoul(frames.substr(frames.rfind(' ') + 1));
    ASSERT_TRUE(std::filesystem::exists(file));
    // Every frame the game ran, in whole blocks: the last one padded.
    const std::string bytes = TestSupport::ReadFile(file);
    EXPECT_EQ(bytes.size() % InputRecorder::kBlockSize, 0u);
    EXPECT_EQ(bytes.size() / InputRecorder::kBlockSize,
              (played + InputRecorder::kFramesPerBlock - 1) / InputRecorder::kFramesPerBlock)
      << played << " frames";
    // A newline stands before each frame and at each block's end, where
    // zero bytes stood in the place of lost blocks.
    std::size_t broken = 0;
    for (std::size_t block = 0; block < bytes.size() / InputRecorder::kBlockSize; ++block)
    {
      const std::size_t start = block * InputRecorder::kBlockSize;
      for (unsigned frame = 0; frame <= InputRecorder::kFramesPerBlock; ++frame)
        broken += bytes[start + frame * (FrameRecord::kSize + 1)] != '\n';
    }
    EXPECT_EQ(broken, 0u);
  }
  EXPECT_EQ(TestSupport::ReadFile((folder.Work() / "run-2.replay").string()), earlier);
  EXPECT_EQ(TestSupport::ReadFile((folder.Work() / "elsewhere.replay").string()), earlier);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Work() / "run-3.replay"));
}
