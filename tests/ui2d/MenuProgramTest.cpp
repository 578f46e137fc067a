// The sample's menu button, HUD title and debug text in the running
// program: the script interface of texts, buttons and the debug text, a
// click with its script handlers, and
// the button's Up look in the presented frame (its face, away from the
// label: never glyph pixels).
#include "Ui2dTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <stb_image.h>

namespace
{
namespace fs = std::filesystem;

struct ProgramRun
{
  std::string output;
  int status = -1;
};

// Works on a prepared folder: "work", "share" and "Data" are taken from it by name, so the test
// has to create them before the call.
ProgramRun RunProgram(const fs::path& folder, const std::string& environment)
{
  // With `&&` the program does not start if the work folder cannot be entered. The offscreen and
  // dummy drivers let SDL run without a display or a sound device. The single quotes keep paths
  // with blanks in one piece.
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
    // A block may hold zero bytes or end inside a line, so it is appended by the count read and
    // split into lines only later, by CheckLine.
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      run.output.append(buffer, read);
    // pclose waits for the shell and returns a wait status, not an exit code; the macros below
    // unpack it.
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return run;
}

// Looks for a line by its beginning. `start` has to be long enough to tell similar lines apart:
// "check debugtext" alone would find whichever of the two debug text lines was printed first.
std::string CheckLine(const std::string& output, const std::string& start)
{
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(start, 0) == 0)
      return line;
  return "";
}

TEST(MenuProgram, TheStartButtonTheTitleAndTheDebugTextRun)
{
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folders.
  const fs::path folder =
    fs::temp_directory_path() / ("eh-ui2d-menu-" + std::to_string(::getpid()));
  // A folder left by an earlier process with the same id would make the recursive copy fail on
  // files that already exist.
  fs::remove_all(folder);
  fs::create_directories(folder / "work");
  fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", folder / "Data", fs::copy_options::recursive);
  fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "MenuCheck.lua",
                folder / "Data" / "LuaScripts" / "GameStates" / "Level.lua",
                fs::copy_options::overwrite_existing);
  const fs::path appData = folder / "share" / "Halvick" / "VornGame";
  fs::create_directories(appData);
  std::ofstream(appData / "Settings.txt")
    << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n}\n";

  // The capture switch names the frame and the target folder; the picture is read back below as
  // frame-30.png.
  const ProgramRun run =
    RunProgram(folder, "EMBERHOLLOW_CAPTURE=30:'" + (folder / "frames").string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
  EXPECT_EQ(CheckLine(run.output, "check debugtext before"), "check debugtext before nil");
  EXPECT_EQ(CheckLine(run.output, "check debugtext second"), "check debugtext second true");
  EXPECT_EQ(CheckLine(run.output, "check title"), "check title Emberhollow 0");
  EXPECT_EQ(CheckLine(run.output, "check button"), "check button Start 0 1 true");
  // A click by controller 0 on the hovered button reaches the state's
  // handler and the button's own "ButtonBloop" component.
  EXPECT_EQ(CheckLine(run.output, "check click"), "check click 0 2");
  EXPECT_NE(run.output.find("ButtonBloop: MenuButton clicked by player 0 (1 clicks)"),
            std::string::npos)
    << run.output;
  EXPECT_EQ(CheckLine(run.output, "check state"), "check state 2");
  int windowWidth = 0, windowHeight = 0;
  // The first 13 characters are "check window" and a blank; width and height follow.
  std::istringstream(CheckLine(run.output, "check window").substr(13)) >> windowWidth >>
    windowHeight;
  ASSERT_GT(windowWidth, 0) << run.output;

  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels =
    stbi_load((folder / "frames" / "frame-30.png").string().c_str(), &width, &height, &channels, 4);
  ASSERT_TRUE(pixels) << run.output;
  // Turns a point in window units into a pixel of the picture, whose size may differ: in a picture
  // twice as wide as the window, x 100 is column 200. Rows follow each other without padding, so a
  // pixel starts at (py * width + px) * 4.
  const auto at = [&](float x, float y) {
    const int px = static_cast<int>(x * width / windowWidth);
    const int py = static_cast<int>(y * height / windowHeight);
    const stbi_uc* p = pixels + (static_cast<size_t>(py) * width + px) * 4;
    return Ui2dTest::Rgba{p[0], p[1], p[2], p[3]};
  };
  // The button: 220 x 56, centred, 40 above the bottom; its Up face is
  // (0.2, 0.2, 0.2), 51 in bytes.
  const Ui2dTest::Rgba face = at(windowWidth / 2.0f - 100.0f, windowHeight - 46.0f);
  // The point lies 10 in from the button's left edge (110 - 100) and 6 above its lower edge (46 -
  // 40), clear of the centred label.
  EXPECT_NEAR(face.r, 51, 3);
  EXPECT_NEAR(face.g, 51, 3);
  EXPECT_NEAR(face.b, 51, 3);
  stbi_image_free(pixels);
  // An ASSERT that fails returns before this line, so such a run keeps its folder and frames on
  // disk.
  fs::remove_all(folder);
}
}
