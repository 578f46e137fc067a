// Reproducer: the Archetype window's "Rename" of Guard to Guard2 while the
// room file PitCrossing (which holds a Guard) was read-only renamed
// Guard.txt and rewrote five rooms, then PitCrossing refused with an ERROR
// box, whose Abort ended the game before the rename's way back ran: five
// rooms and the archetype file stayed renamed, and at the next start
// PitCrossing's guard was an object of an archetype that did not exist.
// In the running sample, the rename is pressed as a person does (the
// Archetype window where it first appears in the game's window of 1024 x
// 576, the clicks and keys replayed) and reports are answered Abort: a room
// file read-only before the rename renames nothing, one made read-only
// after the rename looked at every file (the test switch holds the rename
// there) has every file written put back; either way no box is asked,
// every data file is as it was and the next start holds every room as
// before.  And the reason is seen where the window stands: it was said
// under the window's last button, below what its place shows, so that
// after "Yes" the window looked as before; it stands over the "Name" field,
// in the room the tree lets go of.
#include "EditorFrames.h"
#include "RenameProgram.h"

#include "editor/EditorLayout.h"
#include "support/CapturedFrame.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/TestFiles.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

namespace EditorTest
{
namespace
{
namespace fs = std::filesystem;

// The pixels of the warning colour of a reason (NameFault) in the rows
// given of the Archetype window where it first appears in the game's window
// of 1024 x 576 (from x 6 to 282, y 319 to 570).
int ReasonPixels(const fs::path& frame, int fromY, int toY)
{
  const TestSupport::CapturedFrame picture(frame);
  EXPECT_EQ(picture.Width(), 1024);
  EXPECT_EQ(picture.Height(), 576);
  return picture.PixelsNear({255, 115, 89, 255}, 12, 6, fromY, 282, toY);
}

// The top row of the Archetype window's "Name" field where the window
// first appears (the first row from y 400 down in which the field's face
// shows left of its text); -1 when it is not seen.
int NameFieldTop(const fs::path& frame)
{
  const TestSupport::CapturedFrame picture(frame);
  for (int y = 400; y < picture.Height(); ++y)
  {
    const TestSupport::Rgba pixel = picture.Pixel(16, y);
    if (std::abs(pixel.r - 29) <= 6 && std::abs(pixel.g - 46) <= 6 && std::abs(pixel.b - 72) <= 6)
      return y;
  }
  return -1;
}

// The first row, from `fromY` to before `toY`, in which the column `x`
// shows a button's face (over a window); -1 when none does.
int ButtonTop(const TestSupport::CapturedFrame& frame, int x, int fromY, int toY)
{
  for (int y = fromY; y < toY; ++y)
  {
    const TestSupport::Rgba pixel = frame.Pixel(x, y);
    if (std::abs(pixel.r - 34) <= 8 && std::abs(pixel.g - 71) <= 8 && std::abs(pixel.b - 108) <= 8)
      return y;
  }
  return -1;
}

class ArchetypeRenameProgram : public RenameProgram
{
protected:
  // What nothing renamed leaves: the run ended of itself (no box answered
  // Abort), the log's ERROR is the reason given, every data file is as it
  // was, the rooms named Guard before and after, and a new start holds
  // them as before, without a report.
  void ExpectNothingRenamed(const TestSupport::ProgramRun& run, const std::string& reason,
                            const std::map<std::string, std::string>& before)
  {
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string log = TestSupport::ReadFile((m_Folder.AppData() / "GameLog.log").string());
    EXPECT_EQ(TestSupport::Occurrences(
                log, "[ERROR] The archetype Guard is not renamed to Guard2: " + reason),
              1u)
      << log;
    EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Data().string()), before);
    // Said once "Yes" was answered, and not before, in what the window
    // shows: over the "Name" field (its top at y 498, or lower where a
    // reason longer than the tree's room moves it down), in the tree's room.
    EXPECT_EQ(ReasonPixels(m_Folder.Frame(115), 319, 570), 0);
    const int said = ReasonPixels(m_Folder.Frame(200), 319, 570);
    EXPECT_GT(said, 300);
    const int nameTop = NameFieldTop(m_Folder.Frame(200));
    EXPECT_GE(nameTop, 498);
    EXPECT_EQ(ReasonPixels(m_Folder.Frame(200), 400, nameTop), said);
    const std::string rooms = RoomLines(run.output, "before");
    EXPECT_NE(rooms.find("PitCrossing: Guard"), std::string::npos) << run.output;
    EXPECT_EQ(rooms.find("Guard 0"), std::string::npos) << run.output;
    EXPECT_EQ(RoomLines(run.output, "after"), rooms) << run.output;

    ::chmod(Room("PitCrossing").c_str(), 0644);
    const TestSupport::ProgramRun next = Start();
    EXPECT_TRUE(TestSupport::EndedWithoutReports(next));
    EXPECT_EQ(RoomLines(next.output, "before"), rooms) << next.output;
  }
};
}

TEST_F(ArchetypeRenameProgram, ARoomFileReadOnlyBeforeTheRenameRenamesNothingAndSaysWhy)
{
  ASSERT_EQ(::chmod(Room("PitCrossing").c_str(), 0444), 0);
  const auto before = TestSupport::FilesBelow(m_Folder.Data().string());
  const TestSupport::ProgramRun run = RenameGuard("");
  ExpectNothingRenamed(run,
                       "Could not write the file " + Room("PitCrossing") +
                         ": The file is read-only; it was left as it was before. No file was "
                         "changed.",
                       before);
}

TEST_F(ArchetypeRenameProgram, ARoomFileMadeReadOnlyDuringTheRenameHasEveryFilePutBack)
{
  const auto before = TestSupport::FilesBelow(m_Folder.Data().string());
  // The rename waits after its look at every file; meanwhile PitCrossing,
  // the last room it rewrites, becomes read-only.
  const TestSupport::ProgramRun run = RenameHeld(
    0, [this] { ::chmod(Room("PitCrossing").c_str(), 0444); }, Then::GoesOn);
  ExpectNothingRenamed(run,
                       "Could not write the file " + Room("PitCrossing") +
                         ": The file is read-only; it was left as it was before. Every file "
                         "changed before it was put back as it was.",
                       before);
}

// A room saved by another program while the rename waits after its look
// (here PitCrossing, the last room it rewrites, given a comment) was
// replaced by the rename's text, made from what the room held before.  Now
// the rename compares each file with what it read right before its step:
// it is refused, every file it wrote is put back, and the other program's
// save stays.
TEST_F(ArchetypeRenameProgram, ARoomSavedByAnotherProgramDuringTheRenameRefusesIt)
{
  const std::string saved = TestSupport::ReadFile(Room("PitCrossing")) + "// saved elsewhere\n";
  auto before = TestSupport::FilesBelow(m_Folder.Data().string());
  before[Room("PitCrossing")] = saved;
  const TestSupport::ProgramRun run = RenameHeld(
    0, [&] { TestSupport::WriteFile(Room("PitCrossing"), saved); }, Then::GoesOn);
  ExpectNothingRenamed(run,
                       "Could not write the file " + Room("PitCrossing") +
                         ": It was changed since it was read (another program or game saved it); "
                         "it was left as it is. Every file changed before it was put back as it "
                         "was.",
                       before);
}

// The rename moves Guard.txt, then rewrites the six rooms that name Guard,
// one after another.  Killed after the move or after any room's write, it
// left the rooms not yet rewritten naming an archetype that no longer
// existed.  Now the next start completes it from its note: every room
// names Guard2, and one WARNING names the change (none when only the note
// was left).
TEST_F(ArchetypeRenameProgram, ARenameKilledAfterAnyStepIsWholeAfterTheNextStart)
{
  const fs::path notes = m_Folder.AppData() / "Rewrites";
  const auto before = TestSupport::FilesBelow(m_Folder.Data().string());
  // The rooms as the first start holds them, named as the whole rename
  // leaves them.
  std::string renamed;
  for (int step = 1; step <= 7; ++step)
  {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    const TestSupport::ProgramRun run = RenameHeld(
      step, [] {}, Then::Killed);
    EXPECT_EQ(run.status, 128 + SIGKILL) << run.output;

    const TestSupport::ProgramRun next = Start();
    const std::string rooms = RoomLines(next.output, "before");
    ExpectEveryRoomRenamed(rooms, next.output);
    if (renamed.empty())
      renamed = rooms;
    EXPECT_EQ(rooms, renamed);
    const std::string log = TestSupport::ReadFile((m_Folder.AppData() / "GameLog.log").string());
    // Killed after its last step, before its note went, the rename is
    // whole: nothing to say.
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] A change of data files did not finish "
                                            "(the rename of the archetype Guard to Guard2; its "
                                            "process ended part of the way): it is completed"),
              step < 7 ? 1u : 0u)
      << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "does not exist!"), 0u) << log;
    EXPECT_FALSE(fs::exists(m_Folder.Data() / "Archetypes" / "Guard.txt"));

    // Back to the sample as it was, for the next kill.
    for (const auto& [path, bytes] : before)
      TestSupport::WriteFile(path, bytes);
    fs::remove(m_Folder.Data() / "Archetypes" / "Guard2.txt");
    fs::remove_all(notes);
  }
}

// Reproducer: what the start said of the rename it completed stood under
// the Room Editor's buttons, in the room of the window's reasons: it pushed
// "Play Level", "Biomes" and the mode controls out of the window's view,
// and it was there again after the editor was left and entered again.  It
// is said whole in the Room Editor's notice, beside the window, which
// looks as it does without it; read, and the editor left (F2) and entered
// again (F2), the notice is gone.
TEST_F(ArchetypeRenameProgram, TheNoticeOfARenameCompletedAtTheStartIsSeenWholeAndGoesOnceRead)
{
  const TestSupport::ProgramRun killed = RenameHeld(
    3, [] {}, Then::Killed);
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.output;
  constexpr std::uint8_t kF2 = 113;
  TestSupport::Replay replay;
  replay.Key(100, kF2, 3); // the editor -> the menu
  replay.Key(140, kF2, 3); // the menu -> the editor
  replay.Write(m_Folder.Work() / "again.replay");
  TestSupport::ProgramOptions again = TestSupport::ProgramOptions::Capturing({60, 200});
  again.environment = "EH_QUIT_AT=220 " + TestSupport::GuardCommand();
  again.arguments = "--playback=again.replay";
  const TestSupport::ProgramRun run = m_Folder.Run(again);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[WARNING] A change of data files did not finish"), std::string::npos)
    << run.output;

  const TestSupport::CapturedFrame said(m_Folder.Frame(60));
  const TestSupport::CapturedFrame reopened(m_Folder.Frame(200));
  ASSERT_TRUE(said.Loaded() && reopened.Loaded()) << run.output;
  // The notice's "Close" button comes after its texts: seen, it shows that
  // every line of them is in view above it.
  const EditorLayout::Place notice = EditorLayout::Notice(1024.0f, 576.0f);
  const int left = static_cast<int>(notice.x);
  const int right = static_cast<int>(notice.x + notice.width);
  const int titleBottom = static_cast<int>(notice.y) + 20;
  const int close = ButtonTop(said, left + 12, titleBottom, 576);
  ASSERT_GT(close, 0) << "no \"Close\" button in the notice's place";
  const auto lines = EditorTest::WarningLines(said, left, right, titleBottom, close);
  EXPECT_GE(lines.size(), 10u);
  // None of it in the Room Editor, whose controls stand where they stand
  // without a notice.
  const EditorLayout::Place roomEditor = EditorLayout::RoomEditor(1024.0f, 576.0f);
  const int roomLeft = static_cast<int>(roomEditor.x) + 2;
  const int roomRight = static_cast<int>(roomEditor.x + roomEditor.width) - 16;
  const int roomBottom = static_cast<int>(roomEditor.y + roomEditor.height) - 2;
  EXPECT_TRUE(EditorTest::WarningLines(said, roomLeft, roomRight, titleBottom, roomBottom).empty());
  // Gone once the editor was left and entered again.
  EXPECT_LT(ButtonTop(reopened, left + 12, titleBottom, 576), 0);
  EXPECT_TRUE(
    EditorTest::WarningLines(reopened, roomLeft, roomRight, titleBottom, roomBottom).empty());
  // From "Play Level" down (the room's name above it differs: the editor
  // came back on the room the script made current), the Room Editor shows
  // the same with the notice and without it.
  int differ = 0;
  for (int y = 150; y < roomBottom; ++y)
    for (int x = roomLeft; x < roomRight; ++x)
    {
      const TestSupport::Rgba a = said.Pixel(x, y);
      const TestSupport::Rgba b = reopened.Pixel(x, y);
      differ += std::abs(a.r - b.r) > 40 || std::abs(a.g - b.g) > 40 || std::abs(a.b - b.b) > 40;
    }
  EXPECT_EQ(differ, 0);
}
}
