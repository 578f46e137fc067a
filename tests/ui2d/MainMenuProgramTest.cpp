// The sample's main menu in the running program, driven by a replayed
// keyboard: the arrow keys move the highlight from "Play" down to the
// volume slider, raise the volume and go on to "Quit", and Space clicks it,
// which ends the program.  The presented frames show the highlighted
// button in its Over look and the others in their Up look.
#include "Ui2dTestSupport.h"

#include "input/InputRecorder.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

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

void ExpectFace(const Ui2dTest::Rgba& pixel, int r, int g, int b, const std::string& what)
{
  EXPECT_NEAR(pixel.r, r, 3) << what << " " << pixel;
  EXPECT_NEAR(pixel.g, g, 3) << what << " " << pixel;
  EXPECT_NEAR(pixel.b, b, 3) << what << " " << pixel;
}

TEST(MainMenuProgram, TheKeyboardMovesThroughTheMenuStepsTheSliderAndQuits)
{
  const TestSupport::ProgramFolder folder("ui2d-mainmenu");
  folder.CopySampleDataWith(TestSupport::kDebugScript, Ui2dTest::kTestDir + "/MainMenuDrive.lua");
  folder.WriteWindowedSettings();
  // Down to the slider, right to raise it, down to "Quit", Space to click.
  WriteReplay(folder.Work() / "menu.replay",
              {{40, kDown}, {60, kRight}, {70, kDown}, {95, kSpace}});

  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({30, 55, 85});
  options.arguments = "--playback=menu.replay";
  const TestSupport::ProgramRun run = folder.Run(options);
  const std::string& output = run.output;
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_NE(output.find("Level: music volume 50%\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Level: music volume 60%\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Level: quit clicked (player 4)"), std::string::npos) << output;
  EXPECT_EQ(output.find("check no quit through the menu"), std::string::npos) << output;
  ASSERT_NE(output.find("check window "), std::string::npos) << output;

  // The menu: 220 x 300, 20 from the right edge, centred vertically; its
  // buttons 180 x 46 in the middle, "Play" 70 and "Quit" 236 below its top.
  // Their faces are sampled 20 in from their left edge, away from the label.
  const Ui2dTest::WindowFrame first(folder.Frame(30), output);
  const Ui2dTest::WindowFrame slider(folder.Frame(55), output);
  const Ui2dTest::WindowFrame last(folder.Frame(85), output);
  const Ui2dTest::WindowSize& window = first.Window();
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
}
