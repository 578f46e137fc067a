// A room built by the sample's "GameplayState" in the running program: with
// a single red biome, the captured frame shows the room's floor and walls in
// that colour.
#include "support/CapturedFrame.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(RoomInPlay, TheBuiltRoomShowsItsBiomeColour)
{
  TestSupport::ProgramFolder folder("room-in-play");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/RoomInPlayQuit.lua");
  // One biome, so that whatever the draw, the room is built in red.
  std::ofstream(folder.Data() / "Biomes.txt", std::ios::trunc)
    << "Cave\n{\n  RoomColor { 230 20 20 255 }\n}\n";
  folder.WriteWindowedSettings();

  const TestSupport::ProgramRun run = folder.Run(TestSupport::ProgramOptions::Capturing({40}));
  const std::string& output = run.output;
  EXPECT_EQ(run.status, 0) << output;
  EXPECT_NE(output.find("GameplayState: room 1"), std::string::npos) << output;

  const TestSupport::CapturedFrame frame(folder.Frame(40));
  ASSERT_TRUE(frame.Loaded()) << output;
  // Over a grid of samples across the picture, the room's red dominates
  // (the lights tint it, but red stays far above green and blue).
  int red = 0, samples = 0;
  for (int gy = 1; gy < 10; ++gy)
    for (int gx = 1; gx < 10; ++gx)
    {
      const TestSupport::Rgba p = frame.Pixel(gx * frame.Width() / 10, gy * frame.Height() / 10);
      ++samples;
      if (p.r > 40 && p.r > 2 * p.g && p.r > 2 * p.b)
        ++red;
    }
  EXPECT_GT(red, samples / 2) << output;
}
