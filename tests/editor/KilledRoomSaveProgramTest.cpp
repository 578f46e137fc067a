// A room file of two names is saved through itself, so that both names
// lead to the new text; a game killed in the middle of that save left the
// room part new, part old.  Now the save is a noted change: the Room
// Editor's "Save" in the running sample, the game killed at each step of
// the save (after its note, in the middle of its write, at the cut, with
// the text whole before the note goes), leaves the room whole after the
// next start, through either name, said once where it was completed.
#include "core/JournalRecord.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;

// The notes of changes in the player's folder.
std::vector<std::string> ChangeNotes(const TestSupport::ProgramFolder& folder)
{
  std::vector<std::string> notes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder.AppData() / "Rewrites", error))
    if (entry.path().extension() == ".txt")
      notes.push_back(entry.path().string());
  return notes;
}

// A save killed at a step: where the game is killed (by strace, at its
// first call of a system call on the room's file: no step is waited for,
// the kill comes at the step itself), and whether the next start has
// anything to complete (and says so).
struct KilledSave
{
  const char* what;
  // The system call on the room's file at which the game is killed.
  const char* call;
  // Then the beginning of the new text is written over the old text, as
  // a kill in the middle of the write leaves it.
  bool midWrite;
  bool completes;
};

// Where the room's file of two names lies: at the room's place, or reached
// through a link there to a file in the data folder, or outside it.
enum class Kept
{
  AtTheRoomsPlace,
  InTheDataFolder,
  Outside,
};

// The Room Editor's "Save" of Arena in the running sample, whose file of
// two names lies where `kept` says, the game killed at the step; then the
// next start, which leaves the room whole through every name (and the link
// still a link), said once where it was completed.
void ExpectWholeAfterTheNextStart(const KilledSave& c, Kept kept, const std::string& name)
{
  TestSupport::ProgramFolder folder(name);
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/EditorHeldSaveDrive.lua");
  folder.WriteWindowedSettings();
  const std::string room = (folder.Data() / "Rooms" / "Arena.txt").string();
  // The room's file, and the text of the link that leads to it.
  std::string arena = room;
  std::string link;
  if (kept == Kept::InTheDataFolder)
  {
    arena = (folder.Data() / "Kept" / "Arena.txt").string();
    link = "../Kept/Arena.txt";
  }
  else if (kept == Kept::Outside)
  {
    arena = (folder.Root() / "Kept elsewhere" / "Arena.txt").string();
    link = arena;
  }
  // A comment longer than the save's text: the save drops it, so that
  // its cut has something to cut.
  TestSupport::WriteFile(arena, ReadFile(room) + "// " + std::string(4000, 'o') + "\n");
  if (!link.empty())
  {
    fs::remove(room);
    fs::create_symlink(link, room);
  }
  const std::string old = ReadFile(arena);
  const std::string otherName = (folder.Root() / "Arena of another name.txt").string();
  ASSERT_EQ(::link(arena.c_str(), otherName.c_str()), 0);
  TestSupport::Replay replay;
  replay.Click(60, 231, 134); // the Room Editor's "Save"
  replay.Write(folder.Work() / "save.replay");

  TestSupport::ProgramOptions options;
  options.environment = "EH_ROOM=Arena " + TestSupport::GuardCommand() +
                        " strace -f -qq -o /dev/null -P '" + arena + "' -e trace=" + c.call +
                        " -e inject=" + c.call + ":signal=KILL";
  options.arguments = "--playback=save.replay";
  options.killedByTest = true;
  const TestSupport::ProgramRun killed = folder.Run(options);
  EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.output;
  const std::vector<std::string> notes = ChangeNotes(folder);
  ASSERT_EQ(notes.size(), 1u) << killed.output;
  Util::JournalRecord record;
  ASSERT_TRUE(Util::ReadJournal(ReadFile(notes.front()), record));
  ASSERT_EQ(record.steps.size(), 1u);
  ASSERT_EQ(record.steps.front().kind, Util::JournalStep::Kind::Through);
  // The note names the room, and the link it is written through.
  EXPECT_EQ(record.steps.front().path, Util::AbsolutePath(room));
  EXPECT_EQ(record.steps.front().link, link);
  const std::string text = record.steps.front().after;
  ASSERT_LT(text.size(), old.size());
  const std::string left = ReadFile(arena);
  if (c.call == std::string("write"))
    EXPECT_TRUE(left == old);
  else if (c.call == std::string("ftruncate"))
    EXPECT_TRUE(left == text + old.substr(text.size()));
  else
    EXPECT_TRUE(left == text);
  if (c.midWrite)
  {
    // Through the file itself, as the write had left it.
    std::ofstream file(arena, std::ios::binary | std::ios::in | std::ios::out);
    file << text.substr(0, text.size() / 2);
  }

  TestSupport::ProgramOptions again;
  again.environment = TestSupport::GuardCommand();
  const TestSupport::ProgramRun next = folder.Run(again);
  EXPECT_TRUE(TestSupport::EndedWithoutReports(next));
  EXPECT_TRUE(ReadFile(arena) == text);
  EXPECT_TRUE(ReadFile(otherName) == text);
  if (!link.empty())
  {
    EXPECT_EQ(fs::read_symlink(room), link);
  }
  EXPECT_EQ(TestSupport::Occurrences(next.output,
                                     "[WARNING] A change of data files did not finish (the save "
                                     "of the room Arena; its process ended part of the way): it "
                                     "is completed"),
            c.completes ? 1u : 0u)
    << next.output;
  EXPECT_TRUE(ChangeNotes(folder).empty());
}
}

TEST(KilledRoomSaveProgram, AHardLinkedRoomSaveKilledAtEveryStepIsWholeAfterTheNextStart)
{
  if (std::system("strace -V >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed";
  const KilledSave cases[] = {
    {"after its note, before its write", "write", false, true},
    {"in the middle of its write", "write", true, true},
    {"at the cut", "ftruncate", false, true},
    {"with its text whole, before the note goes", "fsync", false, false},
  };
  for (const KilledSave& c : cases)
  {
    SCOPED_TRACE(c.what);
    ExpectWholeAfterTheNextStart(c, Kept::AtTheRoomsPlace,
                                 "killed-room-save-" + std::to_string(&c - cases));
  }
}

// A room kept as a link to a file of two names is saved through that file.
// Killed part of the way, the save left a note that named the file the
// link leads to, which every start called "none of the game's files" where
// it lay outside the data folder: the room stayed part new, part old.  Now
// the note names the room and its link, and the next start completes the
// save through that very link, wherever the file lies.
TEST(KilledRoomSaveProgram, ASaveOfARoomKeptAsALinkToAFileOfTwoNamesKilledIsWholeAfterTheNextStart)
{
  if (std::system("strace -V >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed";
  const struct
  {
    KilledSave save;
    Kept kept;
  } cases[] = {
    {{"outside, after its note, before its write", "write", false, true}, Kept::Outside},
    {{"outside, in the middle of its write", "write", true, true}, Kept::Outside},
    {{"outside, at the cut", "ftruncate", false, true}, Kept::Outside},
    {{"in the data folder, at the cut", "ftruncate", false, true}, Kept::InTheDataFolder},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.save.what);
    ExpectWholeAfterTheNextStart(c.save, c.kept,
                                 "killed-linked-room-save-" + std::to_string(&c - cases));
  }
}
