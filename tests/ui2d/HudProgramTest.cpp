// The sample HUD in the running program: the presented frame, written by
// the capture switch, shows the health bar and the ember over the picture.
#include "Ui2dTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// What one run leaves behind. The status stays -1 when the shell could not be started, so the
// check for 0 fails in that case too.
struct ProgramRun
{
  std::string output;
  int status = -1;
};

// Runs the program through the shell in the folder's "work" directory and waits for it to end.
// `environment` goes into the command as it is, as NAME=value, so the caller quotes the value.
// HOME and XDG_DATA_HOME point into the folder, which keeps the user's own settings out of the
// run, and standard error joins standard output in one text.
ProgramRun RunProgram(const fs::path& folder, const std::string& environment)
{
  const std::string command =
    "cd '" + (folder / "work").string() + "' && HOME='" + folder.string() + "' XDG_DATA_HOME='" +
    (folder / "share").string() +
    "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=ignore " +
    environment + " '" + EMBERHOLLOW_BINARY + "' --datadir='" + (folder / "Data").string() +
    "/' 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe)
  {
    char buffer[4096];
    std::size_t read = 0;
    // Reading to the end before pclose keeps the whole output and never leaves the program blocked
    // on a full pipe.
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      run.output.append(buffer, read);
    const int status = ::pclose(pipe);
    // A signal becomes 128 plus its number, as shells report it: SIGSEGV (11) gives 139.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return run;
}

// Returns the first line that begins with `start`, or an empty string if there is none, so that a
// comparison with the expected line shows a missing one as a difference.
std::string CheckLine(const std::string& output, const std::string& start)
{
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(start, 0) == 0)
      return line;
  return "";
}

TEST(HudProgram, TheSampleHudIsBlendedOverThePresentedFrame)
{
  const fs::path folder = fs::temp_directory_path() / ("eh-ui2d-hud-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "work");
  fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", folder / "Data", fs::copy_options::recursive);
  // The check script takes the place of the Level state in the copy only; the source tree stays as
  // it is.
  fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "HudCheck.lua",
                folder / "Data" / "LuaScripts" / "GameStates" / "Level.lua",
                fs::copy_options::overwrite_existing);
  // A window of 1024 x 576 whose back buffer has its size.
  const fs::path appData = folder / "share" / "Halvick" / "VornGame";
  fs::create_directories(appData);
  // The unnamed stream is closed at the end of this statement, so the settings are on disk before
  // the program starts.
  std::ofstream(appData / "Settings.txt")
    << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n}\n";

  const ProgramRun run =
    RunProgram(folder, "EMBERHOLLOW_CAPTURE=30:'" + (folder / "frames").string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
  EXPECT_EQ(CheckLine(run.output, "check ember"), "check ember Ember pivot 7");
  EXPECT_EQ(CheckLine(run.output, "check bar"), "check bar visible true");
  int windowWidth = 0, windowHeight = 0;
  std::istringstream(CheckLine(run.output, "check window").substr(13)) >> windowWidth >>
    windowHeight;
  ASSERT_GT(windowWidth, 0) << run.output;

  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels gives four bytes per pixel whatever the file holds; `channels` receives
  // the file's own count.
  stbi_uc* pixels =
    stbi_load((folder / "frames" / "frame-30.png").string().c_str(), &width, &height, &channels, 4);
  ASSERT_TRUE(pixels) << run.output;
  // A point of the layer (device-independent pixels) in the picture.
  const auto at = [&](float x, float y) {
    const int px = static_cast<int>(x * width / windowWidth);
    const int py = static_cast<int>(y * height / windowHeight);
    const stbi_uc* p = pixels + (static_cast<size_t>(py) * width + px) * 4;
    return Ui2dTest::Rgba{p[0], p[1], p[2], p[3]};
  };
  // The bar: {200 60 40} at alpha 230 over the black picture, 18 high,
  // centred 56 above the bottom, from x 100.
  const Ui2dTest::Rgba bar = at(200.0f, windowHeight - 56.0f);
  // Blending over black scales each channel by 230/255: 200 becomes 180, 60 becomes 54 and 40
  // becomes 36.
  EXPECT_NEAR(bar.r, 180, 3);
  EXPECT_NEAR(bar.g, 54, 3);
  EXPECT_NEAR(bar.b, 36, 3);
  // The bar reaches from 47 to 65 above the bottom, so a point 80 above it must still show the
  // bare picture.
  EXPECT_EQ(at(200.0f, windowHeight - 80.0f), (Ui2dTest::Rgba{0, 0, 0, 255}));
  // The ember's glowing core, 64 x 64 from 24 above the bottom.
  const Ui2dTest::Rgba ember = at(56.0f, windowHeight - 56.0f);
  // The point is the middle of the ember's height: 24 + 64 / 2 = 56 above the bottom.
  EXPECT_GT(ember.r, 200);
  EXPECT_GT(ember.g, 120);
  stbi_image_free(pixels);
  fs::remove_all(folder);
}
}
