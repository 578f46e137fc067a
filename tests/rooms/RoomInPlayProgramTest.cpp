// A room built by the sample's "GameplayState" in the running program: with
// a single red biome, the captured frame shows the room's floor and walls in
// that colour.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace
{
namespace fs = std::filesystem;

std::string RunProgram(const fs::path& folder, int& status)
{
  const std::string command =
    "cd '" + (folder / "work").string() + "' && HOME='" + folder.string() + "' XDG_DATA_HOME='" +
    (folder / "share").string() +
    "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=ignore "
    "EMBERHOLLOW_CAPTURE=40:'" +
    (folder / "frames").string() + "' '" + EMBERHOLLOW_BINARY + "' --datadir='" +
    (folder / "Data").string() + "/' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return output;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, read);
  const int result = ::pclose(pipe);
  status = WIFEXITED(result) ? WEXITSTATUS(result) : 128 + WTERMSIG(result);
  return output;
}
}

TEST(RoomInPlay, TheBuiltRoomShowsItsBiomeColour)
{
  const fs::path folder =
    fs::temp_directory_path() / ("eh-room-in-play-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "work");
  fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", folder / "Data", fs::copy_options::recursive);
  fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "RoomInPlayQuit.lua",
                folder / "Data" / "LuaScripts" / "DebugScript.lua",
                fs::copy_options::overwrite_existing);
  // One biome, so that whatever the draw, the room is built in red.
  std::ofstream(folder / "Data" / "Biomes.txt", std::ios::trunc)
    << "Cave\n{\n  RoomColor { 230 20 20 255 }\n}\n";
  const fs::path appData = folder / "share" / "Halvick" / "VornGame";
  fs::create_directories(appData);
  std::ofstream(appData / "Settings.txt")
    << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n}\n";

  int status = -1;
  const std::string output = RunProgram(folder, status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("GameplayState: room 1"), std::string::npos) << output;

  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels =
    stbi_load((folder / "frames" / "frame-40.png").string().c_str(), &width, &height, &channels, 4);
  ASSERT_TRUE(pixels) << output;
  // Over a grid of samples across the picture, the room's red dominates
  // (the lights tint it, but red stays far above green and blue).
  int red = 0, samples = 0;
  for (int gy = 1; gy < 10; ++gy)
    for (int gx = 1; gx < 10; ++gx)
    {
      const stbi_uc* p =
        pixels +
        (static_cast<size_t>(gy * height / 10) * width + static_cast<size_t>(gx * width / 10)) * 4;
      ++samples;
      if (p[0] > 40 && p[0] > 2 * p[1] && p[0] > 2 * p[2])
        ++red;
    }
  EXPECT_GT(red, samples / 2) << output;
  stbi_image_free(pixels);
  if (!HasFailure())
    fs::remove_all(folder);
}
