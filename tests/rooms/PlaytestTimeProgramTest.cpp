// Play-test room times in the running program at 10 frames a second: the
// frame loop clamps each frame's dt at 1/30 s, but a room's recorded time is
// the time that passed, as the frame controller measures it.
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The seconds of a "m:ss.hh" time.
double Seconds(const std::string& time)
{
  const std::size_t colon = time.find(':');
  return std::atof(time.substr(0, colon).c_str()) * 60.0 +
         std::atof(time.substr(colon + 1).c_str());
}

double ElapsedOf(const std::string& output, const std::string& label)
{
  const std::string line = TestSupport::CheckLine(output, "check elapsed " + label + " ");
  return line.empty() ? -1.0 : std::atof(line.substr(line.rfind(' ') + 1).c_str());
}
}

TEST(PlaytestTimes, ARoomPlayedAtTenFramesASecondIsRecordedWithTheTimeThatPassed)
{
  TestSupport::ProgramFolder folder("playtest-times");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/PlaytestTenFps.lua");
  folder.WriteWindowedSettings();
  TestSupport::ProgramOptions options;
  options.arguments = "--fps=10";
  const TestSupport::ProgramRun run = folder.Run(options);
  ASSERT_EQ(run.status, 0) << run.output;

  // The elapsed time at the start of each frame from the one that asks for
  // play (2) to the one that asks to quit (42).
  std::vector<double> elapsed(43, -1.0);
  for (int frame = 2; frame <= 42; ++frame)
  {
    elapsed[frame] = ElapsedOf(run.output, std::to_string(frame));
    ASSERT_GE(elapsed[frame], 0.0) << frame << "\n" << run.output;
  }
  double longestFrame = 0.0;
  for (int frame = 2; frame < 42; ++frame)
    longestFrame = std::max(longestFrame, elapsed[frame + 1] - elapsed[frame]);
  ASSERT_GE(elapsed[42] - elapsed[2], 40 * 0.099) << run.output;

  // One record: ",<room> <difficulty>,Time: m:ss.hh," on the names row.
  const std::string stats = TestSupport::ReadFile((folder.AppData() / "Playtest.csv").string());
  const std::size_t time = stats.find(",Time: ");
  ASSERT_NE(time, std::string::npos) << stats;
  const std::size_t from = time + 7;
  const double recorded = Seconds(stats.substr(from, stats.find(',', from) - from));
  // The room starts in the frame whose print is the last before the state's
  // first line, or in the next one (the state switch takes frames of its
  // own, each as slow as the machine makes it); it ends in the frame that
  // asks to quit or the next one.  A time clamped at 1/30 s a frame would be
  // a third of the frames' real durations.
  const std::size_t firstLine = run.output.find("GameplayState: room 1");
  ASSERT_NE(firstLine, std::string::npos) << run.output;
  int startFrame = 2;
  while (startFrame < 41 &&
         run.output.find("check elapsed " + std::to_string(startFrame + 1) + " ") < firstLine)
    ++startFrame;
  EXPECT_GE(recorded, elapsed[41] - elapsed[startFrame + 1] - 0.02) << stats << run.output;
  EXPECT_LE(recorded, elapsed[42] - elapsed[startFrame] + longestFrame + 0.02)
    << stats << run.output;
}
