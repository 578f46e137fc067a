// The "Name" field of the Archetype window in the running sample, on an X
// server of the test's own (the desktop's clipboard is the only way to give
// a name of characters beyond U+FFFF, and the clipboard's holder is another
// program there): the clicks and keys are replayed, and what the window
// showed is read from captured frames.
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "support/CapturedFrame.h"
#include "support/ClipboardHolder.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/ScreenWindows.h"
#include "support/ShapedWords.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TestSupport::TextOf;

// The "Name" field and "Copy" of the Archetype window where it first
// appears in the game's window of 1024 x 576.
constexpr int kNameX = 100;
constexpr int kNameY = 508;
constexpr int kCopyX = 89;
constexpr int kCopyY = 554;

// A key pressed in the frame (a virtual-key code).
void Press(TestSupport::Replay& replay, unsigned frame, int key)
{
  replay.Key(frame, static_cast<std::uint8_t>(key));
}

// Ctrl held over a key pressed in the frame.
void ControlKey(TestSupport::Replay& replay, unsigned frame, std::uint8_t key)
{
  replay.Key(frame - 2, static_cast<std::uint8_t>(Platform::VK_CONTROL), 6);
  replay.Key(frame, key);
}

// A click into the "Name" field, its text selected (Ctrl+A) and the
// clipboard pasted over it (Ctrl+V), from the frame on for 24 frames.
void PasteIntoName(TestSupport::Replay& replay, unsigned frame)
{
  replay.Click(frame, kNameX, kNameY);
  ControlKey(replay, frame + 10, 'A');
  ControlKey(replay, frame + 20, 'V');
}

// The pixels of the warning colour of a reason in the rows over the "Name"
// field of the Archetype window (x 6 to 282, y 319 to 498).
int ReasonPixels(const fs::path& frame)
{
  return TestSupport::CapturedFrame(frame).PixelsNear({255, 115, 89, 255}, 12, 6, 319, 282, 498);
}

// The sample with tests/editor/EditorPasteDrive.lua for its debug script,
// run in a window of 1024 x 576 on the test's X server.
class NameFieldProgram : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Screen = std::make_unique<TestSupport::VirtualScreen>();
    if (m_Screen->Display().empty())
      GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
    // The server resets whenever its last client leaves (a holder of the
    // clipboard ending between two cases) and refuses the next one while
    // it does; a client of the test's own keeps it from resetting.
    m_Held = std::make_unique<TestSupport::HeldConnection>(m_Screen->Display());
    m_Folder.KeepAfterFailure();
    m_Folder.CopySampleDataWith(TestSupport::kDebugScript,
                                std::string(EMBERHOLLOW_TEST_DIR) + "/EditorPasteDrive.lua");
    m_Folder.WriteWindowedSettings();
  }

  // Runs the game on the replay, quitting at frame `quitAt`, with the
  // frames given captured and the drive's memory measured at `measureAt`.
  TestSupport::ProgramRun Run(TestSupport::Replay& replay, int quitAt, std::vector<int> captured,
                              int measureAt = 20)
  {
    replay.Write(m_Folder.Work() / "fields.replay");
    TestSupport::ProgramOptions options =
      TestSupport::ProgramOptions::Capturing(std::move(captured));
    options.environment = "SDL_VIDEODRIVER=x11 DISPLAY=" + m_Screen->Display() +
                          " EH_QUIT_AT=" + std::to_string(quitAt) +
                          " EH_MEASURE_AT=" + std::to_string(measureAt) + " " +
                          TestSupport::GuardCommand();
    options.arguments = "--playback=fields.replay";
    return m_Folder.Run(options);
  }

  std::unique_ptr<TestSupport::VirtualScreen> m_Screen;
  std::unique_ptr<TestSupport::HeldConnection> m_Held;
  TestSupport::ProgramFolder m_Folder{"name-field"};
};

// The archetype files below the folder whose name (without ".txt") is one
// of the names.
std::map<std::string, std::string> ArchetypeFilesNamed(const fs::path& folder,
                                                       const std::vector<std::string>& names)
{
  std::map<std::string, std::string> found;
  for (const auto& [path, text] : TestSupport::FilesBelow(folder.string()))
    for (const std::string& name : names)
      if (fs::path(path).filename() == name + ".txt")
        found[name] = path;
  return found;
}

// The numbers of the line of the output that starts with `start`.
std::vector<double> CheckNumbers(const std::string& output, const std::string& start)
{
  std::istringstream line(TestSupport::CheckLine(output, start).substr(start.size()));
  std::vector<double> numbers;
  for (double number = 0; line >> number;)
    numbers.push_back(number);
  return numbers;
}
}

// Reproducer: the Bengali word for a rally, written as Bengali is (RA, a
// zero-width joiner, the virama and YA: RA with ya-phala), was refused; a
// fire, a joiner and a fire (which shows as two fires) and a fire with an
// emoji selector (a fire either way) were taken, each beside the names
// without them.  Now "Copy" makes the Bengali archetype, and the two emoji
// names are refused over the "Name" field, with no file written.
TEST_F(NameFieldProgram, TheBengaliWordIsTakenAndEmojiThatNoSequenceJoinsAreRefused)
{
  if (std::system("command -v xclip >/dev/null 2>&1") != 0)
    GTEST_FAIL() << "no xclip to put the emoji on the clipboard; scripts/deps.sh installs it";
  const std::u16string rally = u"\u09B0\u200D\u09CD\u09AF\u09BE\u09B2\u09BF";
  const std::string rallyName = TextOf({0x09B0, 0x200D, 0x09CD, 0x09AF, 0x09BE, 0x09B2, 0x09BF});
  const std::string fireSelector = TextOf({0x1F525, 0xFE0F});
  const std::string fireJoined = TextOf({0x1F525, 0x200D, 0x1F525});
  // The clipboard holds a fire, its selector, a joiner and a fire: the
  // selector's name is the first two, the joiner's the rest.
  const std::string held = TextOf({0x1F525, 0xFE0F, 0x200D, 0x1F525});
  const TestSupport::TemporaryFolder scratch("emberhollow-names");
  const std::string xclip = "DISPLAY=" + m_Screen->Display() + " xclip -selection clipboard ";
  ASSERT_EQ(
    std::system((xclip + "-i " + scratch.Write("held.txt", held) + " >/dev/null 2>&1").c_str()), 0);
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (TestSupport::ReadFile(scratch / "out.txt") != held &&
         std::chrono::steady_clock::now() < deadline)
    std::system((xclip + "-o > " + (scratch / "out.txt") + " 2>/dev/null").c_str());
  ASSERT_EQ(TestSupport::ReadFile(scratch / "out.txt"), held);

  TestSupport::Replay replay;
  // The Bengali word typed over the field's text, copied to an archetype
  // of that name, and "Yes" to the question in the middle of the window
  // (its width is that of its text, the word drawn in the Bengali font).
  replay.Click(30, kNameX, kNameY);
  ControlKey(replay, 40, 'A');
  for (std::size_t i = 0; i < rally.size(); ++i)
    replay.Type(46 + static_cast<unsigned>(i), rally[i]);
  replay.Click(60, kCopyX, kCopyY);
  replay.Click(80, 321, 307);
  // The fire and its selector pasted, the rest taken away, "Copy".
  PasteIntoName(replay, 110);
  Press(replay, 136, Platform::VK_END);
  Press(replay, 140, Platform::VK_BACK);
  Press(replay, 144, Platform::VK_BACK);
  replay.Click(150, kCopyX, kCopyY);
  // The fire, the joiner and the fire: pasted, the selector taken away.
  PasteIntoName(replay, 180);
  Press(replay, 206, Platform::VK_HOME);
  Press(replay, 210, Platform::VK_RIGHT);
  Press(replay, 214, Platform::VK_DELETE);
  replay.Click(220, kCopyX, kCopyY);
  const TestSupport::ProgramRun run = Run(replay, 250, {148, 165, 218, 235});
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));

  const auto made =
    ArchetypeFilesNamed(m_Folder.Data() / "Archetypes", {rallyName, fireSelector, fireJoined});
  EXPECT_EQ(made.count(rallyName), 1u) << run.output;
  EXPECT_EQ(made.count(fireSelector), 0u);
  EXPECT_EQ(made.count(fireJoined), 0u);
  // Each emoji name is refused over the field once "Copy" is pressed, and
  // not before.
  EXPECT_EQ(ReasonPixels(m_Folder.Frame(148)), 0);
  EXPECT_GT(ReasonPixels(m_Folder.Frame(165)), 100);
  EXPECT_EQ(ReasonPixels(m_Folder.Frame(218)), 0);
  EXPECT_GT(ReasonPixels(m_Folder.Frame(235)), 100);
}

// Reproducer: the clipboard was read on the frame's thread without a bound:
// a holder that handed its text over a byte every two seconds held the game
// without a frame for minutes, and one that flooded a gibibyte took the
// game to gigabytes (and ended it under a memory limit).  Pasted into the
// "Name" field, each now leaves the game drawing frames within the read's
// bound (kClipboardReadSeconds) and its memory where it was, and the reason
// is said over the field and in the log (where the flood was not said).
TEST_F(NameFieldProgram, AHolderThatTricklesOrFloodsLeavesTheGameDrawingFramesAndSaysWhy)
{
  using TestSupport::ClipboardHolder;
  const std::string seconds = std::to_string(Platform::kClipboardReadSeconds);
  const struct
  {
    const char* name;
    std::string how;
    std::string logged;
  } holders[] = {
    {"a byte every two seconds", ClipboardHolder::Trickle(2000),
     "did not hand all of it over within " + seconds + " seconds"},
    {"a gibibyte in pieces of a mebibyte", ClipboardHolder::Flood(1ull << 30, 1ull << 20),
     "handed over more than 251 bytes, the most the field takes, and did not finish within " +
       seconds + " seconds"},
  };
  for (const auto& h : holders)
  {
    SCOPED_TRACE(h.name);
    const TestSupport::TemporaryFolder scratch("emberhollow-holder");
    const ClipboardHolder holder(m_Screen->Display(), h.how, scratch / "holder.txt");
    ASSERT_TRUE(holder.WaitUntilHolding());
    TestSupport::Replay replay;
    PasteIntoName(replay, 30);
    const TestSupport::ProgramRun run = Run(replay, 110, {46, 100}, 46);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
    const std::string log = TestSupport::ReadFile((m_Folder.AppData() / "GameLog.log").string());
    EXPECT_NE(log.find("[WARNING] The clipboard's text could not be read: the program that holds "
                       "it " +
                       h.logged + "; nothing was pasted."),
              std::string::npos)
      << log;

    // The frames went on: the longest waited for the read's bound at most
    // (and what a loaded machine adds to a frame).
    const std::vector<double> longest = CheckNumbers(run.output, "check longest frame ");
    ASSERT_EQ(longest.size(), 1u) << run.output;
    EXPECT_LT(longest[0], 2.0 * Platform::kClipboardReadSeconds) << run.output;
    // The peak of the game's memory from before the paste to the end grew
    // by less than 64 MiB (kB here).
    const std::vector<double> memory = CheckNumbers(run.output, "check memory ");
    ASSERT_EQ(memory.size(), 2u) << run.output;
    EXPECT_GT(memory[0], 0.0) << run.output;
    EXPECT_LT(memory[1] - memory[0], 64.0 * 1024) << run.output;
    // Said over the field once pasted, and not before.
    EXPECT_EQ(ReasonPixels(m_Folder.Frame(46)), 0);
    EXPECT_GT(ReasonPixels(m_Folder.Frame(100)), 100);
    // The holder was asked once and let go.
    EXPECT_EQ(holder.Asked(), 1u);
    EXPECT_TRUE(holder.WaitUntilEnded(1));
  }
}
