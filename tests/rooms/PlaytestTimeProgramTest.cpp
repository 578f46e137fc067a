// Play-test room times in the running program at 10 frames a second: the
// frame loop clamps each frame's dt at 1/30 s, but a room's recorded time is
// the time that passed, as the frame controller measures it.
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

  // 40 frames of at least 0.1 s each passed between the two prints; the
  // room was played from the frame after the first to the last one.
  const double start = ElapsedOf(run.output, "start");
  const double end = ElapsedOf(run.output, "end");
  ASSERT_GE(start, 0.0) << run.output;
  const double played = end - start;
  ASSERT_GE(played, 40 * 0.099) << run.output;

  // One record: ",<room> <difficulty>,Time: m:ss.hh," on the names row.
  const std::string stats = TestSupport::ReadFile((folder.AppData() / "Playtest.csv").string());
  const std::size_t time = stats.find(",Time: ");
  ASSERT_NE(time, std::string::npos) << stats;
  const std::size_t from = time + 7;
  const double recorded = Seconds(stats.substr(from, stats.find(',', from) - from));
  EXPECT_NEAR(recorded, played, 0.05 * played) << stats << run.output;
}
