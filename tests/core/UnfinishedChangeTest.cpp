// A change of several files (an archetype's rename: its file moved, then
// every room that names it rewritten, one after another) whose process was
// killed part of the way stayed half made: the rooms not yet rewritten
// named an archetype that no longer existed, and no start mended it.  Now
// the change is noted before its first step, and the next start completes
// it (or undoes it, when it cannot be completed) only where every file
// holds what the change found or left, saying so once.
#include "CoreTestSupport.h"

#include "core/ChangeNote.h"
#include "core/FileChange.h"
#include "core/Files.h"
#include "core/UnfinishedChanges.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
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
  Util::ChangeRecord Rename() const
  {
    Util::ChangeRecord record;
    record.what = "the rename of the archetype Guard to Guard2";
    record.made = 1;
    Util::NotedStep move;
    move.kind = Util::NotedStep::Kind::Move;
    move.path = At("Archetypes/Guard.txt");
    move.to = At("Archetypes/Guard2.txt");
    move.before = "Transform\n{\n}\n";
    record.steps.push_back(move);
    for (const char* room : {"Arena", "Corridor", "Pit"})
    {
      Util::NotedStep write;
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
    WriteFile(Util::NotesFolder() + "Change-999999-0.txt", Util::ChangeNoteBytes(Rename()));
    if (made >= 1)
      fs::rename(At("Archetypes/Guard.txt"), At("Archetypes/Guard2.txt"));
    const char* rooms[] = {"Arena", "Corridor", "Pit"};
    for (std::size_t i = 1; i < made && i <= 3; ++i)
      WriteFile(Room(rooms[i - 1]), New(rooms[i - 1]));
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
      TestSupport::CaptureLog([&] { said = Util::CompleteUnfinishedChanges(); });
    ExpectRenamed();
    EXPECT_TRUE(Util::ChangeNotePaths().empty());
    if (made == 4)
    {
      EXPECT_TRUE(said.empty()) << log;
      continue;
    }
    ASSERT_EQ(said.size(), 1u) << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_NE(log.find(said.front()), std::string::npos);
    const std::string& text = said.front();
    EXPECT_EQ(text.rfind("A change of several files did not finish (the rename of the archetype "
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
      TestSupport::CaptureLog([&] { said = Util::CompleteUnfinishedChanges(); });
    EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
    ASSERT_EQ(said.size(), 1u) << log;
    EXPECT_NE(said.front().find("a file of it was changed since, so no file of the change is "
                                "touched"),
              std::string::npos)
      << said.front();
    EXPECT_NE(said.front().find(c.named), std::string::npos) << said.front();
    EXPECT_TRUE(Util::ChangeNotePaths().empty());
    // Said once: the next start finds nothing to say.
    EXPECT_TRUE(Util::CompleteUnfinishedChanges().empty());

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
  std::vector<std::string> said = Util::CompleteUnfinishedChanges();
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
  EXPECT_TRUE(Util::ChangeNotePaths().empty());

  // Arena rewritten and read-only, Pit still to rewrite and read-only.
  ::chmod(Room("Pit").c_str(), 0644);
  KilledAfter(2);
  ::chmod(Room("Pit").c_str(), 0444);
  ::chmod(Room("Arena").c_str(), 0444);
  const auto before = TestSupport::FilesBelow(m_Folder.Path());
  std::string log;
  log = TestSupport::CaptureLog([&] { said = Util::CompleteUnfinishedChanges(); });
  ASSERT_EQ(said.size(), 1u) << log;
  EXPECT_NE(log.find("[ERROR] A change of several files did not finish"), std::string::npos) << log;
  EXPECT_NE(said.front().find("stays, and the next start tries again"), std::string::npos)
    << said.front();
  EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
  EXPECT_EQ(Util::ChangeNotePaths().size(), 1u);

  // With the obstacles gone, the next start completes it.
  ::chmod(Room("Pit").c_str(), 0644);
  ::chmod(Room("Arena").c_str(), 0644);
  said = Util::CompleteUnfinishedChanges();
  ASSERT_EQ(said.size(), 1u);
  ExpectRenamed();
  EXPECT_TRUE(Util::ChangeNotePaths().empty());
}

// A later save of any file of an unfinished change settles the change
// first, and says so with its result.
TEST_F(UnfinishedChange, ASaveOfAFileOfTheChangeSettlesItFirstAndSaysSo)
{
  KilledAfter(1);
  Util::FileChange save("the save of the room Corridor");
  save.Write(Room("Corridor"), "{\n  Guard2 Guard2\n}\n");
  const Util::FileChange::Result result = save.Apply();
  ASSERT_TRUE(result.made) << result.reason;
  ASSERT_EQ(result.said.size(), 1u);
  EXPECT_NE(result.said.front().find("it is completed"), std::string::npos);
  EXPECT_EQ(ReadFile(Room("Corridor")), "{\n  Guard2 Guard2\n}\n");
  EXPECT_EQ(ReadFile(Room("Arena")), New("Arena"));
  EXPECT_EQ(ReadFile(Room("Pit")), New("Pit"));
  EXPECT_TRUE(Util::ChangeNotePaths().empty());
}

// The note holds every step with what each file held and is to hold, read
// back byte for byte (line ends, backslashes and empty texts too); a note
// cut short or otherwise broken is no note.
TEST_F(UnfinishedChange, ANoteReadsBackWholeAndABrokenOneIsNone)
{
  Util::ChangeRecord record = Rename();
  record.what = "a name with a line\nand a \\ backslash";
  record.steps[1].after = "";
  record.steps[2].before.reset();
  record.steps[3].after = std::string("\r\n\0 zero", 8);
  Util::NotedStep remove;
  remove.kind = Util::NotedStep::Kind::Remove;
  remove.path = At("Rooms/Old\\one.txt");
  remove.before = "old\n";
  record.steps.push_back(remove);
  const std::string bytes = Util::ChangeNoteBytes(record);
  Util::ChangeRecord read;
  ASSERT_TRUE(Util::ReadChangeNote(bytes, read));
  EXPECT_EQ(read.what, record.what);
  ASSERT_EQ(read.steps.size(), record.steps.size());
  for (std::size_t i = 0; i < record.steps.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.steps[i].kind, record.steps[i].kind);
    EXPECT_EQ(read.steps[i].path, record.steps[i].path);
    EXPECT_EQ(read.steps[i].to, record.steps[i].to);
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
  };
  for (const std::string& note : broken)
    EXPECT_FALSE(Util::ReadChangeNote(note, read)) << note;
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
  const std::vector<std::string> notes = Util::ChangeNotePaths();
  ASSERT_EQ(notes.size(), 1u);
  Util::ChangeRecord noted;
  ASSERT_TRUE(Util::ReadChangeNote(ReadFile(notes.front()), noted));
  EXPECT_EQ(noted.what, "the rename of the archetype Guard to Guard2");
  ASSERT_EQ(noted.steps.size(), 4u);
  EXPECT_EQ(noted.steps[0].path, At("Archetypes/Guard.txt"));
  EXPECT_EQ(noted.steps[2].before, Old("Corridor"));
  EXPECT_EQ(noted.steps[2].after, New("Corridor"));
  // Locked by its writer: not settled, and nothing said.
  EXPECT_TRUE(Util::CompleteUnfinishedChanges().empty());
  EXPECT_EQ(ReadFile(Room("Corridor")), Old("Corridor"));
  WriteFile(go, "");
  change.join();
  ASSERT_TRUE(result.made) << result.reason;
  ExpectRenamed();
  EXPECT_TRUE(Util::ChangeNotePaths().empty());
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
  Util::ChangeRecord record = Rename();
  Util::NotedStep write;
  write.path = foreign;
  write.before = "the player's own text\n";
  write.after = "overwritten\n";
  record.steps.push_back(write);
  fs::create_directories(Util::NotesFolder());
  WriteFile(Util::NotesFolder() + "Change-999999-0.txt", Util::ChangeNoteBytes(record));
  const auto before = TestSupport::FilesBelow(m_Folder.Path());

  std::vector<std::string> said;
  const std::string log =
    TestSupport::CaptureLog([&] { said = Util::CompleteUnfinishedChanges(); });
  EXPECT_EQ(ReadFile(foreign), "the player's own text\n");
  EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Path()), before);
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] The note " + Util::NotesFolder() +
                                            "Change-999999-0.txt of a change of several files "
                                            "names the file " +
                                            foreign + ", which is none of the game's files"),
            1u)
    << log;
  EXPECT_EQ(Util::ChangeNotePaths().size(), 1u);
  // Said once: the next start leaves it without a word.
  const std::string again = TestSupport::CaptureLog([] { Util::CompleteUnfinishedChanges(); });
  EXPECT_EQ(again.find("[WARNING]"), std::string::npos) << again;
  EXPECT_EQ(ReadFile(foreign), "the player's own text\n");
}
