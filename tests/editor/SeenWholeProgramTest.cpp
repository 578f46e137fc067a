// What the editor says is seen whole in the running game, as a person sees
// it: the editor's windows where they first appear in a game's window of
// 1024 x 576, the clicks and keys replayed, the presented frames captured.
// A reason over the Archetype window's "Name" field that names a folder
// and a file takes seven lines, one more than the folder tree let go of:
// its last line was cut; a paste note under a text field of
// the Object Editor ran off the window's right edge; and in full screen
// the editor's windows kept their places of the smaller window.
#include "EditorFrames.h"

#include "core/Utf8.h"
#include "editor/EditorLayout.h"
#include "support/CapturedFrame.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr std::uint8_t kEnd = 35;
constexpr std::uint8_t kControl = 0x11;

// Runs of the sample's editor, entered at frame 10
// (EditorSeenWholeDrive.lua), in a folder of the test's own.
class SeenWholeProgram : public ::testing::Test
{
protected:
  // The folder "eh-<name>-<process>": a short name, as the reasons said
  // name its path.
  void Start(const std::string& name)
  {
    m_Folder = std::make_unique<TestSupport::ProgramFolder>(name);
    m_Folder->KeepAfterFailure();
    m_Folder->CopySampleDataWith(TestSupport::kDebugScript,
                                 std::string(EMBERHOLLOW_TEST_DIR) + "/EditorSeenWholeDrive.lua");
    m_Folder->WriteWindowedSettings();
  }

  // Runs the game with the replay, capturing the frames, until the frame
  // `quitAt`; `environment` goes before its guard.
  TestSupport::ProgramRun Run(TestSupport::Replay& replay, std::vector<int> frames, int quitAt,
                              const std::string& environment = "")
  {
    replay.Write(m_Folder->Work() / "editor.replay");
    TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing(std::move(frames));
    options.environment = "EH_QUIT_AT=" + std::to_string(quitAt) + " " + environment + " " +
                          TestSupport::GuardCommand();
    options.arguments = "--playback=editor.replay";
    return m_Folder->Run(options);
  }

  std::unique_ptr<TestSupport::ProgramFolder> m_Folder;
};

// The rows of the Archetype window where it first appears that lie below
// its title bar, and its columns left of its own scroll bar.
constexpr int kArchetypeLeft = 8;
constexpr int kArchetypeRight = 266;
constexpr int kArchetypeTop = 340;
constexpr int kArchetypeBottom = 568;

// Whether the pixel is the grey of a scroll bar's grab, which no text and
// no window background of the editor shows.
bool ScrollBarGrey(const TestSupport::Rgba& pixel)
{
  return pixel.r > 60 && pixel.r < 120 && std::abs(pixel.r - pixel.g) < 6 &&
         std::abs(pixel.g - pixel.b) < 6;
}
}

// "New" with a name typed after the selected archetype's, asked and
// answered "Yes", while the Archetypes folder may not be written (the game
// run without root's file-permission override): the reason names the
// folder and the file, seven lines or more in the window's width.  Each of
// its lines is drawn whole over the "Name" field, none cut at the bottom
// of a room too small for it (which scrolled, its scroll bar beside it).
TEST_F(SeenWholeProgram, AReasonOfSevenLinesOverTheArchetypeNameIsDrawnWhole)
{
  Start("seen-whole-reason");
  std::string override;
  if (::geteuid() == 0)
  {
    if (!fs::exists("/usr/bin/setpriv"))
      GTEST_SKIP() << "root writes into a read-only folder unless setpriv takes that from it";
    override = "setpriv --bounding-set=-dac_override";
  }
  ASSERT_EQ(::chmod((m_Folder->Data() / "Archetypes").c_str(), 0555), 0);
  const auto before = TestSupport::FilesBelow(m_Folder->Data().string());
  TestSupport::Replay replay;
  replay.Click(40, 180, 508); // the "Name" field, after its text ("Boss")
  replay.Key(46, kEnd);
  for (const char c : std::string("StoolOfThe"))
    replay.Type(50, static_cast<char16_t>(c));
  for (const char c : std::string("Watchtower"))
    replay.Type(51, static_cast<char16_t>(c));
  // The window scrolled to its end, where "New" stands.
  replay.MoveMouse(60, 140, 450);
  replay.Buttons(62, FrameRecord::kWheelDown);
  replay.Click(70, 28, 512);   // "New"
  replay.Click(100, 221, 306); // "Yes"
  const TestSupport::ProgramRun run = Run(replay, {90, 130}, 140, override);
  ::chmod((m_Folder->Data() / "Archetypes").c_str(), 0755);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(
    run.output.find("[ERROR] Could not write the file " +
                    (m_Folder->Data() / "Archetypes" / "BossStoolOfTheWatchtower.txt").string() +
                    ": Permission denied (in its folder "),
    std::string::npos)
    << run.output;
  EXPECT_EQ(TestSupport::FilesBelow(m_Folder->Data().string()), before);

  // Nothing said before "Yes"; after it, seven lines or more, each as high
  // as the others (a line cut at the bottom of its room is lower), and no
  // scroll bar beside them.
  const TestSupport::CapturedFrame asked(m_Folder->Frame(90));
  const TestSupport::CapturedFrame said(m_Folder->Frame(130));
  ASSERT_TRUE(asked.Loaded() && said.Loaded()) << run.output;
  EXPECT_TRUE(EditorTest::WarningLines(asked, kArchetypeLeft, kArchetypeRight, kArchetypeTop,
                                       kArchetypeBottom)
                .empty());
  const auto lines = EditorTest::WarningLines(said, kArchetypeLeft, kArchetypeRight, kArchetypeTop,
                                              kArchetypeBottom);
  ASSERT_GE(lines.size(), 7u);
  int tallest = 0;
  for (const auto& [first, last] : lines)
    tallest = std::max(tallest, last - first + 1);
  for (const auto& [first, last] : lines)
    EXPECT_GE(3 * (last - first + 1), 2 * tallest)
      << "the line of rows " << first << " to " << last;
  int grey = 0;
  for (int y = lines.front().first; y <= lines.back().second; ++y)
    for (int x = kArchetypeLeft; x < kArchetypeRight; ++x)
      grey += ScrollBarGrey(said.Pixel(x, y));
  EXPECT_EQ(grey, 0) << "a scroll bar beside the reason";
}

// Reproducer: the note of a paste not taken (a clipboard of 7000 different
// characters beyond U+FFFF, more than a field can stand in for) under the
// Object Editor's "Model" field was 30 font heights wide from the field's
// left edge, and ran past the window's right edge (and the game's).  It
// wraps inside the window.  The clipboard is another program's (xclip), on
// an X server of the test's own.
TEST_F(SeenWholeProgram, APasteNoteUnderAnObjectEditorFieldWrapsInsideTheWindow)
{
  Start("seen-whole-paste");
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  std::string held;
  for (std::uint32_t code = 0x20000; code < 0x20000 + 7000; ++code)
    Util::AppendUtf8(held, code);
  const std::string heldFile = (m_Folder->Root() / "held.txt").string();
  TestSupport::WriteFile(heldFile, held);
  ASSERT_TRUE(screen.HoldClipboard(heldFile)) << "xclip (scripts/deps.sh installs it)";
  TestSupport::Replay replay;
  replay.Click(40, 78, 360);   // the Archetype window's tree opens
  replay.Click(60, 106, 383);  // its list of names
  replay.Click(80, 106, 404);  // Boss, shown in the Object Editor
  replay.Click(100, 787, 122); // its "Mesh" panel opens
  replay.Click(120, 900, 214); // the "Model" field
  replay.Key(130, kControl, 8);
  replay.Key(132, 'V', 2);
  const TestSupport::ProgramRun run =
    Run(replay, {125, 145}, 150, "SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display());
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));

  const EditorLayout::Place objects = EditorLayout::ObjectEditor(1024.0f, 576.0f);
  const int left = static_cast<int>(objects.x);
  const int right = static_cast<int>(objects.x + objects.width);
  const TestSupport::CapturedFrame before(m_Folder->Frame(125));
  const TestSupport::CapturedFrame noted(m_Folder->Frame(145));
  ASSERT_TRUE(before.Loaded() && noted.Loaded()) << run.output;
  // Under the field (its bottom at y 224), within the window's columns;
  // not a pixel of it right of the window.
  EXPECT_TRUE(EditorTest::WarningLines(before, left, right, 224, 576).empty());
  const auto inside = EditorTest::WarningLines(noted, left, right, 224, 576);
  EXPECT_GE(inside.size(), 4u);
  EXPECT_TRUE(EditorTest::WarningLines(noted, right, 1024, 0, 576).empty());
}

// Full screen (Alt+Enter, as a person presses it, on an X server of 1280 x
// 800 with a window manager) and back: the editor's windows stand at their
// first places for each size, their title bars where the layout puts them.
TEST_F(SeenWholeProgram, TheEditorsWindowsFollowTheWindowIntoFullScreenAndBack)
{
  Start("seen-whole-full-screen");
  TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  ASSERT_TRUE(screen.StartWindowManager()) << "openbox (scripts/deps.sh installs it)";
  TestSupport::Replay replay;
  const TestSupport::ProgramRun run =
    Run(replay, {50, 100, 180}, 190,
        "EH_ALT_ENTER_AT=60,140 SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display());
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  // The window took each size before the frame captured in it.
  std::istringstream lines(TestSupport::CheckLines(run.output));
  const std::pair<std::string, int> sizes[] = {
    {"1024 576", 50}, {"1280 800", 100}, {"1024 576", 180}};
  for (const auto& [size, before] : sizes)
  {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << run.output;
    const std::string start = "check window " + size + " at ";
    ASSERT_EQ(line.rfind(start, 0), 0u) << run.output;
    EXPECT_LT(std::stoi(line.substr(start.size())), before) << run.output;
  }

  const struct
  {
    int frame;
    int width;
    int height;
  } shown[] = {{50, 1024, 576}, {100, 1280, 800}, {180, 1024, 576}};
  for (const auto& s : shown)
  {
    SCOPED_TRACE("frame " + std::to_string(s.frame));
    const TestSupport::CapturedFrame frame(m_Folder->Frame(s.frame));
    ASSERT_TRUE(frame.Loaded()) << run.output;
    EXPECT_EQ(frame.Width(), s.width);
    EXPECT_EQ(frame.Height(), s.height);
    for (const EditorLayout::Placement place : {&EditorLayout::RoomEditor, &EditorLayout::Archetype,
                                                &EditorLayout::ObjectEditor, &EditorLayout::Random})
    {
      const EditorLayout::Place window =
        place(static_cast<float>(s.width), static_cast<float>(s.height));
      EXPECT_TRUE(EditorTest::ShowsTitleBar(frame, window)) << window.x << ", " << window.y;
    }
  }
}
