// The sample's main menu in the running program, driven by a replayed
// keyboard: the arrow keys move the highlight from "Play" down to the
// volume slider, raise the volume and go on to "Quit", and Space clicks it,
// which ends the program.  The presented frames show the highlighted
// button in its Over look and the others in their Up look.
#include "Ui2dTestSupport.h"

#include "input/InputRecorder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <stb_image.h>

namespace
{
namespace fs = std::filesystem;

constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kRight = 39;
constexpr std::uint8_t kDown = 40;

// One replay block (300 frames): each key goes down in the frame given and
// up three frames later.
void WriteReplay(const fs::path& file, const std::map<unsigned, std::uint8_t>& presses)
{
  std::vector<FrameRecord> frames(InputRecorder::kFramesPerBlock);
  for (const auto& [frame, key] : presses)
  {
    frames.at(frame).keyDowns[0] = key;
    frames.at(frame + 3).keyUps[0] = key;
  }
  std::ofstream out(file, std::ios::binary);
  std::uint8_t bytes[FrameRecord::kSize];
  for (const FrameRecord& record : frames)
  {
    record.Write(bytes);
    out.put('\n');
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  out.put('\n');
}

std::string RunProgram(const fs::path& folder, const std::string& arguments, int& status)
{
  const std::string command =
    "cd '" + (folder / "work").string() + "' && HOME='" + folder.string() + "' XDG_DATA_HOME='" +
    (folder / "share").string() +
    "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=ignore "
    "EMBERHOLLOW_CAPTURE=30,55,85:'" +
    (folder / "frames").string() + "' '" + EMBERHOLLOW_BINARY + "' --datadir='" +
    (folder / "Data").string() + "/' " + arguments + " 2>&1";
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

// A captured frame and its pixels at window coordinates.
class CapturedFrame
{
public:
  CapturedFrame(const fs::path& file, int windowWidth, int windowHeight)
    : m_WindowWidth(windowWidth), m_WindowHeight(windowHeight)
  {
    m_Pixels = stbi_load(file.string().c_str(), &m_Width, &m_Height, &m_Channels, 4);
  }
  ~CapturedFrame() { stbi_image_free(m_Pixels); }
  CapturedFrame(const CapturedFrame&) = delete;
  CapturedFrame& operator=(const CapturedFrame&) = delete;

  bool Loaded() const { return m_Pixels != nullptr; }
  Ui2dTest::Rgba At(float x, float y) const
  {
    const int px = static_cast<int>(x * m_Width / m_WindowWidth);
    const int py = static_cast<int>(y * m_Height / m_WindowHeight);
    const stbi_uc* p = m_Pixels + (static_cast<size_t>(py) * m_Width + px) * 4;
    return Ui2dTest::Rgba{p[0], p[1], p[2], p[3]};
  }

private:
  int m_WindowWidth;
  int m_WindowHeight;
  int m_Width = 0;
  int m_Height = 0;
  int m_Channels = 0;
  stbi_uc* m_Pixels = nullptr;
};

void ExpectFace(const Ui2dTest::Rgba& pixel, int r, int g, int b, const std::string& what)
{
  EXPECT_NEAR(pixel.r, r, 3) << what << " " << pixel;
  EXPECT_NEAR(pixel.g, g, 3) << what << " " << pixel;
  EXPECT_NEAR(pixel.b, b, 3) << what << " " << pixel;
}

TEST(MainMenuProgram, TheKeyboardMovesThroughTheMenuStepsTheSliderAndQuits)
{
  const fs::path folder =
    fs::temp_directory_path() / ("eh-ui2d-mainmenu-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "work");
  fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", folder / "Data", fs::copy_options::recursive);
  fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "MainMenuDrive.lua",
                folder / "Data" / "LuaScripts" / "DebugScript.lua",
                fs::copy_options::overwrite_existing);
  const fs::path appData = folder / "share" / "Halvick" / "VornGame";
  fs::create_directories(appData);
  std::ofstream(appData / "Settings.txt")
    << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n}\n";
  // Down to the slider, right to raise it, down to "Quit", Space to click.
  WriteReplay(folder / "work" / "menu.replay",
              {{40, kDown}, {60, kRight}, {70, kDown}, {95, kSpace}});

  int status = -1;
  const std::string output = RunProgram(folder, "--playback=menu.replay", status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
  EXPECT_EQ(output.find("[FATAL]"), std::string::npos) << output;
  EXPECT_NE(output.find("Level: music volume 50%\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Level: music volume 60%\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Level: quit clicked (player 4)"), std::string::npos) << output;
  EXPECT_EQ(output.find("check no quit through the menu"), std::string::npos) << output;

  int windowWidth = 0, windowHeight = 0;
  const std::size_t line = output.find("check window ");
  ASSERT_NE(line, std::string::npos) << output;
  std::istringstream(output.substr(line + 13)) >> windowWidth >> windowHeight;
  ASSERT_GT(windowWidth, 0) << output;

  // The menu: 220 x 300, 20 from the right edge, centred vertically; its
  // buttons 180 x 46 in the middle, "Play" 70 and "Quit" 236 below its top.
  // Their faces are sampled 20 in from their left edge, away from the label.
  const float left = windowWidth - 240.0f + 20.0f + 20.0f;
  const float top = windowHeight / 2.0f - 150.0f;
  const float play = top + 70.0f + 23.0f;
  const float quit = top + 236.0f + 23.0f;
  const int up = 51;                // (0.2, 0.2, 0.2)
  const int over[3] = {66, 42, 26}; // the Over fill colour
  {
    const CapturedFrame first(folder / "frames" / "frame-30.png", windowWidth, windowHeight);
    ASSERT_TRUE(first.Loaded()) << output;
    ExpectFace(first.At(left, play), over[0], over[1], over[2], "Play selected at first");
    ExpectFace(first.At(left, quit), up, up, up, "Quit at first");
  }
  {
    const CapturedFrame slider(folder / "frames" / "frame-55.png", windowWidth, windowHeight);
    ASSERT_TRUE(slider.Loaded()) << output;
    ExpectFace(slider.At(left, play), up, up, up, "Play after moving down");
    ExpectFace(slider.At(left, quit), up, up, up, "Quit on the slider");
  }
  {
    const CapturedFrame last(folder / "frames" / "frame-85.png", windowWidth, windowHeight);
    ASSERT_TRUE(last.Loaded()) << output;
    ExpectFace(last.At(left, play), up, up, up, "Play at last");
    ExpectFace(last.At(left, quit), over[0], over[1], over[2], "Quit selected at last");
  }
  fs::remove_all(folder);
}
}
