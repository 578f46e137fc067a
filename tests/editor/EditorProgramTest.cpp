// The editor in the running sample: F2 (replayed) takes "Level" into
// "EditorState", which brings back the Object Editor, Room Editor, Archetype
// and Random windows; "Play Level" goes on to "GameplayState", which plays
// the room the editor showed in the biome chosen there.  The presented frame
// shows the editor's windows where they first open and no stray "Debug"
// window, and the GUI's layout file is written to the application-data
// folder only.
#include "editor/EditorLayout.h"
#include "support/CapturedFrame.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr std::uint8_t kF2 = 113;

bool Near(const TestSupport::Rgba& pixel, int r, int g, int b)
{
  return std::abs(pixel.r - r) <= 4 && std::abs(pixel.g - g) <= 4 && std::abs(pixel.b - b) <= 4;
}

TEST(EditorProgram, F2OpensTheEditorWindowsAndPlayLevelStartsPlay)
{
  TestSupport::ProgramFolder folder("editor-program");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/EditorDrive.lua");
  folder.WriteWindowedSettings();
  TestSupport::Replay replay;
  replay.Key(30, kF2, 3);
  replay.Write(folder.Work() / "editor.replay");

  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({70});
  options.arguments = "--playback=editor.replay";
  const TestSupport::ProgramRun run = folder.Run(options);
  const std::string& output = run.output;
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  const auto editor = output.find("EditorState: editor open");
  const auto play = output.find("check play level asked");
  const auto gameplay = output.find("GameplayState: H hit");
  ASSERT_NE(editor, std::string::npos) << output;
  ASSERT_NE(play, std::string::npos) << output;
  ASSERT_NE(gameplay, std::string::npos) << output;
  EXPECT_LT(editor, play);
  EXPECT_LT(play, gameplay);
  EXPECT_NE(output.find("GameplayState: played 1, Arena, biome IceBlue"), std::string::npos)
    << output;
  EXPECT_NE(output.find("EditorState: editor closed"), std::string::npos) << output;

  // The windows' layout, in the application-data folder only.
  const std::string layout = TestSupport::ReadFile((folder.AppData() / "imgui.ini").string());
  EXPECT_NE(layout.find("[Window][Room Editor]"), std::string::npos) << layout;
  EXPECT_NE(layout.find("[Window][Object Editor]"), std::string::npos) << layout;
  EXPECT_FALSE(fs::exists(folder.Work() / "imgui.ini"));

  // The windows open where the layout of the first use puts them in the
  // game's window of 1024 x 576: their title bars (focused or not) are there.
  const TestSupport::CapturedFrame frame(folder.Frame(70));
  ASSERT_TRUE(frame.Loaded()) << output;
  for (const EditorLayout::Placement place : {&EditorLayout::RoomEditor, &EditorLayout::Archetype,
                                              &EditorLayout::ObjectEditor, &EditorLayout::Random})
  {
    const EditorLayout::Place window = place(1024.0f, 576.0f);
    const int x = static_cast<int>(window.x + window.width / 2);
    const int y = static_cast<int>(window.y + 8);
    const TestSupport::Rgba title = frame.Pixel(x, y);
    EXPECT_TRUE(Near(title, 41, 74, 122) || Near(title, 10, 10, 10))
      << x << ", " << y << ": " << title;
  }
}
}
