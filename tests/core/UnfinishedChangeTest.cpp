// A change of several files (an archetype's rename: its file moved, then
// every room that names it rewritten, one after another) whose process was
// killed part of the way stayed half made: the rooms not yet rewritten
// named an archetype that no longer existed, and no start mended it.  Now
// the change is noted before its first step, and the next start completes
// it (or undoes it, when it cannot be completed) only where every file
// holds what the change found or left, saying so once.
#include "CoreTestSupport.h"

#include "core/FileChange.h"
#include "core/FileSteps.h"
#include "core/Files.h"
#include "core/JournalRecord.h"
#include "core/NoteFile.h"
#include "core/NoteMarks.h"
#include "core/ProcessIdentity.h"
#include "core/UnfinishedChanges.h"
#include "support/EngineHelpers.h"
#include "support/Fork.h"
#include "support/Guard.h"
#include "support/TestFiles.h"
#include "support/UnreadablePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TestSupport::BackupsOf;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);

class UnfinishedChange : public ::testing::Test
{
protected:
  UnfinishedChange()
  {
    m_DataFolder = Util::File::GetDataDirectory();
    Util::File::SetDataDirectory(m_Folder.Path());
    fs::remove_all(Util::NotesFolder());
    fs::remove_all(Util::GetAppDataDirectory() + "Backup");
    WriteFile(At("Archetypes/Guard.txt"), "Transform\n{\n}\n");
    for (const char* room : {"Arena", "Corridor", "Pit"})
      WriteFile(Room(room), Old(room));
  }
  ~UnfinishedChange() override
  {
    fs::remove_all(Util::NotesFolder());
    Util::File::SetDataDirectory(m_DataFolder);
  }

  std::string At(const std::string& relative) const { return m_Folder / relative; }
  std::string Room(const std::string& name) const { return At("Rooms/" + name + ".txt"); }
  static std::string Old(const std::string& room) { return "{\n  // " + room + "\n  Guard\n}\n"; }
  static std::string New(const std::string& room) { return "{\n  // " + room + "\n  Guard2\n}\n"; }

  // The rename of Guard to Guard2 as the game notes it: the file moves,
  // then the three rooms are rewritten.
  Util::JournalRecord Rename() const
  {
    Util::JournalRecord record;
    record.what = "the rename of the archetype Guard to Guard2";
    record.made = 1;
    Util::JournalStep move;
    move.kind = Util::JournalStep::Kind::Move;
    move.path = At("Archetypes/Guard.txt");
    move.to = At("Archetypes/Guard2.txt");
    move.before = "Transform\n{\n}\n";
    record.steps.push_back(move);
    for (const char* room : {"Arena", "Corridor", "Pit"})
    {
      Util::JournalStep write;
      write.path = Room(room);
      write.before = Old(room);
      write.after = New(room);
      record.steps.push_back(write);
    }
    return record;
  }

  // What a process killed after `made` steps of the rename leaves: its
  // note (no process holds it), and the files as those steps left them.
  void KilledAfter(std::size_t made) const
  {
    fs::create_directories(Util::NotesFolder());
    WriteFile(Util::NotesFolder() + "Change-999999-0.txt", Util::JournalBytes(Rename()));
    if (made >= 1)
      fs::rename(At("Archetypes/Guard.txt"), At("Archetypes/Guard2.txt"));
    const char* rooms[] = {"Arena", "Corridor", "Pit"};
    for (std::size_t i = 1; i < made && i <= 3; ++i)
      WriteFile(Room(rooms[i - 1]), New(rooms[i - 1]));
  }

  // The rename as the game makes it.
  Util::FileChange RenameChange() const
  {
    Util::FileChange rename("the rename of the archetype Guard to Guard2");
    rename.Move(At("Archetypes/Guard.txt"), At("Archetypes/Guard2.txt"));
    for (const char* room : {"Arena", "Corridor", "Pit"})
      rename.Rewrite(Room(room), Old(room), New(room));
    return rename;
  }

  // Applies the change in a thread that waits after its step `step` until
  // `meanwhile` has run (the test switch EMBERHOLLOW_PAUSE_AFTER_STEP).
  Util::FileChange::Result ApplyPausedAfter(const Util::FileChange& change, std::size_t step,
                                            const std::function<void()>& meanwhile) const
  {
    const std::string go = m_Folder / "go";
    const CoreTest::ScopedEnvironment pause("EMBERHOLLOW_PAUSE_AFTER_STEP",
                                            (std::to_string(step) + ":" + go).c_str());
    Util::FileChange::Result result;
    std::thread applying([&] { result = change.Apply(); });
    const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
    while (!fs::exists(go + ".paused") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(go + ".paused"));
    meanwhile();
    WriteFile(go, "");
    applying.join();
    fs::remove(go);
    fs::remove(go + ".paused");
    return result;
  }

  // The rename as the game makes it, in a child process killed after its
  // step `step` (the test switch EMBERHOLLOW_PAUSE_AFTER_STEP holds it
  // there), its note standing.
  void RenameKilledAfter(std::size_t step) const
  {
    const std::string go = m_Folder / "go";
    const CoreTest::ScopedEnvironment pause("EMBERHOLLOW_PAUSE_AFTER_STEP",
                                            (std::to_string(step) + ":" + go).c_str());
    const Util::FileChange rename = RenameChange();
    TestSupport::ChildWork child(
      [&rename] { return std::string(rename.Apply().made ? "made" : "not made"); });
    const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
    while (!fs::exists(go + ".paused") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(go + ".paused")) << "the rename was never held after step " << step;
    ::kill(child.Id(), SIGKILL);
    EXPECT_EQ(child.Outcome(), "ended by Killed");
    fs::remove(go + ".paused");
  }

  // Every file as the whole rename leaves it.
  void ExpectRenamed() const
  {
    EXPECT_FALSE(fs::exists(At("Archetypes/Guard.txt")));
    EXPECT_EQ(ReadFile(At("Archetypes/Guard2.txt")), "Transform\n{\n}\n");
    for (const char* room : {"Arena", "Corridor", "Pit"})
      EXPECT_EQ(ReadFile(Room(room)), New(room)) << room;
  }

  TestSupport::TemporaryFolder m_Folder{"eh-unfinished-change"};
  std::string m_DataFolder;
};
}

// Killed after the note, after the move, after each room: the next start
// completes the rename, each file it writes backed up first, with one
// WARNING naming the change and every file.  Killed after its last step
// (before the note went), the change is whole and nothing is said.
TEST_F(UnfinishedChange, TheNextStartCompletesARenameKilledAfterAnyStep)
{
  for (std::size_t made = 0; made <= 4; ++made)
  {
    SCOPED_TRACE("killed after step " + std::to_string(made));
    KilledAfter(made);
    std::vector<std::string> said;
    const std::string log =
      TestSupport::CaptureLog([&] { said = Util::SettleUnfinishedChanges(); });
    ExpectRenamed();
    EXPECT_TRUE(Util::NotePaths().empty());
    if (made == 4)
    {
      EXPECT_TRUE(said.empty()) << log;
      continue;
    }
    ASSERT_EQ(said.size(), 1u) << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_NE(log.find(said.front()), std::string::npos);
    const std::string& text = said.front();
    EXPECT_EQ(text.rfind("A change of data files did not finish (the rename of the archetype "
                         "Guard to Guard2; its process ended part of the way): it is completed",
                         0),
              0u)
      << text;
    for (const char* room : {"Arena", "Corridor", "Pit"})
      EXPECT_NE(text.find(Room(room)), std::string::npos) << text;
    EXPECT_NE(text.find(At("Archetypes/Guard.txt") + " (" +
                        (made >= 1 ? "moved to " : "not yet moved to ") +
                        At("Archetypes/Guard2.txt") + ")"),
              std::string::npos)
      << text;
    // The rooms the start rewrote kept their text from before in a backup.
    for (std::size_t room = made; room <= 3; ++room)
      if (room >= 1)
      {
        const char* name = std::vector<const char*>{"Arena", "Corridor", "Pit"}[room - 1];
        ASSERT_EQ(BackupsOf(Room(name)).size(), 1u) << name;
        EXPECT_EQ(ReadFile(BackupsOf(Room(name)).front()), Old(name));
      }
    // Back to the start for the next case.
    fs::rename(At("Archetypes/Guard2.txt"), At("Archetypes/Guard.txt"));
    for (const char* room : {"Arena", "Corridor", "Pit"})
      WriteFile(Room(room), Old(room));
    fs::remove_all(Util::GetAppDataDirectory() + "Backup");
  }
}

// A file of the change that holds neither what the change found nor what
// it left (a hand edit, another save, a file gone) leaves every file of the
// change as it is, and the WARNING names it.
TEST_F(UnfinishedChange, AFileChangedSinceLeavesEveryFileOfTheChangeAsItIs)
{
  const struct
  {
    const char* what;
    std::function<void()> change;
    std::string named;
  } cases[] = {
    {"a room edited by hand", [this] { WriteFile(Room("Pit"), "{\n  Guard Guard\n}\n"); },
     Room("Pit") + " (changed since)"},
    {"a rewritten room removed", [this] { fs::remove(Room("Arena")); },
     Room("Arena") + " (changed since)"},
    {"the moved file changed", [this] { WriteFile(At("Archetypes/Guard2.txt"), "Mesh\n{\n}\n"); },
     At("Archetypes/Guard.txt") + " (changed since)"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    KilledAfter(2);
    c.change();
    const auto before = TestSupport::FilesBelow(m_Folder.Path());
    std::vector<std::string> said;
    const std::string log =
      TestSupport::CaptureLog([&] { said = Util::SettleUnfinishedChanges(); });
    EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
    ASSERT_EQ(said.size(), 1u) << log;
    EXPECT_NE(said.front().find("a file of it was changed since, so no file of the change is "
                                "touched"),
              std::string::npos)
      << said.front();
    EXPECT_NE(said.front().find(c.named), std::string::npos) << said.front();
    EXPECT_TRUE(Util::NotePaths().empty());
    // Said once: the next start finds nothing to say.
    EXPECT_TRUE(Util::SettleUnfinishedChanges().empty());

    fs::remove_all(m_Folder.Path());
    WriteFile(At("Archetypes/Guard.txt"), "Transform\n{\n}\n");
    for (const char* room : {"Arena", "Corridor", "Pit"})
      WriteFile(Room(room), Old(room));
  }
}

// A change that cannot be completed (a room it has still to rewrite is
// read-only now) is undone: every file holds what it held before.  One
// that can be neither completed nor undone keeps its note for the next
// start, with an ERROR.
TEST_F(UnfinishedChange, AChangeThatCannotBeCompletedIsUndoneOrKeptForTheNextStart)
{
  KilledAfter(2);
  ::chmod(Room("Pit").c_str(), 0444);
  std::vector<std::string> said = Util::SettleUnfinishedChanges();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().find("it could not be completed (Could not write the file " + Room("Pit") +
                              ": The file is read-only"),
            std::string::npos)
    << said.front();
  EXPECT_NE(said.front().find("so it is undone"), std::string::npos) << said.front();
  EXPECT_EQ(ReadFile(At("Archetypes/Guard.txt")), "Transform\n{\n}\n");
  EXPECT_FALSE(fs::exists(At("Archetypes/Guard2.txt")));
  for (const char* room : {"Arena", "Corridor", "Pit"})
    EXPECT_EQ(ReadFile(Room(room)), Old(room)) << room;
  EXPECT_TRUE(Util::NotePaths().empty());

  // Arena rewritten and read-only, Pit still to rewrite and read-only.
  ::chmod(Room("Pit").c_str(), 0644);
  KilledAfter(2);
  ::chmod(Room("Pit").c_str(), 0444);
  ::chmod(Room("Arena").c_str(), 0444);
  const auto before = TestSupport::FilesBelow(m_Folder.Path());
  std::string log;
  log = TestSupport::CaptureLog([&] { said = Util::SettleUnfinishedChanges(); });
  ASSERT_EQ(said.size(), 1u) << log;
  EXPECT_NE(log.find("[ERROR] A change of data files did not finish"), std::string::npos) << log;
  EXPECT_NE(said.front().find("stays, and the next start tries again"), std::string::npos)
    << said.front();
  EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
  EXPECT_EQ(Util::NotePaths().size(), 1u);

  // With the obstacles gone, the next start completes it.
  ::chmod(Room("Pit").c_str(), 0644);
  ::chmod(Room("Arena").c_str(), 0644);
  said = Util::SettleUnfinishedChanges();
  ASSERT_EQ(said.size(), 1u);
  ExpectRenamed();
  EXPECT_TRUE(Util::NotePaths().empty());
}

// A later save of any file of an unfinished change settles the change
// first, and says so with its result; a file the settling did not change
// is saved.
TEST_F(UnfinishedChange, ASaveOfAFileOfTheChangeSettlesItFirstAndSaysSo)
{
  KilledAfter(2);
  Util::FileChange save("the save of the room Arena");
  save.Write(Room("Arena"), "{\n  Guard2 Guard2\n}\n");
  const Util::FileChange::Result result = save.Apply();
  ASSERT_TRUE(result.made) << result.reason;
  ASSERT_EQ(result.said.size(), 1u);
  EXPECT_NE(result.said.front().find("it is completed"), std::string::npos);
  EXPECT_EQ(ReadFile(Room("Arena")), "{\n  Guard2 Guard2\n}\n");
  EXPECT_EQ(ReadFile(Room("Corridor")), New("Corridor"));
  EXPECT_EQ(ReadFile(Room("Pit")), New("Pit"));
  EXPECT_TRUE(Util::NotePaths().empty());
}

// The note holds every step with what each file held and is to hold, read
// back byte for byte (line ends, backslashes and empty texts too); a note
// cut short or otherwise broken is no note.
TEST_F(UnfinishedChange, ANoteReadsBackWholeAndABrokenOneIsNone)
{
  Util::JournalRecord record = Rename();
  record.what = "a name with a line\nand a \\ backslash";
  record.steps[1].after = "";
  record.steps[2].before.reset();
  record.steps[3].after = std::string("\r\n\0 zero", 8);
  record.steps[2].link = "../Kept/Corridor\nof a line \\ more.txt";
  record.steps[2].leads = At("Kept/Corridor\nof a line \\ more.txt");
  Util::JournalStep remove;
  remove.kind = Util::JournalStep::Kind::Remove;
  remove.path = At("Rooms/Old\\one.txt");
  remove.before = "old\n";
  record.steps.push_back(remove);
  const std::string bytes = Util::JournalBytes(record);
  Util::JournalRecord read;
  ASSERT_TRUE(Util::ReadJournal(bytes, read));
  EXPECT_EQ(read.what, record.what);
  ASSERT_EQ(read.steps.size(), record.steps.size());
  for (std::size_t i = 0; i < record.steps.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.steps[i].kind, record.steps[i].kind);
    EXPECT_EQ(read.steps[i].path, record.steps[i].path);
    EXPECT_EQ(read.steps[i].to, record.steps[i].to);
    EXPECT_EQ(read.steps[i].link, record.steps[i].link);
    EXPECT_EQ(read.steps[i].leads, record.steps[i].leads);
    EXPECT_EQ(read.steps[i].before, record.steps[i].before);
    EXPECT_EQ(read.steps[i].after, record.steps[i].after);
  }
  const std::string broken[] = {
    bytes.substr(0, bytes.size() - 4),
    bytes.substr(0, bytes.find("Step: Write")),
    bytes + "more\n",
    [&] {
      std::string longer = bytes;
      longer.replace(longer.find("After: 0"), 8, "After: 9");
      return longer;
    }(),
    // A link without the file it leads to.
    [&] {
      std::string cut = bytes;
      const std::size_t leads = cut.find("\nLeads: ");
      cut.erase(leads + 1, cut.find('\n', leads + 1) - leads);
      return cut;
    }(),
  };
  for (const std::string& note : broken)
    EXPECT_FALSE(Util::ReadJournal(note, read)) << note;
}

// While a change of several files runs, its note stands, locked by it: a
// start or a save of another game meanwhile leaves it alone.  It goes with
// the change's end.
TEST_F(UnfinishedChange, AChangeOfSeveralFilesIsNotedUntilItsEnd)
{
  const std::string go = m_Folder / "go";
  const CoreTest::ScopedEnvironment pause("EMBERHOLLOW_PAUSE_AFTER_STEP", ("2:" + go).c_str());
  Util::FileChange rename("the rename of the archetype Guard to Guard2");
  rename.Move(At("Archetypes/Guard.txt"), At("Archetypes/Guard2.txt"));
  for (const char* room : {"Arena", "Corridor", "Pit"})
    rename.Rewrite(Room(room), Old(room), New(room));
  Util::FileChange::Result result;
  std::thread change([&] { result = rename.Apply(); });
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (!fs::exists(go + ".paused") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ReadFile(go + ".paused"), "step 2\n");
  const std::vector<std::string> notes = Util::NotePaths();
  ASSERT_EQ(notes.size(), 1u);
  Util::JournalRecord noted;
  ASSERT_TRUE(Util::ReadJournal(ReadFile(notes.front()), noted));
  EXPECT_EQ(noted.what, "the rename of the archetype Guard to Guard2");
  ASSERT_EQ(noted.steps.size(), 4u);
  EXPECT_EQ(noted.steps[0].path, At("Archetypes/Guard.txt"));
  EXPECT_EQ(noted.steps[2].before, Old("Corridor"));
  EXPECT_EQ(noted.steps[2].after, New("Corridor"));
  // Locked by its writer: not settled, and nothing said.
  EXPECT_TRUE(Util::SettleUnfinishedChanges().empty());
  EXPECT_EQ(ReadFile(Room("Corridor")), Old("Corridor"));
  WriteFile(go, "");
  change.join();
  ASSERT_TRUE(result.made) << result.reason;
  ExpectRenamed();
  EXPECT_TRUE(Util::NotePaths().empty());
}

// A note in the player's folder may have come from anywhere (a copied
// profile, another program): one that names a file outside the data folder
// and the player's folder is left unused, that file untouched, and said
// once.
TEST_F(UnfinishedChange, ANoteNamingAFileOutsideTheGamesFoldersTouchesNothing)
{
  const TestSupport::TemporaryFolder outside("eh-outside-the-game");
  const std::string foreign = outside / "precious.txt";
  WriteFile(foreign, "the player's own text\n");
  Util::JournalRecord record = Rename();
  Util::JournalStep write;
  write.path = foreign;
  write.before = "the player's own text\n";
  write.after = "overwritten\n";
  record.steps.push_back(write);
  fs::create_directories(Util::NotesFolder());
  WriteFile(Util::NotesFolder() + "Change-999999-0.txt", Util::JournalBytes(record));
  const auto before = TestSupport::FilesBelow(m_Folder.Path());

  std::vector<std::string> said;
  const std::string log = TestSupport::CaptureLog([&] { said = Util::SettleUnfinishedChanges(); });
  EXPECT_EQ(ReadFile(foreign), "the player's own text\n");
  EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] The note " + Util::NotesFolder() +
                                            "Change-999999-0.txt of a change of data files "
                                            "names the file " +
                                            foreign + ", which is none of the game's files"),
            1u)
    << log;
  EXPECT_EQ(Util::NotePaths().size(), 1u);
  // Said once: the next start leaves it without a word.
  const std::string again = TestSupport::CaptureLog([] { Util::SettleUnfinishedChanges(); });
  EXPECT_EQ(again.find("[WARNING]"), std::string::npos) << again;
  EXPECT_EQ(ReadFile(foreign), "the player's own text\n");
}

namespace
{
// A file of the size that takes no room on the disk (sparse).
void MakeHuge(const std::string& path, unsigned long long size)
{
  std::ofstream(path, std::ios::binary) << "A change of the data files below has not finished\n";
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}
}

// A sparse file of 64 GiB in the notes' folder ended every start with
// std::bad_alloc, and a large one was read whole several times at every
// start.  Now a file larger than any note the game writes is never read:
// said once with its path and size, left as it is; a save reads it no
// more than the start.
TEST_F(UnfinishedChange, AFileLargerThanAnyNoteIsLeftUnreadAndSaidOnce)
{
  fs::create_directories(Util::NotesFolder());
  const unsigned long long huge = 64ull << 30;
  const std::string notes[] = {Util::NotesFolder() + "Change-1-0.txt",
                               Util::NotesFolder() + "Rewrite-1-0.txt"};
  for (const std::string& note : notes)
    MakeHuge(note, huge);
  MakeHuge(Util::NoteMarks::FilePath(), huge);
  KilledAfter(2);

  const unsigned long long before = TestSupport::BytesReadByThisProcess();
  std::vector<std::string> said;
  const std::string log = TestSupport::CaptureLog([&] { said = Util::SettleUnfinishedChanges(); });
  EXPECT_LT(TestSupport::BytesReadByThisProcess() - before, 1u << 20);
  // The rename beside them is made whole.
  ExpectRenamed();
  for (const std::string& note : notes)
  {
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] The file " + note +
                                              " in the folder of the notes of changes holds " +
                                              std::to_string(huge) +
                                              " bytes, more than any note the game writes (256 "
                                              "MiB); it is left unused, unread."),
              1u)
      << log;
    EXPECT_EQ(fs::file_size(note), huge);
  }
  // The marks file is moved aside unread, and said.
  EXPECT_EQ(TestSupport::Occurrences(log, "of the marks of settled notes holds " +
                                            std::to_string(huge) + " bytes"),
            1u)
    << log;
  EXPECT_FALSE(fs::exists(Util::NoteMarks::FilePath()) &&
               fs::file_size(Util::NoteMarks::FilePath()) == huge);

  // Said once: the next start and a save say nothing and read none of it.
  const unsigned long long again = TestSupport::BytesReadByThisProcess();
  EXPECT_EQ(TestSupport::CaptureLog([] { Util::SettleUnfinishedChanges(); }), "");
  Util::FileChange save("the save of the room Arena");
  save.Write(Room("Arena"), "{\n}\n");
  EXPECT_TRUE(save.Apply().made);
  EXPECT_LT(TestSupport::BytesReadByThisProcess() - again, 1u << 20);
  for (const auto& entry : fs::directory_iterator(Util::GetAppDataDirectory()))
    if (entry.path().filename().string().rfind("SettledRewrites-unused-", 0) == 0)
      fs::remove(entry.path());
}

// A note of the earliest form names the new text by its size alone: one
// that gave 99999999999999 bytes, of a sparse file of 16 GiB in the
// player's folder, made the start read the whole file, and end with
// std::bad_alloc.  Now no size in a note raises a read above the largest
// text a note holds: the file is changed since, said once, and left as it
// is.
TEST_F(UnfinishedChange, ASizeInANoteReadsNoMoreThanTheLargestTextANoteHolds)
{
  const std::string file = Util::GetAppDataDirectory() + "Huge.txt";
  const unsigned long long huge = 16ull << 30;
  MakeHuge(file, huge);
  const std::string backup = Util::GetAppDataDirectory() + "Backup/Huge.txt";
  WriteFile(backup, "the text from before\n");
  fs::create_directories(Util::NotesFolder());
  const std::string note = Util::NotesFolder() + "Rewrite-1-0.txt";
  WriteFile(note, "A rewrite in place of the file below has not finished; should its process "
                  "end first, the next start puts the file back from the backup below.\nFile: " +
                    file + "\nBackup: " + backup + "\nWritten: 99999999999999 0\nProcess: 1\n");

  const unsigned long long before = TestSupport::BytesReadByThisProcess();
  const std::string log = TestSupport::CaptureLog([] { Util::SettleUnfinishedChanges(); });
  EXPECT_LT(TestSupport::BytesReadByThisProcess() - before, 1u << 20);
  EXPECT_EQ(TestSupport::Occurrences(
              log, "[WARNING] A change of data files did not finish (the rewrite of the file " +
                     file +
                     "; its process ended part of the way): a file of it was changed since, so no "
                     "file of the change is touched. Its files: " +
                     file + " (changed since; its text from before is kept in " + backup + ")."),
            1u)
    << log;
  EXPECT_EQ(fs::file_size(file), huge);
  EXPECT_EQ(TestSupport::CaptureLog([] { Util::SettleUnfinishedChanges(); }), "");
  fs::remove(file);
}

namespace
{
// Writes the bytes at the path, each run of 64 KiB of zeros left a hole of
// the file, so that notes of large texts of zeros take no room on the disk.
void WriteSparse(const std::string& path, const std::string& bytes)
{
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  constexpr std::size_t kRun = 64u << 10;
  const std::string zeros(kRun, '\0');
  for (std::size_t at = 0; at < bytes.size(); at += kRun)
  {
    const std::size_t size = std::min(kRun, bytes.size() - at);
    if (size == kRun && bytes.compare(at, kRun, zeros) == 0)
      file.seekp(static_cast<std::streamoff>(kRun), std::ios::cur);
    else
      file.write(bytes.data() + at, static_cast<std::streamsize>(size));
  }
  file.close();
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size())), 0);
}

// The note of a save of the room through itself whose process ended part of
// the way, each of its texts `bytes` zeros, and its room taken away since:
// the note waits for the room.  `made` tells the notes apart, and their
// rooms' inodes.
std::string WaitingNote(const std::string& room, std::size_t bytes, unsigned long long made)
{
  Util::JournalRecord record;
  record.what = "the save of the room " + fs::path(room).stem().string();
  record.made = made;
  Util::JournalStep step;
  step.kind = Util::JournalStep::Kind::Through;
  step.path = room;
  step.device = 1;
  step.inode = made;
  step.before = std::string(bytes, '\0');
  step.after = std::string(bytes, '\0');
  record.steps.push_back(step);
  return Util::JournalBytes(record);
}

// The kilobytes of the line "<key>:" of /proc/self/status.
unsigned long long StatusKilobytes(const std::string& key)
{
  std::istringstream lines(ReadFile("/proc/self/status"));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + ":", 0) == 0)
      return std::stoull(line.substr(key.size() + 1));
  return 0;
}

// What `action` read, and the most memory it held at once above what the
// process held before (its resident peak, set back to what it holds first).
struct Cost
{
  unsigned long long read = 0;
  unsigned long long peak = 0;
};
Cost CostOf(const std::function<void()>& action)
{
  std::ofstream("/proc/self/clear_refs") << "5";
  const unsigned long long held = StatusKilobytes("VmHWM") << 10;
  const unsigned long long read = TestSupport::BytesReadByThisProcess();
  action();
  const unsigned long long peak = StatusKilobytes("VmHWM") << 10;
  return {TestSupport::BytesReadByThisProcess() - read, peak > held ? peak - held : 0};
}
}

// Every note below the bound was read and kept at once, and every save
// read every note whole before it looked at what it names: notes of
// 255 MiB that waited for a missing file took the start 109 s and 3.45 GB
// instead of seconds, and a start whose saves rewrote many files did not
// reach play.  Now a round reads each note's lines alone (its texts passed
// over), then each note whole only to settle it, one at a time; a save
// reads whole only the notes that name its files.
TEST_F(UnfinishedChange, NotesAreReadOneAtATimeAndASaveReadsOnlyThoseThatNameItsFiles)
{
  // Each note holds two texts of this size.
  constexpr std::size_t kText = 32u << 20;
  constexpr std::size_t kNote = 2 * kText;
  fs::create_directories(Util::NotesFolder());
  std::vector<std::string> missing;
  for (int i = 0; i < 4; ++i)
  {
    missing.push_back(Room("Missing" + std::to_string(i)));
    WriteSparse(Util::NotesFolder() + "Change-1-" + std::to_string(i) + ".txt",
                WaitingNote(missing.back(), kText, static_cast<unsigned long long>(i + 1)));
  }

  // The start, in a child of its own, whose peak of memory is the
  // settling's.
  const std::string start = TestSupport::InChild([] {
    std::string log;
    const Cost cost =
      CostOf([&log] { log = TestSupport::CaptureLog([] { Util::SettleUnfinishedChanges(); }); });
    return std::to_string(cost.read) + " " + std::to_string(cost.peak) + "\n" + log;
  });
  std::istringstream numbers(start);
  Cost cost;
  ASSERT_TRUE(numbers >> cost.read >> cost.peak) << start;
  // Each note read whole once, and held alone.
  EXPECT_LT(cost.read, 5 * kNote) << start;
#if !defined(__SANITIZE_ADDRESS__)
  // (The address sanitizer keeps freed memory aside, resident.)
  EXPECT_LT(cost.peak, 2 * kNote) << start;
#endif
  for (const std::string& room : missing)
    EXPECT_EQ(TestSupport::Occurrences(start, "the file " + room + " is missing; its note"), 1u)
      << start;

  // A save of another room reads none of them whole; a save of a room one
  // of them names reads that one.
  Util::FileChange save("the save of the room Arena");
  save.Write(Room("Arena"), New("Arena"));
  const Cost saved = CostOf([&save] { EXPECT_TRUE(save.Apply().made); });
  EXPECT_LT(saved.read, 1u << 20);
  Util::FileChange named("the save of the room Missing0");
  named.Write(missing.front(), "{\n}\n");
  Util::FileChange::Result result;
  const Cost read = CostOf([&] { result = named.Apply(); });
  EXPECT_TRUE(result.made) << result.reason;
  EXPECT_GE(read.read, kNote);
  EXPECT_LT(read.read, 2 * kNote);
  EXPECT_EQ(Util::NotePaths().size(), 3u);
}

// A note that could not be opened (no permission, an I/O error) was passed
// over without a word at every start, and the change it notes left half
// made.  Now it is said once a start, with the reason.
TEST_F(UnfinishedChange, ANoteThatCannotBeOpenedIsSaidOnceAStart)
{
  KilledAfter(2);
  const std::string note = Util::NotesFolder() + "Change-999999-0.txt";
  const auto before = TestSupport::FilesBelow(m_Folder.Path());
  std::string starts[2];
  {
    const TestSupport::UnreadablePath unreadable(note);
    if (!unreadable.IsUnreadable())
      GTEST_SKIP() << "this process reads files of mode 000";
    // Each start a run of its own: its settling, then a save's.
    const std::string other = Room("Other");
    for (std::string& start : starts)
      start = TestSupport::InChild([&other] {
        return TestSupport::CaptureLog([] { Util::SettleUnfinishedChanges(); }) +
               TestSupport::CaptureLog([&other] { Util::SettleChangesOf({other}); });
      });
  }
  for (const std::string& start : starts)
  {
    EXPECT_EQ(TestSupport::Occurrences(start, "[WARNING] The note " + note +
                                                " of a change of data files could not be opened "
                                                "(Permission denied); it is left as it is, and the "
                                                "change it notes is not made whole."),
              1u)
      << start;
    EXPECT_EQ(TestSupport::Occurrences(start, "[WARNING]"), 1u) << start;
  }
  EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
  // Readable again, the next start makes the change whole.
  EXPECT_EQ(Util::SettleUnfinishedChanges().size(), 1u);
  ExpectRenamed();
}

// A note's path with a ".." part was taken as written from its first
// folder that was not there, so that "<folder>/nothere/../Out/..." where
// Out is a link to a folder outside passed as the game's, and the step made
// "nothere" and followed the link out.  Now a path with a "." or ".." part
// is none of the game's: nothing outside is made, moved or written, and it
// is said once.
TEST_F(UnfinishedChange, ANoteReachingOutThroughADotDotAndALinkMakesNothingOutside)
{
  const TestSupport::TemporaryFolder outside("eh-outside-the-game");
  const std::string inPlayers = Util::GetAppDataDirectory() + "Out";
  const std::string inData = At("Out");
  fs::create_directory_symlink(outside.Path(), inPlayers);
  fs::create_directory_symlink(outside.Path(), inData);
  const struct
  {
    const char* what;
    std::string to;
    bool thenWrite;
  } cases[] = {
    {"a move through the player's folder",
     Util::GetAppDataDirectory() + "nothere/../Out/sub/evil.txt", false},
    {"a move through the data folder", At("nothere/../Out/sub/evil.txt"), false},
    {"a move, then a write of the moved file", At("nothere/../Out/sub/evil.txt"), true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    Util::JournalRecord record;
    record.what = "the rename of the archetype Guard to Guard2";
    record.made = static_cast<unsigned long long>(7 + (&c - cases));
    Util::JournalStep move;
    move.kind = Util::JournalStep::Kind::Move;
    move.path = Room("Pit");
    move.to = c.to;
    move.before = Old("Pit");
    record.steps.push_back(move);
    if (c.thenWrite)
    {
      Util::JournalStep write;
      write.path = c.to;
      write.after = "evil\n";
      record.steps.push_back(write);
    }
    fs::create_directories(Util::NotesFolder());
    const std::string note = Util::NotesFolder() + "Change-999999-0.txt";
    WriteFile(note, Util::JournalBytes(record));
    const std::string log = TestSupport::CaptureLog([] { Util::SettleUnfinishedChanges(); });
    EXPECT_TRUE(TestSupport::FilesBelow(outside.Path()).empty());
    EXPECT_FALSE(fs::exists(Util::GetAppDataDirectory() + "nothere"));
    EXPECT_FALSE(fs::exists(At("nothere")));
    EXPECT_EQ(ReadFile(Room("Pit")), Old("Pit"));
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] The note " + note +
                                              " of a change of data files names the file " + c.to +
                                              ", which is none of the game's files"),
              1u)
      << log;
    EXPECT_EQ(TestSupport::CaptureLog([] { Util::SettleUnfinishedChanges(); }), "");
    fs::remove(note);
  }
  fs::remove(inPlayers);
}

// A change refused at a step (its file saved by another program) wrote its
// earlier steps back without a look, over what another program had saved
// there since.  Now each file is put back only while it holds what the
// change wrote: the other saves stay, and are named.
TEST_F(UnfinishedChange, AWayBackNeverWritesOverWhatAnotherProgramSaved)
{
  const std::string otherArena = "{\n  // Arena, saved elsewhere\n}\n";
  const std::string otherCorridor = "{\n  // Corridor, saved elsewhere\n}\n";
  const std::string otherPit = "{\n  // Pit, saved elsewhere\n}\n";
  const Util::FileChange::Result result = ApplyPausedAfter(RenameChange(), 3, [&] {
    WriteFile(Room("Arena"), otherArena);
    WriteFile(Room("Corridor"), otherCorridor);
    WriteFile(Room("Pit"), otherPit);
  });
  EXPECT_FALSE(result.made);
  EXPECT_EQ(ReadFile(Room("Arena")), otherArena);
  EXPECT_EQ(ReadFile(Room("Corridor")), otherCorridor);
  EXPECT_EQ(ReadFile(Room("Pit")), otherPit);
  EXPECT_EQ(ReadFile(At("Archetypes/Guard.txt")), "Transform\n{\n}\n");
  EXPECT_FALSE(fs::exists(At("Archetypes/Guard2.txt")));
  EXPECT_EQ(result.reason, Util::ChangedSinceText(Room("Pit")) + " The files " + Room("Corridor") +
                             " and " + Room("Arena") +
                             " were changed since the change wrote it (another program or game "
                             "saved it) and keep that text; every other file changed before it "
                             "was put back as it was.");
  EXPECT_TRUE(Util::NotePaths().empty());
}

// A way back that failed (a file it could not write) removed the change's
// note all the same, and the change stayed half made for good.  Now the
// note stays, the reason names every file and what it holds, and the next
// start makes the change whole.
TEST_F(UnfinishedChange, AWayBackThatFailsKeepsTheNoteForTheNextStart)
{
  const Util::FileChange::Result result = ApplyPausedAfter(RenameChange(), 3, [&] {
    ::chmod(Room("Corridor").c_str(), 0444);
    ::chmod(Room("Pit").c_str(), 0444);
  });
  EXPECT_FALSE(result.made);
  ASSERT_EQ(Util::NotePaths().size(), 1u);
  const std::string note = Util::NotePaths().front();
  EXPECT_NE(result.reason.find("The file " + Room("Corridor") + " could not be put back as it was"),
            std::string::npos)
    << result.reason;
  EXPECT_NE(result.reason.find("The note " + note +
                               " of the change stays, and the next start makes the change whole. "
                               "Its files now: " +
                               At("Archetypes/Guard.txt") + " (not yet moved to " +
                               At("Archetypes/Guard2.txt") + "), " + Room("Arena") +
                               " (its text from before), " + Room("Corridor") +
                               " (its new text), " + Room("Pit") + " (its text from before)."),
            std::string::npos)
    << result.reason;

  ::chmod(Room("Corridor").c_str(), 0644);
  ::chmod(Room("Pit").c_str(), 0644);
  const std::vector<std::string> said = Util::SettleUnfinishedChanges();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().find("it is completed"), std::string::npos) << said.front();
  ExpectRenamed();
  EXPECT_TRUE(Util::NotePaths().empty());
}

// A copy of a note whose writer still runs (another game of the same data,
// its note copied into this player's folder) was taken when its lock
// could be taken, and its change made under the running game.  Now a
// writer the note names that runs is never acted on; the note is said once
// a run, naming its writer.  A writer that ended but was not yet reaped by
// its parent (a zombie) was taken for one that runs, and its note left
// for as long: now it has ended, and the change is made whole.
TEST_F(UnfinishedChange, ACopyOfTheNoteOfAGameThatRunsIsLeftUntilItEnds)
{
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t writer = ::fork();
  if (writer == 0)
  {
    ::close(ends[1]);
    char byte = 0;
    (void)!::read(ends[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ends[0]);
  Util::JournalRecord record = Rename();
  record.writer = Util::ProcessIdentity::Running(writer);
  ASSERT_TRUE(record.writer.IsRunning());
  KilledAfter(2);
  const std::string note = Util::NotesFolder() + "Change-999999-0.txt";
  WriteFile(note, Util::JournalBytes(record));
  std::vector<std::string> said = Util::SettleUnfinishedChanges();
  EXPECT_EQ(said, std::vector<std::string>{"The note " + note +
                                           " of a change of data files (the rename of the "
                                           "archetype Guard to Guard2) is left as it is: its "
                                           "writer, the process " +
                                           std::to_string(writer) +
                                           ", still runs and makes the change itself; a start "
                                           "after it ended makes the change whole, should it not "
                                           "finish."});
  // Said once a run: neither a save of a file of it nor another round says
  // it again.
  Util::FileChange save("the save of the room Pit");
  save.Write(Room("Pit"), New("Pit"));
  EXPECT_TRUE(save.Apply().said.empty());
  EXPECT_TRUE(Util::SettleUnfinishedChanges().empty());
  EXPECT_EQ(ReadFile(Room("Corridor")), Old("Corridor"));
  EXPECT_EQ(Util::NotePaths().size(), 1u);

  // The writer ends; its parent has not reaped it yet.
  ::close(ends[1]);
  siginfo_t ended{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(writer), &ended, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(record.writer.IsRunning());
  said = Util::SettleUnfinishedChanges();
  int status = 0;
  ::waitpid(writer, &status, 0);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().find("it is completed"), std::string::npos) << said.front();
  ExpectRenamed();
}

// A save of a file of a change that another game left unfinished completed
// that change, then wrote its own text, made from what the file held
// before, over it.  Now the save is refused for that file as changed
// since, and says both.
TEST_F(UnfinishedChange, ASaveThatSettlesAChangeOfItsFileIsRefusedForIt)
{
  KilledAfter(2);
  Util::FileChange save("the save of the room Pit");
  save.Write(Room("Pit"), "{\n  // Pit, moved a guard\n  Guard\n}\n");
  const Util::FileChange::Result result = save.Apply();
  EXPECT_FALSE(result.made);
  EXPECT_EQ(result.reason, Util::ChangedSinceText(Room("Pit")));
  ASSERT_EQ(result.said.size(), 1u);
  EXPECT_NE(result.said.front().find("it is completed"), std::string::npos);
  ExpectRenamed();
  // Saved again, knowing what the file holds now: written.
  EXPECT_TRUE(save.Apply().made);
}

// A file of the change that could not be read at the start was taken for a
// person's edit: the note went and the change stayed half made.  Now the
// note stays, said with the reason, and the start after it makes the
// change whole.
TEST_F(UnfinishedChange, AFileThatCannotBeReadKeepsTheNoteForTheNextStart)
{
  KilledAfter(2);
  std::vector<std::string> said;
  {
    const TestSupport::UnreadablePath unreadable(Room("Corridor"));
    if (!unreadable.IsUnreadable())
      GTEST_SKIP() << "this process reads files of mode 000";
    said = Util::SettleUnfinishedChanges();
  }
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().find("the file " + Room("Corridor") +
                              " could not be read (Permission denied), so no file of the change "
                              "is touched; its note " +
                              Util::NotesFolder() +
                              "Change-999999-0.txt stays, and the next start tries again."),
            std::string::npos)
    << said.front();
  EXPECT_EQ(ReadFile(Room("Corridor")), Old("Corridor"));
  EXPECT_EQ(Util::NotePaths().size(), 1u);
  said = Util::SettleUnfinishedChanges();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().find("it is completed"), std::string::npos) << said.front();
  ExpectRenamed();
}

// A room kept as a link (to a file in the data folder, or outside it) is
// written through its link.  A rename killed part of the way left the
// link taken for a file changed since at the next start: nothing was
// touched, the note went, and the rename stayed half made for good.  Now
// the step notes the link and where it leads, and the next start, finding
// that very link there, completes the rename through it, killed at any
// step.
TEST_F(UnfinishedChange, ARenameKilledWithALinkedRoomIsCompletedThroughItsLink)
{
  const TestSupport::TemporaryFolder outside("eh-linked-room");
  const struct
  {
    const char* what;
    // The file the room's link leads to, and the link's text.
    std::string kept;
    std::string link;
  } places[] = {
    {"kept in the data folder", At("Kept/Corridor.txt"), "../Kept/Corridor.txt"},
    {"kept outside the data folder", outside / "Corridor.txt", outside / "Corridor.txt"},
  };
  for (const auto& place : places)
    for (std::size_t made = 1; made <= 4; ++made)
    {
      SCOPED_TRACE(std::string(place.what) + ", killed after step " + std::to_string(made));
      WriteFile(place.kept, Old("Corridor"));
      fs::remove(Room("Corridor"));
      fs::create_symlink(place.link, Room("Corridor"));
      RenameKilledAfter(made);
      ASSERT_EQ(Util::NotePaths().size(), 1u);
      Util::JournalRecord noted;
      ASSERT_TRUE(Util::ReadJournal(ReadFile(Util::NotePaths().front()), noted));
      ASSERT_EQ(noted.steps.size(), 4u);
      EXPECT_EQ(noted.steps[2].path, Room("Corridor"));
      EXPECT_EQ(noted.steps[2].link, place.link);
      EXPECT_EQ(noted.steps[2].leads, fs::canonical(place.kept).string());

      std::vector<std::string> said;
      const std::string log =
        TestSupport::CaptureLog([&] { said = Util::SettleUnfinishedChanges(); });
      ExpectRenamed();
      EXPECT_TRUE(Util::NotePaths().empty());
      EXPECT_EQ(fs::read_symlink(Room("Corridor")), place.link);
      EXPECT_EQ(ReadFile(place.kept), New("Corridor"));
      EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
      if (made == 4)
        EXPECT_TRUE(said.empty()) << log;
      else
      {
        ASSERT_EQ(said.size(), 1u) << log;
        EXPECT_NE(said.front().find("it is completed"), std::string::npos) << said.front();
        EXPECT_NE(said.front().find(Room("Corridor") +
                                    (made >= 3 ? " (its new text)" : " (its text from before)")),
                  std::string::npos)
          << said.front();
      }

      fs::rename(At("Archetypes/Guard2.txt"), At("Archetypes/Guard.txt"));
      for (const char* room : {"Arena", "Corridor", "Pit"})
      {
        fs::remove(Room(room));
        WriteFile(Room(room), Old(room));
      }
      fs::remove_all(Util::GetAppDataDirectory() + "Backup");
    }
}

// A save of the linked room itself settles the rename first, through the
// room's link, and is refused for the room as changed since; a rename that
// cannot be completed (a room it has still to write is read-only) is
// undone through the link as well.
TEST_F(UnfinishedChange, ALinkedRoomIsSettledThroughItsLinkAtASaveAndUndoneThroughIt)
{
  const TestSupport::TemporaryFolder outside("eh-linked-room");
  const std::string kept = outside / "Corridor.txt";
  const auto keepAsLink = [&] {
    WriteFile(kept, Old("Corridor"));
    fs::remove(Room("Corridor"));
    fs::create_symlink(kept, Room("Corridor"));
  };
  keepAsLink();
  RenameKilledAfter(2);
  Util::FileChange save("the save of the room Corridor");
  save.Write(Room("Corridor"), "{\n  // Corridor, saved\n}\n");
  const Util::FileChange::Result saved = save.Apply();
  EXPECT_FALSE(saved.made);
  EXPECT_EQ(saved.reason, Util::ChangedSinceText(Room("Corridor")));
  ASSERT_EQ(saved.said.size(), 1u);
  EXPECT_NE(saved.said.front().find("it is completed"), std::string::npos) << saved.said.front();
  ExpectRenamed();
  EXPECT_EQ(ReadFile(kept), New("Corridor"));
  EXPECT_EQ(fs::read_symlink(Room("Corridor")), kept);
  EXPECT_TRUE(Util::NotePaths().empty());

  fs::rename(At("Archetypes/Guard2.txt"), At("Archetypes/Guard.txt"));
  for (const char* room : {"Arena", "Pit"})
    WriteFile(Room(room), Old(room));
  keepAsLink();
  RenameKilledAfter(3);
  ::chmod(Room("Pit").c_str(), 0444);
  const std::vector<std::string> said = Util::SettleUnfinishedChanges();
  ::chmod(Room("Pit").c_str(), 0644);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().find("so it is undone"), std::string::npos) << said.front();
  EXPECT_EQ(ReadFile(kept), Old("Corridor"));
  EXPECT_EQ(fs::read_symlink(Room("Corridor")), kept);
  EXPECT_EQ(ReadFile(At("Archetypes/Guard.txt")), "Transform\n{\n}\n");
  for (const char* room : {"Arena", "Pit"})
    EXPECT_EQ(ReadFile(Room(room)), Old(room)) << room;
  EXPECT_TRUE(Util::NotePaths().empty());
}

// The note's link stands for the room only while that very link stands at
// its place: another link (to a file that holds the same text), a file
// where the link was, or a link where the note noted none is a change
// since, and nothing of the rename is touched or written through it.
TEST_F(UnfinishedChange, ARoomWhoseLinkChangedSinceLeavesTheRenameAsItIs)
{
  const TestSupport::TemporaryFolder outside("eh-linked-room");
  const std::string kept = outside / "Corridor.txt";
  const std::string other = outside / "Other.txt";
  const struct
  {
    const char* what;
    // Whether the rename is made with Corridor kept as a link.
    bool linked;
    // Done to Corridor after the rename was killed past its step.
    std::function<void()> change;
    std::string word;
  } cases[] = {
    {"the link led elsewhere, to the same text", true,
     [&] {
       WriteFile(other, New("Corridor"));
       fs::remove(Room("Corridor"));
       fs::create_symlink(other, Room("Corridor"));
     },
     "the link at its place was changed since"},
    {"a file at the link's place, with the same text", true,
     [&] {
       fs::remove(Room("Corridor"));
       WriteFile(Room("Corridor"), New("Corridor"));
     },
     "the link at its place was changed since"},
    {"a link where none was noted, to the same text", false,
     [&] {
       WriteFile(other, New("Corridor"));
       fs::remove(Room("Corridor"));
       fs::create_symlink(other, Room("Corridor"));
     },
     "a link stands at its place now"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (c.linked)
    {
      WriteFile(kept, Old("Corridor"));
      fs::remove(Room("Corridor"));
      fs::create_symlink(kept, Room("Corridor"));
    }
    RenameKilledAfter(3);
    ASSERT_EQ(Util::NotePaths().size(), 1u);
    c.change();
    const auto data = TestSupport::FilesBelow(m_Folder.Path());
    const auto outsideFiles = TestSupport::FilesBelow(outside.Path());
    std::vector<std::string> said;
    const std::string log =
      TestSupport::CaptureLog([&] { said = Util::SettleUnfinishedChanges(); });
    EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), data);
    EXPECT_EQ(TestSupport::FilesBelow(outside.Path()), outsideFiles);
    ASSERT_EQ(said.size(), 1u) << log;
    EXPECT_NE(said.front().find("a file of it was changed since, so no file of the change is "
                                "touched. Its files: "),
              std::string::npos)
      << said.front();
    EXPECT_NE(said.front().find(Room("Corridor") + " (" + c.word + ")"), std::string::npos)
      << said.front();
    EXPECT_TRUE(Util::NotePaths().empty());

    fs::remove(At("Archetypes/Guard2.txt"));
    WriteFile(At("Archetypes/Guard.txt"), "Transform\n{\n}\n");
    for (const char* room : {"Arena", "Corridor", "Pit"})
    {
      fs::remove(Room(room));
      WriteFile(Room(room), Old(room));
    }
    fs::remove(other);
    fs::remove_all(Util::GetAppDataDirectory() + "Backup");
  }
}

// The way back of a change that failed at a step followed a link at the
// place of a file it had written: a room replaced by a link to a file
// outside that held the step's text had the room's old text written
// outside, said as put back.  Now each file is judged as the start's
// settling judges it (no link followed but the one the step noted, no
// regular file read past the step's texts): a link, a folder or a named
// pipe there is a change since, kept and named, and nothing is written
// through it.
TEST_F(UnfinishedChange, AWayBackFollowsNoLinkAndKeepsWhatStandsAtAFilesPlace)
{
  const TestSupport::TemporaryFolder outside("eh-way-back");
  const std::string target = outside / "Arena.txt";
  const struct
  {
    const char* what;
    // Put at the place of Arena, which the rename rewrote.
    std::function<void()> put;
  } cases[] = {
    {"a link to a file outside that holds the step's text",
     [&] {
       WriteFile(target, New("Arena"));
       fs::create_symlink(target, Room("Arena"));
     }},
    {"a folder", [&] { fs::create_directory(Room("Arena")); }},
    {"a named pipe", [&] { ASSERT_EQ(::mkfifo(Room("Arena").c_str(), 0644), 0); }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const Util::FileChange::Result result = ApplyPausedAfter(RenameChange(), 3, [&] {
      fs::remove(Room("Arena"));
      c.put();
      // The next room cannot be written: the change goes back.
      ::chmod(Room("Pit").c_str(), 0444);
    });
    ::chmod(Room("Pit").c_str(), 0644);
    EXPECT_FALSE(result.made);
    EXPECT_EQ(result.reason, "Could not write the file " + Room("Pit") +
                               ": The file is read-only; it was left as it was before. The file " +
                               Room("Arena") +
                               " was changed since the change wrote it (another program or game "
                               "saved it) and keeps that text; every other file changed before it "
                               "was put back as it was.");
    // What stands there stays; nothing is written through it.
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(Room("Arena"))));
    if (fs::is_symlink(Room("Arena")))
    {
      EXPECT_EQ(ReadFile(target), New("Arena"));
    }
    EXPECT_EQ(ReadFile(Room("Corridor")), Old("Corridor"));
    EXPECT_EQ(ReadFile(At("Archetypes/Guard.txt")), "Transform\n{\n}\n");
    EXPECT_FALSE(fs::exists(At("Archetypes/Guard2.txt")));
    EXPECT_TRUE(Util::NotePaths().empty());

    fs::remove(Room("Arena"));
    WriteFile(Room("Arena"), Old("Arena"));
    fs::remove(target);
    fs::remove_all(Util::GetAppDataDirectory() + "Backup");
  }
}

// A way back that could not put every file back said "Every other file
// changed before it was put back as it was." and then named a file that
// was not.  Now it names the files put back, those another program changed
// since (which keep that text) and those it could not put back, each
// apart.
TEST_F(UnfinishedChange, AWayBackThatFailsNamesTheFilesPutBackApartFromTheOthers)
{
  const std::string otherArena = "{\n  // Arena, saved elsewhere\n}\n";
  const Util::FileChange::Result result = ApplyPausedAfter(RenameChange(), 3, [&] {
    WriteFile(Room("Arena"), otherArena);
    ::chmod(Room("Corridor").c_str(), 0444);
    ::chmod(Room("Pit").c_str(), 0444);
  });
  ::chmod(Room("Corridor").c_str(), 0644);
  ::chmod(Room("Pit").c_str(), 0644);
  EXPECT_FALSE(result.made);
  const std::string expected =
    "Could not write the file " + Room("Pit") +
    ": The file is read-only; it was left as it was before. The file " +
    At("Archetypes/Guard.txt") + " was put back as it was. The file " + Room("Arena") +
    " was changed since the change wrote it (another program or game saved it) and keeps that "
    "text. The file " +
    Room("Corridor") + " could not be put back as it was (The file is read-only); its backup " +
    Util::NewestBackup(Room("Corridor")) + " holds it. The note ";
  EXPECT_EQ(result.reason.substr(0, expected.size()), expected) << result.reason;
  EXPECT_EQ(result.reason.find("every other file"), std::string::npos) << result.reason;
  EXPECT_EQ(result.reason.find("Every other file"), std::string::npos) << result.reason;
  EXPECT_EQ(ReadFile(Room("Arena")), otherArena);
  EXPECT_EQ(ReadFile(Room("Corridor")), New("Corridor"));
  EXPECT_EQ(ReadFile(At("Archetypes/Guard.txt")), "Transform\n{\n}\n");
  EXPECT_EQ(Util::NotePaths().size(), 1u);
}

namespace
{
const char* const kSyncedFolder = "EMBERHOLLOW_SYNCED_CHANGE_FOLDER";

// The rename of Guard to Guard2 over the two rooms of the folder that the
// variable names, which a traced child makes (the data folder set to it).
Util::FileChange RenameInTracedFolder(const char* variable)
{
  const char* folder = std::getenv(variable);
  EXPECT_NE(folder, nullptr);
  const std::string root = folder ? folder : "";
  Util::File::SetDataDirectory(root);
  Util::FileChange rename("the rename of the archetype Guard to Guard2");
  rename.Move(root + "/Archetypes/Guard.txt", root + "/Archetypes/Guard2.txt");
  rename.Write(root + "/Rooms/Arena.txt", "{\n  Guard2\n}\n");
  rename.Write(root + "/Rooms/Pit.txt", "{\n  Guard2\n}\n");
  return rename;
}
}

// Run by the test below in a process of its own, under strace: a rename
// of Guard to Guard2 over two rooms, in the folder the variable names.
TEST(UnfinishedChangeSync, DISABLED_RenameFollowed)
{
  ASSERT_TRUE(RenameInTracedFolder(kSyncedFolder).Apply().made);
}

// The note of a change went right after its last step's rename, with no
// sync of the rooms' folder or of the backups between: after a power cut
// the note could be gone while a step was not on the disk.  Now every
// folder the change made, moved or removed a file in, and its backups'
// folders, are synced before the note goes.
TEST(UnfinishedChangeSync, TheFoldersReachTheDiskBeforeTheNoteGoes)
{
  const TestSupport::TemporaryFolder folder("eh-synced-change");
  WriteFile(folder / "Archetypes/Guard.txt", "Transform\n{\n}\n");
  WriteFile(folder / "Rooms/Arena.txt", "{\n  Guard\n}\n");
  WriteFile(folder / "Rooms/Pit.txt", "{\n  Guard\n}\n");
  const std::string trace = folder / "trace.txt";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The leak check of a sanitizer build cannot run under ptrace and would end
  // the traced process with a fault of its own; the leaks of this code are
  // checked by the other tests.
  const std::string command = std::string(kSyncedFolder) + "='" + folder.Path() +
                              "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"" +
                              " strace -f -y -o '" + trace + "' -e trace=fsync,unlink,unlinkat '" +
                              self +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=UnfinishedChangeSync.DISABLED_RenameFollowed "
                              ">/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << ReadFile(trace);
  EXPECT_EQ(ReadFile(folder / "Rooms/Pit.txt"), "{\n  Guard2\n}\n");
  std::vector<std::string> calls;
  std::istringstream lines(ReadFile(trace));
  for (std::string line; std::getline(lines, line);)
    calls.push_back(line);
  // The first call of the system call whose line holds every part.
  const auto first = [&calls](const std::string& call, const std::vector<std::string>& parts) {
    for (std::size_t i = 0; i < calls.size(); ++i)
    {
      bool all = calls[i].find(call + "(") != std::string::npos;
      for (const std::string& part : parts)
        all = all && calls[i].find(part) != std::string::npos;
      if (all)
        return i;
    }
    return calls.size();
  };
  const std::size_t noteGoes = first("unlink", {"/Rewrites/Change-", ".txt\")"});
  ASSERT_LT(noteGoes, calls.size()) << ReadFile(trace);
  EXPECT_LT(first("fsync", {"<" + (folder / "Rooms") + ">"}), noteGoes) << ReadFile(trace);
  EXPECT_LT(first("fsync", {"<" + (folder / "Archetypes") + ">"}), noteGoes) << ReadFile(trace);
  EXPECT_LT(first("fsync", {"/Backup/", "/Rooms>"}), noteGoes) << ReadFile(trace);
}

namespace
{
const char* const kUnsyncedFolder = "EMBERHOLLOW_UNSYNCED_CHANGE_FOLDER";
}

// Run by the test below in a process of its own, under strace, where every
// sync of the rooms' folder fails: the rename of Guard to Guard2 over two
// rooms is made, and its note stays, said once with the folder and why.
TEST(UnfinishedChangeSync, DISABLED_RenameWithTheRoomsUnsynced)
{
  const Util::FileChange rename = RenameInTracedFolder(kUnsyncedFolder);
  const char* folder = std::getenv(kUnsyncedFolder);
  ASSERT_NE(folder, nullptr);
  const std::string root = folder;
  bool made = false;
  const std::string log = TestSupport::CaptureLog([&] { made = rename.Apply().made; });
  EXPECT_TRUE(made) << log;
  const std::vector<std::string> notes = Util::NotePaths();
  ASSERT_EQ(notes.size(), 1u) << log;
  EXPECT_EQ(TestSupport::Occurrences(
              log, "[WARNING] The folder " + root +
                     "/Rooms could not be synced to the disk (Input/output error), so what the "
                     "change of data files wrote, moved or removed there may not be on the disk "
                     "yet; its note " +
                     notes.front() + " stays, and the next start makes the change whole from it."),
            1u)
    << log;
}

// A start in such a process: the note stays, said again.
TEST(UnfinishedChangeSync, DISABLED_StartWithTheRoomsUnsynced)
{
  const char* folder = std::getenv(kUnsyncedFolder);
  ASSERT_NE(folder, nullptr);
  const std::string root = folder;
  Util::File::SetDataDirectory(root);
  std::vector<std::string> said;
  const std::string log = TestSupport::CaptureLog([&] { said = Util::SettleUnfinishedChanges(); });
  ASSERT_EQ(said.size(), 1u) << log;
  EXPECT_EQ(said.front().rfind("The folder " + root +
                                 "/Rooms could not be synced to the disk (Input/output error)",
                               0),
            0u)
    << said.front();
  EXPECT_NE(said.front().find("stays, and the next start syncs the folder again"), std::string::npos)
    << said.front();
  EXPECT_EQ(Util::NotePaths().size(), 1u);
}

// A sync of a folder that failed before the note of a change went was not
// looked at: the note went all the same, and nothing was said.  The note
// now stays, said with the folder and the reason; a start whose sync fails
// too keeps it, said again; the first start that syncs the folder lets it
// go, saying nothing more, since the change was whole.
TEST(UnfinishedChangeSync, AFolderThatCannotBeSyncedKeepsTheNoteUntilAStartSyncsIt)
{
  if (std::system("strace -V >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed";
  const TestSupport::TemporaryFolder folder("eh-unsynced-change");
  WriteFile(folder / "Archetypes/Guard.txt", "Transform\n{\n}\n");
  WriteFile(folder / "Rooms/Arena.txt", "{\n  Guard\n}\n");
  WriteFile(folder / "Rooms/Pit.txt", "{\n  Guard\n}\n");
  fs::remove_all(Util::NotesFolder());
  const std::string rooms = fs::canonical(folder / "Rooms").string();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string output = folder / "output.txt";
  // Every fsync of the rooms' folder fails with EIO; the leak check of a
  // sanitizer build cannot run under ptrace.
  const auto runUnsynced = [&](const std::string& test) {
    const std::string command =
      std::string(kUnsyncedFolder) + "='" + folder.Path() +
      "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"" +
      " strace -f -qq -o /dev/null -P '" + rooms + "' -e trace=fsync -e inject=fsync:error=EIO '" +
      self + "' --gtest_also_run_disabled_tests --gtest_filter=" + "UnfinishedChangeSync." + test +
      " >'" + output + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command << "\n" << ReadFile(output);
  };
  runUnsynced("DISABLED_RenameWithTheRoomsUnsynced");
  EXPECT_EQ(ReadFile(folder / "Rooms/Pit.txt"), "{\n  Guard2\n}\n");
  ASSERT_EQ(Util::NotePaths().size(), 1u);
  runUnsynced("DISABLED_StartWithTheRoomsUnsynced");
  ASSERT_EQ(Util::NotePaths().size(), 1u);

  const std::string dataFolder = Util::File::GetDataDirectory();
  Util::File::SetDataDirectory(folder.Path());
  std::vector<std::string> said;
  const std::string log = TestSupport::CaptureLog([&] { said = Util::SettleUnfinishedChanges(); });
  Util::File::SetDataDirectory(dataFolder);
  EXPECT_TRUE(said.empty()) << log;
  EXPECT_TRUE(Util::NotePaths().empty()) << log;
  EXPECT_EQ(ReadFile(folder / "Rooms/Arena.txt"), "{\n  Guard2\n}\n");
  EXPECT_TRUE(fs::exists(folder / "Archetypes/Guard2.txt"));
}
