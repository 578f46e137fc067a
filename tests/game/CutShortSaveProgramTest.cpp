// A room file of two names is saved through itself; a save whose process
// was killed part of the way left it part new, part old, and the next start
// left the room out ("left out of the rooms"), with no room to play.  Now
// the save is a noted change, and the next start completes it from its
// note, says so in one WARNING naming the file, and plays the room.
#include "core/Files.h"
#include "core/NoteFile.h"
#include "core/Replacement.h"
#include "support/Fork.h"
#include "support/Guard.h"
#include "support/KilledRewrite.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::RewriteKill;

// The sample's arena as the room "Cave", of the difficulty given, filled up
// to about `bytes` bytes with a comment after its block.
std::string CaveText(int difficulty, std::size_t bytes)
{
  std::string text = ReadFile(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/Rooms/Arena.txt");
  const std::string entry = "Difficulty 5";
  text.replace(text.find(entry), entry.size(), "Difficulty " + std::to_string(difficulty));
  const std::string line = "\n// " + std::string(70, static_cast<char>('0' + difficulty));
  while (text.size() < bytes)
    text += line;
  return text + "\n";
}

// The application-data home of this test process: the children that are
// killed write their notes and backups there, and the game runs on it.
std::string DataHome()
{
  const std::string appData = Util::GetAppDataDirectory();
  const std::string below = "Halvick/VornGame/";
  return appData.substr(0, appData.size() - below.size());
}

// The lines of the output that hold the part.
std::string LinesWith(const std::string& output, const std::string& part)
{
  std::istringstream lines(output);
  std::string found;
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos)
      found += line + "\n";
  return found;
}
}

// What the start says of a save of the cave through itself that it made
// whole, up to what it did.
std::string Settled(const std::string& cave)
{
  return "[WARNING] A change of data files did not finish (the rewrite of the file " + cave +
         "; its process ended part of the way): ";
}

TEST(CutShortSave, TheNextStartCompletesTheSaveAndPlaysTheRoomWithOneWarning)
{
  // The application-data folder of this test process is the game's as
  // well: the child that is killed writes its note and backup there.
  const std::string appData = Util::GetAppDataDirectory();
  const std::string below = "Halvick/VornGame/";
  ASSERT_EQ(appData.compare(appData.size() - below.size(), below.size(), below), 0) << appData;
  const std::string dataHome = appData.substr(0, appData.size() - below.size());

  const TestSupport::CutShortRewrite cases[] = {
    {"killed between the write and the cut", RewriteKill::AtTheCut, 4096, 0, 0},
    {"killed mid-write in a large file", RewriteKill::MidWrite, 8 << 20, 10 << 20, 3 << 20},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestSupport::ProgramFolder folder("cut-short-save-" + std::to_string(&c - cases));
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript, std::string(EMBERHOLLOW_SOURCE_DIR) +
                                                           "/tests/rooms/RoomInPlayQuit.lua");
    // The cave is the only room, so that the game plays it or none.
    fs::remove_all(folder.Data() / "Rooms");
    const std::string cave = (folder.Data() / "Rooms" / "Cave.txt").string();
    const std::string old = CaveText(4, c.oldBytes);
    TestSupport::WriteFile(cave, old);
    const std::string otherName = (folder.Root() / "Cave of another name.txt").string();
    ASSERT_EQ(::link(cave.c_str(), otherName.c_str()), 0);
    const std::string text = CaveText(6, c.newBytes);

    ASSERT_EQ(TestSupport::RewriteKilled(cave, text, c.kill, c.limit),
              TestSupport::EndedBy(c.kill));
    const std::string left = ReadFile(cave);
    ASSERT_NE(left, old);
    ASSERT_NE(left, text);
    const std::string backup = Util::NewestBackup(cave);
    ASSERT_EQ(ReadFile(backup), old);

    TestSupport::ProgramOptions options;
    options.environment = "XDG_DATA_HOME='" + dataHome + "' " + TestSupport::GuardCommand();
    const TestSupport::ProgramRun run = folder.Run(options);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run)) << run.output;
    // One line names the cave: the WARNING that its save was completed.
    const std::string named = LinesWith(run.output, cave);
    EXPECT_EQ(named.find(Settled(cave) + "it is completed"), 0u) << run.output;
    EXPECT_EQ(named.find('\n'), named.size() - 1) << named;
    EXPECT_NE(run.output.find(", Cave (difficulty 6)"), std::string::npos) << run.output;
    EXPECT_TRUE(ReadFile(cave) == text);
    EXPECT_TRUE(ReadFile(otherName) == text);
  }
}

namespace
{
// The cave of difficulty 4 with a second name in a run folder, and its
// save of difficulty 6 killed at the cut by a child of the test.
struct KilledCave
{
  explicit KilledCave(const std::string& name) : folder("cut-short-" + name)
  {
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript, std::string(EMBERHOLLOW_SOURCE_DIR) +
                                                           "/tests/rooms/RoomInPlayQuit.lua");
    fs::remove_all(folder.Data() / "Rooms");
    TestSupport::WriteFile(cave, old);
    otherName = (folder.Root() / "Cave of another name.txt").string();
    EXPECT_EQ(::link(cave.c_str(), otherName.c_str()), 0);
  }
  void Kill(const std::string& with)
  {
    ASSERT_EQ(TestSupport::RewriteKilled(cave, with, RewriteKill::AtTheCut),
              TestSupport::EndedBy(RewriteKill::AtTheCut));
    backup = Util::NewestBackup(cave);
  }
  // Writes the bytes through the file itself, as an editor that keeps the
  // file's inode does.
  void WriteThrough(const std::string& bytes) const
  {
    std::ofstream out(cave, std::ios::binary | std::ios::in | std::ios::trunc);
    out << bytes;
  }
  TestSupport::ProgramRun Run(const std::string& before = std::string()) const
  {
    TestSupport::ProgramOptions options;
    options.environment =
      "XDG_DATA_HOME='" + DataHome() + "' " + TestSupport::GuardCommand() + before;
    return folder.Run(options);
  }

  TestSupport::ProgramFolder folder;
  std::string cave = (folder.Data() / "Rooms" / "Cave.txt").string();
  std::string otherName;
  std::string old = CaveText(4, 4096);
  std::string backup;
};

std::string InPlay(int difficulty)
{
  return ", Cave (difficulty " + std::to_string(difficulty) + ")";
}
}

// What a save that was killed did not leave in the room file is never
// written over by the next start: a room mended by hand, a link put at the
// room's place, a later save; and the notes of two games killed at the cut
// of one room are made whole as the later one left it.
TEST(CutShortSave, TheNextStartMakesWholeOnlyWhatTheKilledSaveLeft)
{
  const struct
  {
    const char* what;
    // After the kill: what the game must then find in the cave, and the
    // difficulty it plays; the words that start the game.
    std::function<std::string(KilledCave&)> then;
    int plays;
    const char* said;
    const char* before;
  } cases[] = {
    {"mended by hand",
     [](KilledCave& c) {
       c.Kill(CaveText(6, 0));
       const std::string mended = CaveText(7, 4096);
       c.WriteThrough(mended);
       return mended;
     },
     7, "changed since", ""},
    {"a link put at the room's place",
     [](KilledCave& c) {
       c.Kill(CaveText(6, 0));
       const std::string linked = (c.folder.Root() / "Linked cave.txt").string();
       TestSupport::WriteFile(linked, CaveText(8, 0));
       fs::remove(c.cave);
       fs::create_symlink(linked, c.cave);
       return CaveText(8, 0);
     },
     8, "a link stands at its place now", ""},
    {"a save after a save whose write and put-back failed",
     [](KilledCave& c) {
       const std::string saved = CaveText(9, 0);
       EXPECT_EQ(TestSupport::SaveFailsThenSucceeds(c.cave, CaveText(6, 8192), saved),
                 "first failed, second written");
       return saved;
     },
     9, nullptr, ""},
    {"two games at the cut of the room, one waiting for the other, both killed",
     [](KilledCave& c) {
       TestSupport::HeldRewrite first(c.cave, CaveText(6, 0));
       EXPECT_EQ(first.State(), "held at the cut");
       TestSupport::ChildWork second =
         TestSupport::StartRewriteKilledAtTheCut(c.cave, CaveText(3, 1024));
       // The first is killed only once the second waits for its lock.
       EXPECT_TRUE(TestSupport::WaitsForTheLockOf(second.Id(), c.cave));
       first.Kill();
       EXPECT_EQ(second.Outcome(), TestSupport::EndedBy(RewriteKill::AtTheCut));
       return CaveText(3, 1024);
     },
     3, nullptr, ""},
    {"the note of a process of the game's own id",
     [](KilledCave& c) {
       c.Kill(CaveText(6, 0));
       // The game runs as the first process of a process-id namespace of
       // its own, as launchers start it, and the note names the same id.
       const std::string notes = Util::GetAppDataDirectory() + "Rewrites";
       for (const auto& entry : fs::directory_iterator(notes))
       {
         std::string bytes = ReadFile(entry.path().string());
         const std::size_t line = bytes.find("\nProcess: ");
         if (line == std::string::npos)
           continue;
         const std::size_t id = line + 10;
         bytes.replace(id, bytes.find_first_of(" \n", id) - id, "1");
         TestSupport::WriteFile(entry.path().string(), bytes);
       }
       return CaveText(6, 0);
     },
     6, nullptr, " unshare --pid --fork --mount-proc"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (std::string(c.before).find("unshare") != std::string::npos &&
        std::system("unshare --pid --fork --mount-proc true >/dev/null 2>&1") != 0)
    {
      std::cout << "Skipped: no process-id namespace can be made here\n";
      continue;
    }
    KilledCave cave(std::to_string(&c - cases));
    const std::string expected = c.then(cave);
    const TestSupport::ProgramRun run = cave.Run(c.before);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run)) << run.output;
    EXPECT_NE(run.output.find(InPlay(c.plays)), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(cave.cave), expected);
    if (c.said)
    {
      EXPECT_NE(run.output.find(Settled(cave.cave) +
                                "a file of it was changed since, so no file of the change is "
                                "touched. Its files: " +
                                cave.cave + " (" + c.said + ")."),
                std::string::npos)
        << run.output;
    }
    EXPECT_FALSE(
      fs::exists(Util::GetAppDataDirectory() + "Rewrites") &&
      !fs::is_empty(Util::GetAppDataDirectory() + "Rewrites") &&
      std::any_of(fs::directory_iterator(Util::GetAppDataDirectory() + "Rewrites"),
                  fs::directory_iterator(),
                  [](const fs::directory_entry& e) { return e.path().extension() == ".txt"; }))
      << "a note is left";
  }
}

// The notes' folder can no longer be written (its permission changed after
// the kill), and the room was mended by hand: the game, run by a user
// without root, keeps the mended room at two starts and says so once.
TEST(CutShortSave, AMendedRoomIsKeptOverTwoStartsWithTheNotesFolderReadOnly)
{
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "only root can run the game as another account (with setpriv)";
  KilledCave cave("read-only-notes");
  cave.Kill(CaveText(6, 0));
  const std::string mended = CaveText(7, 4096);
  cave.WriteThrough(mended);
  // The test process's home, which holds its application-data home.
  const std::string home = fs::path(DataHome()).parent_path().parent_path().parent_path().string();
  ASSERT_EQ(
    std::system(("chown -R nobody: '" + cave.folder.Root().string() + "' '" + home + "'").c_str()),
    0);
  const std::string notes = Util::GetAppDataDirectory() + "Rewrites";
  fs::permissions(notes, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string asNobody = " setpriv --reuid=nobody --regid=nogroup --clear-groups";
  const TestSupport::ProgramRun first = cave.Run(asNobody);
  const TestSupport::ProgramRun second = cave.Run(asNobody);
  fs::permissions(notes, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(std::system(("chown -R root: '" + home + "'").c_str()), 0);

  for (const TestSupport::ProgramRun* run : {&first, &second})
  {
    EXPECT_TRUE(TestSupport::EndedWithoutReports(*run)) << run->output;
    EXPECT_NE(run->output.find(InPlay(7)), std::string::npos) << run->output;
  }
  EXPECT_EQ(ReadFile(cave.cave), mended);
  EXPECT_NE(first.output.find(Settled(cave.cave) + "a file of it was changed since"),
            std::string::npos)
    << first.output;
  EXPECT_NE(first.output.find("is settled but could not be removed (Permission denied)"),
            std::string::npos)
    << first.output;
  EXPECT_EQ(LinesWith(second.output, cave.cave), "") << second.output;
  EXPECT_EQ(LinesWith(second.output, "Rewrites/"), "") << second.output;
}

// A note in the player's folder that names a file outside the data folder
// and the player's folder, with its real device and inode and a new text of
// which the file reads as a cut: the start wrote the note's backup over
// that file.  Now the file is left byte for byte, and one WARNING names the
// note and the file.
TEST(CutShortSave, ANoteOfAFileOutsideTheGamesFoldersLeavesThatFileAsItIs)
{
  KilledCave cave("outside");
  const std::string outside = (cave.folder.Root() / "Not the game's.txt").string();
  TestSupport::WriteFile(outside, CaveText(4, 4096));
  const std::string outsideName = (cave.folder.Root() / "Its other name.txt").string();
  ASSERT_EQ(::link(outside.c_str(), outsideName.c_str()), 0);
  ASSERT_EQ(TestSupport::RewriteKilled(outside, CaveText(6, 0), RewriteKill::AtTheCut),
            TestSupport::EndedBy(RewriteKill::AtTheCut));
  const std::string left = ReadFile(outside);
  ASSERT_EQ(Util::NotePaths().size(), 1u);
  const std::string note = Util::NotePaths().front();

  for (int start = 0; start < 2; ++start)
  {
    SCOPED_TRACE(start == 0 ? "the first start" : "the start after it");
    const TestSupport::ProgramRun run = cave.Run();
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run)) << run.output;
    EXPECT_NE(run.output.find(InPlay(4)), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(outside), left);
    const std::string named = LinesWith(run.output, outside);
    if (start == 0)
    {
      EXPECT_EQ(named.find("[WARNING] The note " + note +
                           " of a change of data files names the "
                           "file " +
                           outside + ", which is none of the game's files"),
                0u)
        << run.output;
    }
    EXPECT_EQ(std::count(named.begin(), named.end(), '\n'), start == 0 ? 1 : 0) << run.output;
  }
  fs::remove(note);
}

// A Save made where /proc could not be read wrote "Process: 0 0 -" under
// the name "Rewrite-0-0.txt", and notes of earlier versions held the file,
// its backup and the new text (or only its size and hash): each is read,
// and the room's save is completed from it.
TEST(CutShortSave, ANoteWithoutProcOrOfAnEarlierVersionCompletesTheSave)
{
  int form = 0;
  for (const TestSupport::NoteForm& c : TestSupport::NoteFormsOnceUnread())
  {
    SCOPED_TRACE(c.what);
    KilledCave cave("note-" + std::to_string(form++));
    cave.Kill(CaveText(6, 0));
    ASSERT_EQ(Util::NotePaths().size(), 1u);
    c.rewrite(Util::NotePaths().front());
    const TestSupport::ProgramRun run = cave.Run();
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run)) << run.output;
    EXPECT_NE(run.output.find(InPlay(6)), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(cave.cave), CaveText(6, 0));
    EXPECT_EQ(ReadFile(cave.otherName), CaveText(6, 0));
    EXPECT_NE(LinesWith(run.output, cave.cave).find("it is completed"), std::string::npos)
      << run.output;
    EXPECT_TRUE(Util::NotePaths().empty());
  }
}

// The start completes a cut-short room through the file itself; killed at
// that completion's own cut, it leaves the room as torn as before, and the
// note stays: the next start finishes it.
TEST(CutShortSave, ACompletionKilledAtItsCutIsFinishedByTheNextStart)
{
  KilledCave cave("completion");
  const std::string text = CaveText(6, 0);
  cave.Kill(text);
  const std::string left = ReadFile(cave.cave);
  // The start's completion, with the game's data folder, killed at its cut.
  const std::string formerData = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(cave.folder.Data().string());
  const std::string completion = TestSupport::SettleKilledAtItsCut(text.size());
  Util::File::SetDataDirectory(formerData);
  ASSERT_EQ(completion, TestSupport::EndedBy(RewriteKill::AtTheCut));
  ASSERT_TRUE(ReadFile(cave.cave) == left);
  ASSERT_EQ(Util::NotePaths().size(), 1u);

  const TestSupport::ProgramRun run = cave.Run();
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run)) << run.output;
  EXPECT_NE(run.output.find(InPlay(6)), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(cave.cave), text);
  EXPECT_EQ(ReadFile(cave.otherName), text);
  EXPECT_EQ(LinesWith(run.output, cave.cave).find(Settled(cave.cave) + "it is completed"), 0u)
    << run.output;
  EXPECT_TRUE(Util::NotePaths().empty());
}
