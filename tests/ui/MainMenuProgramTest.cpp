// The sample's main menu in the running program, driven by a replayed
// keyboard: the arrow keys move the highlight from "Play" down to the
// volume slider, raise the volume and go on to "Quit", and Space clicks it,
// which ends the program.  The presented frames show the highlighted
// button in its Over look and the others in their Up look.  And the menu in
// a window smaller than the full screen the program asked for, clicked with
// a replayed mouse.
#include "UiTestSupport.h"

#include "support/Replay.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr std::uint8_t kSpace = 32;
constexpr std::uint8_t kRight = 39;
constexpr std::uint8_t kDown = 40;

void ExpectFace(const UiTest::Rgba& pixel, int r, int g, int b, const std::string& what)
{
  EXPECT_NEAR(pixel.r, r, 3) << what << " " << pixel;
  EXPECT_NEAR(pixel.g, g, 3) << what << " " << pixel;
  EXPECT_NEAR(pixel.b, b, 3) << what << " " << pixel;
}

TEST(MainMenuProgram, TheKeyboardMovesThroughTheMenuStepsTheSliderAndQuits)
{
  const TestSupport::ProgramFolder folder("ui-mainmenu");
  folder.CopySampleDataWith(TestSupport::kDebugScript, UiTest::kTestDir + "/MainMenuDrive.lua");
  folder.WriteWindowedSettings();
  // Down to the slider, right to raise it, down to "Quit", Space to click.
  TestSupport::Replay replay;
  replay.Key(40, kDown, 3);
  replay.Key(60, kRight, 3);
  replay.Key(70, kDown, 3);
  replay.Key(95, kSpace, 3);
  replay.Write(folder.Work() / "menu.replay");

  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({30, 55, 85});
  options.arguments = "--playback=menu.replay";
  const TestSupport::ProgramRun run = folder.Run(options);
  const std::string& output = run.output;
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  // The slider starts at the music volume of the settings (0.4 when none
  // is stored) and one step raises it; the volume it set is kept.
  EXPECT_NE(output.find("Level: music volume 40%\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Level: music volume 50%\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Level: quit clicked (player 4)"), std::string::npos) << output;
  const std::string settings = TestSupport::ReadFile((folder.AppData() / "Settings.txt").string());
  EXPECT_NE(settings.find("\n  MusicVolume 0.5\n"), std::string::npos) << settings;
  EXPECT_EQ(output.find("check no quit through the menu"), std::string::npos) << output;
  ASSERT_NE(output.find("check window "), std::string::npos) << output;

  // The menu: 220 x 300, 20 from the right edge, centred vertically; its
  // buttons 180 x 46 in the middle, "Play" 70 and "Quit" 236 below its top.
  // Their faces are sampled 20 in from their left edge, away from the label.
  const UiTest::WindowFrame first(folder.Frame(30), output);
  const UiTest::WindowFrame slider(folder.Frame(55), output);
  const UiTest::WindowFrame last(folder.Frame(85), output);
  const UiTest::WindowSize& window = first.Window();
  ASSERT_GT(window.width, 0) << output;
  const float left = window.width - 240.0f + 20.0f + 20.0f;
  const float top = window.height / 2.0f - 150.0f;
  const float play = top + 70.0f + 23.0f;
  const float quit = top + 236.0f + 23.0f;
  const int up = 51;                // (0.2, 0.2, 0.2)
  const int over[3] = {66, 42, 26}; // the Over fill colour

  ASSERT_TRUE(first.Loaded()) << output;
  ExpectFace(first.At(left, play), over[0], over[1], over[2], "Play selected at first");
  ExpectFace(first.At(left, quit), up, up, up, "Quit at first");
  ASSERT_TRUE(slider.Loaded()) << output;
  ExpectFace(slider.At(left, play), up, up, up, "Play after moving down");
  ExpectFace(slider.At(left, quit), up, up, up, "Quit on the slider");
  ASSERT_TRUE(last.Loaded()) << output;
  ExpectFace(last.At(left, play), up, up, up, "Play at last");
  ExpectFace(last.At(left, quit), over[0], over[1], over[2], "Quit selected at last");
}

// The volume slider starts at the music volume stored in the settings and
// leaves it as it is; its label shows the percentage every time the menu
// shows, also after a game in between.
TEST(MainMenuProgram, TheVolumeSliderStartsAtTheStoredMusicVolume)
{
  const TestSupport::ProgramFolder folder("ui-menuvolume");
  folder.CopySampleDataWith(TestSupport::kDebugScript, UiTest::kTestDir + "/MenuVolumeDrive.lua");
  std::filesystem::create_directories(folder.AppData());
  std::ofstream(folder.AppData() / "Settings.txt")
    << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n  MusicVolume 0.25\n}\n";
  const TestSupport::ProgramRun run = folder.Run();
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_EQ(TestSupport::CheckLines(run.output), "check menu first 0.25 0.25 Music volume 25%\n"
                                                 "check menu again 0.25 0.25 Music volume 25%\n")
    << run.output;
  EXPECT_EQ(run.output.find("Level: music volume 50%"), std::string::npos) << run.output;
  const std::string settings = TestSupport::ReadFile((folder.AppData() / "Settings.txt").string());
  EXPECT_NE(settings.find("\n  MusicVolume 0.25\n"), std::string::npos) << settings;
}
}

namespace
{
// The program asks for full screen (the stored settings' default) and does
// not get it: under SDL's offscreen driver the window reports the display's
// size while its surface keeps the window's, and on an X server without a
// window manager nothing enlarges the window while SDL reports the
// monitor's size.  The picture, the menu and the mouse follow the size the
// window really has: the captured frame is the window's, the menu panel is
// in view at the window's right edge, and a click on "Play" there (a tap
// within one frame) starts play.
void ExpectTheMenuFitsTheWindowAndPlayStarts(const std::string& name,
                                             const std::string& environment)
{
  const TestSupport::ProgramFolder folder(name);
  folder.CopySampleDataWith(TestSupport::kDebugScript, UiTest::kTestDir + "/PlayClickDrive.lua");
  // The window is made at 1024 x 576; "Play" is 70 + 23 below the top of
  // the 300 high menu, centred vertically, and 20 + 90 in from its left,
  // 240 from the right edge.
  const int width = 1024;
  const int height = 576;
  const int playX = width - 240 + 20 + 90;
  const int playY = height / 2 - 150 + 70 + 23;
  // The cursor moves there in frame 30 and clicks in frame 40, the press
  // and the release in that one frame (a tap shorter than a frame).
  TestSupport::Replay replay;
  replay.MoveMouse(30, playX, playY);
  replay.Buttons(40, FrameRecord::kLeftDown | FrameRecord::kLeftUp);
  replay.Write(folder.Work() / "click.replay");

  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({35});
  options.environment = environment;
  options.arguments = "--playback=click.replay";
  const TestSupport::ProgramRun run = folder.Run(options);
  const std::string& output = run.output;
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  // The run's HOME is fresh, without ~/.cache: the font library keeps its
  // cache in the game's own folder and does not complain.
  EXPECT_EQ(output.find("Fontconfig"), std::string::npos) << output;
  EXPECT_EQ(TestSupport::CheckLine(output, "check window "), "check window 1024 576") << output;
  EXPECT_NE(output.find("Level: play clicked (player 4)"), std::string::npos) << output;
  EXPECT_NE(output.find("GameplayState: room 1 of"), std::string::npos) << output;

  const TestSupport::CapturedFrame frame(folder.Frame(35));
  ASSERT_TRUE(frame.Loaded()) << output;
  EXPECT_EQ(frame.Width(), width);
  EXPECT_EQ(frame.Height(), height);
  // "Play", selected by the menu's graph, in its Over look; the menu's
  // orange outline to the right of it, 20 from the window's right edge.
  ExpectFace(frame.Pixel(width - 240 + 20 + 20, playY), 66, 42, 26, "Play");
  const UiTest::Rgba outline = frame.Pixel(width - 20 - 1, height / 2);
  EXPECT_GT(outline.r, 150) << "the menu's right outline " << outline;
}
}

TEST(MainMenuProgram, ARefusedFullScreenShowsTheWholeMenuAndAClickOnPlayStartsPlay)
{
  ExpectTheMenuFitsTheWindowAndPlayStarts("ui-refused-offscreen", "");
}

TEST(MainMenuProgram, OnAnXServerWithoutWindowManagerTheMenuFitsTheWindowToo)
{
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  ExpectTheMenuFitsTheWindowAndPlayStarts("ui-refused-x11",
                                          "SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display());
}
