// Two games on one data folder, each a run of the sample's editor: game B
// holds an unsaved move of a room's first object and presses the Room
// Editor's "Save" three times, after game A changed that room's file.
// - A renames the archetype Guard to Guard2, held after its third step
//   (the room Arena rewritten) while B saves: B wrote its copy of Arena,
//   naming Guard, over the rename, which then ended with Arena naming an
//   archetype that no longer exists;
// - A is killed after that step (Entrance still to be written): B's first
//   Save made the rename whole and was refused, its second wrote B's copy
//   over it;
// - A saves Arena, whose file has a second name (ArenaTwin), and is
//   killed after its note: B's Save of ArenaTwin completed A's save and
//   wrote over it, A's edit left only in the backups.
// Each file keeps the other game's change whole, and every press of B's
// "Save" is refused for it.  And on a display of the test's own, an
// archetype that another program saved while the editor held an edit of
// it is asked about, and written over only once the person keeps the edit.
#include "RenameProgram.h"

#include "core/JournalRecord.h"
#include "support/CapturedFrame.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/TestFiles.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

namespace EditorTest
{
namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;

// The presses of B's "Save".
constexpr unsigned kSaves = 3;

// What a Save refused for a file changed since it was read says.
std::string ChangedSince(const std::string& path)
{
  return "Could not write the file " + path +
         ": It was changed since it was read (another program or game saved it); it was left "
         "as it is.";
}

// Game B: the sample's editor in the folder, the room's first object moved
// by `move` (EditorHeldSaveDrive.lua), held before its "Save" until the
// test lets it go (Saving), then pressing it kSaves times.
class HeldSaver
{
public:
  HeldSaver(const TestSupport::ProgramFolder& folder, const std::string& room, int move)
    : m_Ready((folder.Root() / "ready").string()), m_Go((folder.Root() / "save").string())
  {
    fs::remove(m_Ready);
    fs::remove(m_Go);
    TestSupport::Replay replay;
    for (unsigned press = 0; press < kSaves; ++press)
      replay.Click(60 + 15 * press, 231, 134); // the Room Editor's "Save"
    replay.Write(folder.Work() / "save.replay");
    TestSupport::ProgramOptions options;
    options.environment = "EH_ROOM='" + room + "' EH_MOVE=" + std::to_string(move) + " EH_READY='" +
                          m_Ready + "' EH_SAVE_WHEN='" + m_Go + "' " + TestSupport::GuardCommand();
    options.arguments = "--playback=save.replay";
    m_Run = std::async(std::launch::async, [&folder, options] { return folder.Run(options); });
    // B is waited for as long as it runs.
    while (!fs::exists(m_Ready) &&
           m_Run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    {
    }
  }
  HeldSaver(const HeldSaver&) = delete;
  HeldSaver& operator=(const HeldSaver&) = delete;

  // Lets B save, and waits for its end.
  TestSupport::ProgramRun Saving()
  {
    std::ofstream(m_Go) << "save\n";
    return m_Run.get();
  }

private:
  std::string m_Ready;
  std::string m_Go;
  std::future<TestSupport::ProgramRun> m_Run;
};

// Every file of the noted change holds what the change gives it.
void ExpectAsTheChangeLeavesIt(const Util::JournalRecord& record)
{
  for (const Util::JournalStep& step : record.steps)
    if (step.kind == Util::JournalStep::Kind::Move)
    {
      EXPECT_FALSE(fs::exists(step.path)) << step.path;
      EXPECT_EQ(ReadFile(step.to), step.before.value_or("")) << step.to;
    }
    else
      EXPECT_EQ(ReadFile(step.path), step.after) << step.path;
}

// The one note of a change in the player's folder; the test fails without.
Util::JournalRecord OnlyNote(const TestSupport::ProgramFolder& folder)
{
  Util::JournalRecord record;
  std::vector<fs::path> notes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder.AppData() / "Rewrites", error))
    if (entry.path().extension() == ".txt")
      notes.push_back(entry.path());
  EXPECT_EQ(notes.size(), 1u);
  if (notes.size() == 1)
  {
    EXPECT_TRUE(Util::ReadJournal(ReadFile(notes.front().string()), record));
  }
  return record;
}

class NewerFileProgram : public RenameProgram
{
protected:
  NewerFileProgram()
  {
    // Both games run the drive that holds B before its "Save".
    fs::copy_file(std::string(EMBERHOLLOW_TEST_DIR) + "/EditorHeldSaveDrive.lua",
                  m_Folder.Data() / TestSupport::kDebugScript,
                  fs::copy_options::overwrite_existing);
  }
};
}

TEST_F(NewerFileProgram, EverySaveOfARoomThatAnotherGamesRenameRewroteIsRefused)
{
  const auto sample = TestSupport::FilesBelow(m_Folder.Data().string());
  const struct
  {
    const char* what;
    const char* room;
    Then then;
  } cases[] = {
    {"the rename held after Arena, B saving meanwhile", "Arena", Then::GoesOn},
    {"the rename killed before Entrance", "Entrance", Then::Killed},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    HeldSaver other(m_Folder, c.room, 1);
    Util::JournalRecord record;
    TestSupport::ProgramRun saved;
    const TestSupport::ProgramRun rename = RenameHeld(
      3,
      [&] {
        record = OnlyNote(m_Folder);
        if (c.then == Then::GoesOn)
          saved = other.Saving();
      },
      c.then);
    if (c.then == Then::Killed)
      saved = other.Saving();
    EXPECT_EQ(rename.status, c.then == Then::Killed ? 128 + SIGKILL : 0) << rename.output;
    EXPECT_EQ(saved.status, 0) << saved.output;
    EXPECT_NE(saved.output.find("check saves"), std::string::npos) << saved.output;
    EXPECT_EQ(TestSupport::Occurrences(saved.output, ChangedSince(Room(c.room))), kSaves)
      << saved.output;
    ExpectAsTheChangeLeavesIt(record);
    EXPECT_EQ(ReadFile(Room(c.room)).find("Guard\n"), std::string::npos);

    for (const auto& [path, text] : sample)
      TestSupport::WriteFile(path, text);
    fs::remove(m_Folder.Data() / "Archetypes" / "Guard2.txt");
    fs::remove_all(m_Folder.AppData() / "Rewrites");
  }
}

// A's Save of Arena, a file of two names, is killed by strace at its first
// write of the file, its note standing (as KilledRoomSaveProgramTest does).
TEST_F(NewerFileProgram, ASaveThroughTheOtherNameOfARoomKeepsAnotherGamesKilledSaveWhole)
{
  if (std::system("strace -V >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed";
  const std::string arena = Room("Arena");
  const std::string twin = Room("ArenaTwin");
  ASSERT_EQ(::link(arena.c_str(), twin.c_str()), 0);
  const std::string old = ReadFile(arena);
  HeldSaver other(m_Folder, "ArenaTwin", 2);

  TestSupport::Replay replay;
  replay.Click(60, 231, 134); // the Room Editor's "Save"
  replay.Write(m_Folder.Work() / "killed.replay");
  TestSupport::ProgramOptions options;
  options.environment = "EH_ROOM=Arena " + TestSupport::GuardCommand() +
                        " strace -f -qq -o /dev/null -P '" + arena +
                        "' -e trace=write -e inject=write:signal=KILL";
  options.arguments = "--playback=killed.replay";
  options.killedByTest = true;
  const TestSupport::ProgramRun killed = m_Folder.Run(options);
  EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.output;
  const Util::JournalRecord record = OnlyNote(m_Folder);
  ASSERT_EQ(record.steps.size(), 1u);
  const std::string text = record.steps.front().after;
  EXPECT_TRUE(ReadFile(arena) == old);

  const TestSupport::ProgramRun saved = other.Saving();
  EXPECT_EQ(saved.status, 0) << saved.output;
  EXPECT_EQ(TestSupport::Occurrences(saved.output,
                                     "[WARNING] A change of data files did not finish (the save "
                                     "of the room Arena; its process ended part of the way): it "
                                     "is completed"),
            1u)
    << saved.output;
  EXPECT_EQ(TestSupport::Occurrences(saved.output, ChangedSince(twin)), kSaves) << saved.output;
  EXPECT_TRUE(ReadFile(arena) == text);
  EXPECT_TRUE(ReadFile(twin) == text);
}
}

namespace EditorTest
{
namespace
{
// Where the editor draws, in a game's window of 1024 x 576: the Archetype
// window's "Save" once the window is scrolled to its end, the "Keep
// Changes" of the question about a file changed, and the rows above the
// Archetype window's "Name" field where its reasons are said.
constexpr int kArchetypeSaveX = 31;
constexpr int kArchetypeSaveY = 551;
constexpr int kKeepChangesX = 250;
constexpr int kKeepChangesY = 326;

// The pixels of the warning colour of a reason over the Archetype window's
// "Name" field, scrolled to its end (x 14 to 266, y 340 to 428).
int ReasonPixels(const TestSupport::CapturedFrame& frame)
{
  return frame.PixelsNear({255, 115, 89, 255}, 12, 14, 340, 266, 428);
}
}

// On an X server of the test's own, in a game's window of 1024 x 576, as a
// person works: the archetype Guard picked in the Archetype window and
// changed, not saved; another program (cp) saves Guard.txt and
// RandomPresets.txt meanwhile.  The window's "Save" is refused, said over
// its "Name" field, and the question "Archetype file changed" asks; "Keep
// Changes" and "Save" again write the edit over the other program's text,
// saying so, the backup keeping that text.  The presets, which hold no
// change of the editor's, are read again (the Random window shows the
// other program's preset) and never written over.
TEST(NewerFileOnScreen, AnArchetypeSavedByAnotherProgramIsAskedAboutAndWrittenOverOnlyWhenKept)
{
  TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_FAIL() << "no X server (Xvfb) could be started; scripts/deps.sh installs it";
  TestSupport::ProgramFolder folder("newer-file");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/EditorNewerFileDrive.lua");
  folder.WriteWindowedSettings();
  const std::string guard = (folder.Data() / "Archetypes" / "Guard.txt").string();
  const std::string presets = (folder.Data() / "RandomPresets.txt").string();
  const std::string newer = ReadFile(guard) + "// saved by another program\n";
  std::string newerPresets = ReadFile(presets);
  ASSERT_EQ(newerPresets.rfind("Varied", 0), 0u);
  newerPresets.replace(0, 6, "Sandstorm");
  const std::string newerPath = (folder.Root() / "newer.txt").string();
  const std::string newerPresetsPath = (folder.Root() / "newer-presets.txt").string();
  TestSupport::WriteFile(newerPath, newer);
  TestSupport::WriteFile(newerPresetsPath, newerPresets);

  TestSupport::Replay replay;
  replay.Click(20, 78, 360);  // the tree's root, "Archetypes", opens
  replay.Click(25, 106, 383); // its list of names
  replay.Click(30, 106, 424); // Guard
  // The window scrolled to its end, where "Save" stands.
  replay.MoveMouse(55, 240, 509);
  for (unsigned frame : {57u, 59u, 61u})
    replay.Buttons(frame, FrameRecord::kWheelDown);
  replay.Click(80, kArchetypeSaveX, kArchetypeSaveY);
  replay.Click(110, kKeepChangesX, kKeepChangesY);
  replay.Click(130, kArchetypeSaveX, kArchetypeSaveY);
  replay.Write(folder.Work() / "newer.replay");
  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({45, 95, 145, 395});
  options.environment = "SDL_VIDEODRIVER=x11 DISPLAY=" + screen.Display() +
                        " EH_QUIT_AT=400 EH_NEWER='" + newerPath + "' EH_TARGET='" + guard +
                        "' EH_NEWER_PRESETS='" + newerPresetsPath + "' EH_PRESETS='" + presets +
                        "' " + TestSupport::GuardCommand();
  options.arguments = "--playback=newer.replay";
  const TestSupport::ProgramRun run = folder.Run(options);

  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("check edited Guard"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("check quit asked"), std::string::npos) << run.output;
  EXPECT_EQ(TestSupport::Occurrences(run.output, "[ERROR] " + ChangedSince(guard)), 1u)
    << run.output;
  // The edit is in the file, the other program's text in the backup.
  const std::string saved = ReadFile(guard);
  EXPECT_NE(saved.find("Position { 0 1 2 }"), std::string::npos) << saved;
  const std::string lead = "[WARNING] The save wrote over newer text of the file " + guard +
                           ", which another program or game saved there after the editor read "
                           "it (\"Keep Changes\" kept the editor's changes); the backup ";
  const std::size_t said = run.output.find(lead);
  ASSERT_NE(said, std::string::npos) << run.output;
  const std::size_t end = run.output.find(" keeps that text.", said);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(ReadFile(run.output.substr(said + lead.size(), end - said - lead.size())), newer);
  // The presets stay as the other program saved them.
  EXPECT_EQ(ReadFile(presets), newerPresets);
  EXPECT_TRUE(TestSupport::BackupsOf(presets).empty());

  // Seen where the person looks: the refusal over the "Name" field, with
  // the question open in front; then what the Save after "Keep Changes"
  // did, the question gone.
  const TestSupport::CapturedFrame before(folder.Frame(45));
  const TestSupport::CapturedFrame refused(folder.Frame(95));
  const TestSupport::CapturedFrame kept(folder.Frame(145));
  const TestSupport::CapturedFrame late(folder.Frame(395));
  EXPECT_GT(ReasonPixels(refused), 300);
  EXPECT_GT(ReasonPixels(kept), 300);
  int question = 0;
  for (int y = 260; y < 320; ++y)
    for (int x = 330; x < 700; ++x)
      question += !(refused.Pixel(x, y) == kept.Pixel(x, y));
  EXPECT_GT(question, 1000);
  // The Random window's "Presets" list shows the other program's preset.
  int shown = 0;
  for (int y = 376; y < 391; ++y)
    for (int x = 750; x < 900; ++x)
      shown += !(before.Pixel(x, y) == late.Pixel(x, y));
  EXPECT_GT(shown, 20);
}
}
