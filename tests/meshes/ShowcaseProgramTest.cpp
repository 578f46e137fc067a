// The sample data's lit showcase in the running program: the presented
// frame, written by the capture switch, shows the meshes on the level's
// floor, brighter where the lights reach them, a block in its own texture
// and a billboard.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
    "EMBERHOLLOW_CAPTURE=30:'" +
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

TEST(ShowcaseProgram, TheSampleLevelShowsLitMeshes)
{
  const fs::path folder =
    fs::temp_directory_path() / ("eh-meshes-showcase-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "work");
  fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", folder / "Data", fs::copy_options::recursive);
  fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "ShowcaseQuit.lua",
                folder / "Data" / "LuaScripts" / "DebugScript.lua",
                fs::copy_options::overwrite_existing);
  const fs::path appData = folder / "share" / "Halvick" / "VornGame";
  fs::create_directories(appData);
  std::ofstream(appData / "Settings.txt")
    << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n}\n";

  int status = -1;
  const std::string output = RunProgram(folder, status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
  EXPECT_NE(output.find("check showcase 5 meshes 3 lights"), std::string::npos) << output;

  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels =
    stbi_load((folder / "frames" / "frame-30.png").string().c_str(), &width, &height, &channels, 4);
  ASSERT_TRUE(pixels) << output;
  // The brightness (r + g + b) at a fraction of the picture.
  const auto at = [&](float fx, float fy) {
    const stbi_uc* p =
      pixels + (static_cast<size_t>(fy * height) * width + static_cast<size_t>(fx * width)) * 4;
    return p[0] + p[1] + p[2];
  };
  // The level's camera looks down at the ball from above and behind:
  // nothing above the floor's far edge, the crate left of the centre and the
  // pyramid behind it, and the floor brighter in the spot light's circle and
  // near the ember than in its unlit front corner.
  EXPECT_EQ(at(0.5f, 0.15f), 0) << "beyond the floor";
  EXPECT_GT(at(0.5f, 0.75f), 30) << "the floor";
  EXPECT_GT(at(0.36f, 0.47f), 30) << "the crate";
  EXPECT_GT(at(0.5f, 0.35f), 30) << "the pyramid";
  const int unlit = at(0.2f, 0.8f);
  EXPECT_GT(at(0.7f, 0.55f), unlit + 30) << "the spot light's circle";
  EXPECT_GT(at(0.42f, 0.58f), unlit + 30) << "near the ember";
  // Whether a pixel in the rectangle between two fractions of the picture
  // passes the test.
  const auto anyIn = [&](float fx0, float fy0, float fx1, float fy1, auto test) {
    for (int y = static_cast<int>(fy0 * height); y < static_cast<int>(fy1 * height); ++y)
      for (int x = static_cast<int>(fx0 * width); x < static_cast<int>(fx1 * width); ++x)
      {
        const stbi_uc* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
        if (test(p[0], p[1], p[2]))
          return true;
      }
    return false;
  };
  // The rune block at the front left shows its texture's teal runes, and the
  // wisp over the pyramid its golden star.
  EXPECT_TRUE(
    anyIn(0.22f, 0.57f, 0.32f, 0.73f, [](int r, int g, int b) { return g > r + 40 && b > r + 30; }))
    << "the rune block's texture";
  EXPECT_TRUE(anyIn(0.47f, 0.19f, 0.53f, 0.27f,
                    [](int r, int g, int b) { return r > 150 && g > 80 && r > b + 80; }))
    << "the wisp billboard";
  stbi_image_free(pixels);
  fs::remove_all(folder);
}
