// A room built by the sample's "GameplayState" in the running program: with
// a single red biome, the captured frame shows the room's floor and walls in
// that colour; a stop signal during the build of the largest room ends the
// game through its shutdown.
#include "rooms/RoomData.h"
#include "support/CapturedFrame.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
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

TEST(RoomInPlay, AStopSignalDuringTheBuildOfTheLargestRoomEndsTheGameThroughItsShutdown)
{
  // Reproducer: a SIGTERM while the wall meshes of a large room were built
  // was not acted on for 20 s.  Here the only room has the largest grid
  // allowed, and the signal comes as the build makes the wall-mesh
  // generator; the game stays in play until a stop ends it (the guard ends
  // it if the stop is lost).
  TestSupport::ProgramFolder folder("room-stop");
  folder.KeepAfterFailure();
  const std::string tests(EMBERHOLLOW_TEST_DIR);
  folder.CopySampleDataWith(TestSupport::kDebugScript, tests + "/RoomInPlayStay.lua");
  namespace fs = std::filesystem;
  const fs::path data = folder.Data();
  fs::remove_all(data / "Rooms");
  fs::create_directories(data / "Rooms");
  const std::size_t side = RoomData::kMaxSide;
  std::string floor;
  for (std::size_t r = 0; r < side; ++r)
  {
    floor += "    ";
    for (std::size_t c = 0; c < side; ++c)
    {
      const bool wall =
        r == 0 || c == 0 || r + 1 == side || c + 1 == side || (r % 7 == 3 && c % 5 == 2);
      floor += (c == 0 ? "" : " ") + std::string(wall ? "0" : (r % 23 == 11 ? "2" : "1"));
    }
    floor += "\n";
  }
  std::ofstream(data / "Rooms" / "Largest.txt")
    << "\n{\n  Difficulty 3\n  GridSize { 2 2 }\n  PitDepth 20\n  RoomFloor \n  {\n"
    << floor << "  }\n  Objects \n  {\n  }\n}";
  fs::copy_file(tests + "/StopDuringBuild.lua", data / "LuaScripts/Components/StopDuringBuild.lua");
  std::ofstream(data / "Archetypes/Rooms/WallMeshGenerator.txt", std::ios::app)
    << "StopDuringBuild\n{\n}\n";

  TestSupport::ProgramOptions options;
  options.environment = TestSupport::GuardCommand();
  const TestSupport::ProgramRun run = folder.Run(options);
  const std::string& output = run.output;
  EXPECT_EQ(run.status, 0) << output;
  const std::size_t sent = output.find("stop signal sent");
  ASSERT_NE(sent, std::string::npos) << output;
  const std::size_t stopped = output.find(
    "[INFO] The room \"Largest\" is not built whole: a stop signal ends the game.", sent);
  EXPECT_NE(stopped, std::string::npos) << output;
  EXPECT_NE(output.find("[INFO] A stop signal ends the game.", sent), std::string::npos) << output;
  EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
}
