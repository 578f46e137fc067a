// A file of two names is rewritten through itself; a process killed part
// of the way left it part new, part old (no reader took it whole).  Now the
// write is a noted step of a change of data files (its note holds the text
// from before and the new one until the file is whole), and the next start
// completes it from the note with one WARNING.
#include "CoreTestSupport.h"

#include "core/FileChange.h"
#include "core/FileSteps.h"
#include "core/Files.h"
#include "core/JournalRecord.h"
#include "core/NoteFile.h"
#include "core/NoteMarks.h"
#include "core/Replacement.h"
#include "core/TextFile.h"
#include "core/UnfinishedChanges.h"
#include "support/EngineHelpers.h"
#include "support/FileStatus.h"
#include "support/Fork.h"
#include "support/Guard.h"
#include "support/KilledRewrite.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::RewriteKill;
using TestSupport::StatusOf;
using TestSupport::TemporaryFolder;
using TestSupport::WriteFile;

const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);

// While it lives, the folder is the game's data folder: a note is acted on
// only for a file of the game's.
class DataFolderAt
{
public:
  explicit DataFolderAt(const std::string& folder) : m_Former(Util::File::GetDataDirectory())
  {
    Util::File::SetDataDirectory(folder);
  }
  ~DataFolderAt() { Util::File::SetDataDirectory(m_Former); }
  DataFolderAt(const DataFolderAt&) = delete;
  DataFolderAt& operator=(const DataFolderAt&) = delete;

private:
  std::string m_Former;
};

// A room's text of about `bytes` bytes: a block and a comment that fills it
// up, each line marked with `mark`.
std::string RoomText(const std::string& mark, std::size_t bytes)
{
  std::string text = "{\n  Difficulty " + mark + "\n}\n";
  const std::string line = "// " + std::string(60, mark[0]) + "\n";
  while (text.size() < bytes)
    text += line;
  return text;
}

}

namespace
{
// The opening of what is said of a change of the file left unfinished.
std::string Opening(const std::string& file)
{
  return "A change of data files did not finish (the rewrite of the file " + file +
         "; its process ended part of the way): ";
}

// A file of two names in a folder of the test, its rewrite killed at the
// cut: what the next start finds.
struct CutShortFile
{
  TemporaryFolder root{"eh-core-left"};
  DataFolderAt data{root.Path()};
  std::string file = root / "Rooms/Cave.txt";
  std::string other = root / "Cave of another name.txt";
  std::string old = RoomText("1", 4096);
  std::string text = RoomText("2", 1024);
  std::string left;
  std::string backup;

  // The file with its old text and its second name.
  void Make()
  {
    WriteFile(file, old);
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
  }
  // Made, then rewritten by `with` in a child killed at the cut.
  void KillAtTheCut(const std::string& with)
  {
    ASSERT_EQ(TestSupport::RewriteKilled(file, with, RewriteKill::AtTheCut),
              TestSupport::EndedBy(RewriteKill::AtTheCut));
    left = ReadFile(file);
    backup = Util::NewestBackup(file);
  }
  void MakeAndKill()
  {
    Make();
    KillAtTheCut(text);
    ASSERT_NE(left, old);
    ASSERT_EQ(Util::NotePaths().size(), 1u);
  }
  // Writes the bytes through the file itself, as an editor that keeps the
  // file's inode does.
  void WriteThrough(const std::string& bytes) const
  {
    std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::trunc);
    out << bytes;
  }
};

// What the start logs; `said`, when given, gets what it gives the Room
// Editor to say.
std::string SettleLog(std::vector<std::string>* said = nullptr)
{
  return TestSupport::CaptureLog([said] {
    const std::vector<std::string> told = Util::SettleUnfinishedChanges();
    if (said)
      *said = told;
  });
}

// A save of the file as the game makes one (through the door every data
// file goes through).
Util::FileChange::Result Save(const std::string& file, const std::string& text)
{
  Util::FileChange change("the save of the room Cave");
  change.Write(file, text);
  return change.Apply();
}
}

TEST(UnfinishedRewrite, TheNextStartCompletesACutShortFileFromItsNoteWithOneWarning)
{
  const TestSupport::CutShortRewrite cases[] = {
    {"between the write and the cut", RewriteKill::AtTheCut, 4096, 1024, 0},
    {"mid-write in a large file", RewriteKill::MidWrite, 6 << 20, 8 << 20, 3 << 20},
    {"with the file whole, before its note goes", RewriteKill::BeforeTheNoteGoes, 4096, 1024, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TemporaryFolder root{"eh-core-rewrite"};
    const DataFolderAt data(root.Path());
    const std::string file = root / "Rooms/Cave.txt";
    const std::string other = root / "Shared/Cave of another name.txt";
    const std::string old = RoomText("1", c.oldBytes);
    const std::string text = RoomText("2", c.newBytes);
    WriteFile(file, old);
    fs::create_directories(root / "Shared");
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    const ino_t inode = StatusOf(file).st_ino;

    ASSERT_EQ(TestSupport::RewriteKilled(file, text, c.kill, c.limit),
              TestSupport::EndedBy(c.kill));
    const std::string left = ReadFile(file);
    ASSERT_EQ(Util::NotePaths().size(), 1u);
    // Ended before the file held the new text whole, it is cut short.
    const bool cutShort = c.kill != RewriteKill::BeforeTheNoteGoes;
    ASSERT_EQ(ReadFile(Util::NewestBackup(file)), old);
    if (cutShort)
    {
      EXPECT_NE(left, old);
      EXPECT_NE(left, text);
    }
    else
      EXPECT_EQ(left, text);

    std::vector<std::string> said;
    const std::string log = SettleLog(&said);
    EXPECT_TRUE(Util::NotePaths().empty());
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(StatusOf(file).st_ino, inode);
    EXPECT_EQ(StatusOf(file).st_nlink, 2u);
    EXPECT_TRUE(ReadFile(file) == text);
    EXPECT_TRUE(ReadFile(other) == text);
    if (!cutShort)
    {
      EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
      continue;
    }
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind(Opening(file) + "it is completed", 0), 0u) << said[0];
    EXPECT_NE(said[0].find(file + " (part new, part old"), std::string::npos) << said[0];
    // What the file held is in a backup.
    EXPECT_TRUE(ReadFile(Util::NewestBackup(file)) == left);

    // Completed once: the next start finds nothing to do.
    EXPECT_EQ(SettleLog(), "");
  }
}

TEST(UnfinishedRewrite, AFileItsRewriteDidNotLeaveIsLeftAsItIsWithOneWarning)
{
  const struct
  {
    const char* what;
    // What is done to the file after the kill; what then stands there.
    std::function<std::string(CutShortFile&)> change;
    const char* reason;
  } cases[] = {
    {"mended by hand",
     [](CutShortFile& cut) {
       const std::string mended = RoomText("3", 4096);
       cut.WriteThrough(mended);
       return mended;
     },
     "changed since"},
    {"another room's whole text in it",
     [](CutShortFile& cut) {
       const std::string room = "{\n  Difficulty 8\n}\n";
       cut.WriteThrough(room);
       return room;
     },
     "changed since"},
    {"a link put at its place",
     [](CutShortFile& cut) {
       const std::string linked = cut.root / "Linked.txt";
       WriteFile(linked, cut.left);
       fs::remove(cut.file);
       fs::create_symlink(linked, cut.file);
       return cut.left;
     },
     "a link stands at its place now"},
    {"a new copy of the folder at its place, the same bytes",
     [](CutShortFile& cut) {
       fs::remove(cut.file);
       WriteFile(cut.file, cut.left);
       return cut.left;
     },
     "another file stands at its place now"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    CutShortFile cut;
    cut.MakeAndKill();
    const std::string stands = c.change(cut);
    std::vector<std::string> said;
    const std::string log = SettleLog(&said);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(log.find("[WARNING] " + said[0]), std::string::npos) << log;
    EXPECT_TRUE(ReadFile(cut.file) == stands);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(said[0], Opening(cut.file) +
                         "a file of it was changed since, so no file of the change is touched. Its "
                         "files: " +
                         cut.file + " (" + c.reason +
                         "). The backups of the files it changed are "
                         "in " +
                         Util::GetAppDataDirectory() + "Backup/.");
    EXPECT_TRUE(Util::NotePaths().empty());
    EXPECT_EQ(SettleLog(), "");
    EXPECT_TRUE(ReadFile(cut.file) == stands);
  }
}

// A room kept as a link to a file of two names is written through that
// file.  Its note named the file the link leads to, so that a save killed
// part of the way, with that file outside the data folder, was "none of
// the game's files" at every start and stayed part new, part old.  Now the
// note names the room and its link, and the next start completes the save
// through that very link, wherever the file lies.
TEST(UnfinishedRewrite, ASaveThroughALinkToAFileOfTwoNamesKilledAtItsCutIsCompleted)
{
  const TemporaryFolder outside{"eh-core-outside"};
  const struct
  {
    const char* what;
    bool inData;
  } cases[] = {{"the file in the data folder", true}, {"the file outside", false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const TemporaryFolder root{"eh-core-linked"};
    const DataFolderAt data(root.Path());
    const std::string room = root / "Rooms/Cave.txt";
    const fs::path folder = c.inData ? fs::path(root / "Kept") : fs::path(outside.Path());
    const std::string kept = (folder / "Cave.txt").string();
    const std::string other = (folder / "Cave of another name.txt").string();
    const std::string old = RoomText("1", 4096);
    const std::string text = RoomText("2", 1024);
    WriteFile(kept, old);
    ASSERT_EQ(::link(kept.c_str(), other.c_str()), 0);
    fs::create_directories(root / "Rooms");
    fs::create_symlink(kept, room);

    ASSERT_EQ(TestSupport::SaveKilledAtTheCut(room, text),
              TestSupport::EndedBy(RewriteKill::AtTheCut));
    ASSERT_EQ(Util::NotePaths().size(), 1u);
    Util::JournalRecord noted;
    ASSERT_TRUE(Util::ReadJournal(ReadFile(Util::NotePaths().front()), noted));
    ASSERT_EQ(noted.steps.size(), 1u);
    EXPECT_EQ(noted.steps[0].kind, Util::JournalStep::Kind::Through);
    EXPECT_EQ(noted.steps[0].path, room);
    EXPECT_EQ(noted.steps[0].link, kept);
    EXPECT_EQ(noted.steps[0].leads, fs::canonical(kept).string());
    EXPECT_FALSE(ReadFile(kept) == text);

    std::vector<std::string> said;
    const std::string log = SettleLog(&said);
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    ASSERT_EQ(said.size(), 1u) << log;
    EXPECT_EQ(said[0].rfind("A change of data files did not finish (the save of the room Cave; "
                            "its process ended part of the way): it is completed",
                            0),
              0u)
      << said[0];
    EXPECT_TRUE(ReadFile(kept) == text);
    EXPECT_TRUE(ReadFile(other) == text);
    EXPECT_EQ(fs::read_symlink(room), kept);
    EXPECT_EQ(StatusOf(kept).st_nlink, 2u);
    EXPECT_TRUE(Util::NotePaths().empty());
    fs::remove(kept);
    fs::remove(other);
  }
}

// A save of the file after a killed one completes the killed one first,
// and is refused then as changed since: it was made from what the file
// held before, and the person sees both.  A save whose write and put-back
// failed leaves its note, which the next save of the file settles.
TEST(UnfinishedRewrite, ALaterSaveNeverWritesOverTheCompletionOfAnEarlierOne)
{
  {
    SCOPED_TRACE("a save after a killed one, in another process");
    CutShortFile cut;
    cut.MakeAndKill();
    const std::string saved = RoomText("4", 2048);
    const Util::FileChange::Result refused = Save(cut.file, saved);
    EXPECT_FALSE(refused.made);
    EXPECT_EQ(refused.reason, Util::ChangedSinceText(cut.file));
    ASSERT_EQ(refused.said.size(), 1u);
    EXPECT_EQ(refused.said[0].rfind(Opening(cut.file) + "it is completed", 0), 0u)
      << refused.said[0];
    EXPECT_TRUE(ReadFile(cut.file) == cut.text);
    EXPECT_TRUE(Util::NotePaths().empty());
    // Saved again, knowing: written.
    EXPECT_TRUE(Save(cut.file, saved).made);
    EXPECT_TRUE(ReadFile(cut.other) == saved);
    EXPECT_EQ(SettleLog(), "");
  }
  {
    SCOPED_TRACE("a save whose write and put-back failed, then a save that succeeded");
    CutShortFile cut;
    cut.Make();
    const std::string saved = RoomText("5", 2048);
    EXPECT_EQ(TestSupport::SaveFailsThenSucceeds(cut.file, RoomText("2", 8192), saved),
              "first failed, second written");
    EXPECT_TRUE(Util::NotePaths().empty());
    EXPECT_EQ(SettleLog(), "");
    EXPECT_TRUE(ReadFile(cut.file) == saved);
  }
}

TEST(UnfinishedRewrite, TwoWritesOfOneFileNeverRunAtOnce)
{
  // One game is held at the cut of its rewrite when another saves the
  // file: the second waits for the first, and once the first is killed it
  // completes the first's change before it looks at the file, so that it
  // is refused rather than write over the completed text.
  CutShortFile cut;
  cut.Make();
  TestSupport::HeldRewrite first(cut.file, cut.text);
  ASSERT_EQ(first.State(), "held at the cut");
  const std::string saved = RoomText("3", 2048);
  TestSupport::ChildWork second([&]() -> std::string {
    const Util::FileChange::Result result = Save(cut.file, saved);
    return result ? "written" : result.reason;
  });
  // While the first holds the file the second waits for it and writes
  // nothing.
  EXPECT_TRUE(TestSupport::WaitsForTheLockOf(second.Id(), cut.file));
  EXPECT_TRUE(ReadFile(cut.file) != saved);
  first.Kill();
  EXPECT_EQ(second.Outcome(), Util::ChangedSinceText(cut.file));
  EXPECT_TRUE(ReadFile(cut.file) == cut.text);
  EXPECT_TRUE(ReadFile(cut.other) == cut.text);
  EXPECT_TRUE(Util::NotePaths().empty());
  EXPECT_EQ(SettleLog(), "");
}

TEST(UnfinishedRewrite, ANoteWhoseFileIsMissingWaitsForItAndSaysSoOnce)
{
  CutShortFile cut;
  cut.MakeAndKill();
  const std::string note = Util::NotePaths().front();
  const std::string away = cut.root / "away.txt";
  fs::rename(cut.file, away);
  const std::string log = SettleLog();
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_NE(log.find("[WARNING] " + Opening(cut.file) + "the file " + cut.file +
                     " is missing; its note " + note + " waits for it"),
            std::string::npos)
    << log;
  EXPECT_EQ(SettleLog(), "");
  EXPECT_EQ(Util::NotePaths().size(), 1u);

  fs::rename(away, cut.file);
  const std::string back = SettleLog();
  EXPECT_NE(back.find("it is completed"), std::string::npos) << back;
  EXPECT_TRUE(ReadFile(cut.file) == cut.text);
  EXPECT_TRUE(Util::NotePaths().empty());
}

TEST(UnfinishedRewrite, ANoteOfAnotherProcessOfTheSameIdIsSettledAndKeepsItsName)
{
  CutShortFile cut;
  cut.MakeAndKill();
  // The note as a process of this one's id left it: another start of the
  // game in its own process-id namespace, whose ids repeat.
  const std::string note = Util::NotePaths().front();
  TestSupport::SetNoteLine(note, "Process:", std::to_string(::getpid()) + " 1 another-boot");
  const std::string bytes = ReadFile(note);
  const std::string sameId =
    Util::NotesFolder() + "Change-" + std::to_string(::getpid()) + "-0.txt";
  fs::remove(note);
  WriteFile(sameId, bytes);

  // A rewrite of this process makes its own note beside it, under another
  // name.
  const std::string another = cut.root / "Rooms/Lair.txt";
  WriteFile(another, cut.old);
  ASSERT_EQ(::link(another.c_str(), (another + " linked").c_str()), 0);
  EXPECT_TRUE(Util::ReplaceDataFile(another, cut.text, Util::Backup::Take));
  ASSERT_EQ(ReadFile(sameId), bytes);

  const std::string log = SettleLog();
  EXPECT_NE(log.find("it is completed"), std::string::npos) << log;
  EXPECT_TRUE(ReadFile(cut.file) == cut.text);
  EXPECT_TRUE(Util::NotePaths().empty());
}

TEST(UnfinishedRewrite, ANoteThatCannotBeRemovedIsSaidOnceAndNeverActedOnAgain)
{
  CutShortFile cut;
  cut.MakeAndKill();
  const std::string mended = RoomText("3", 4096);
  cut.WriteThrough(mended);
  std::string log;
  {
    TestSupport::ReadOnlyFolder readOnly(Util::NotesFolder());
    log = SettleLog();
    EXPECT_EQ(SettleLog(), "");
    // A save of the file in the meantime is never undone either.
    const std::string saved = RoomText("4", 4096);
    cut.WriteThrough(saved);
    EXPECT_EQ(SettleLog(), "");
    EXPECT_TRUE(ReadFile(cut.file) == saved);
  }
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 2u) << log;
  EXPECT_NE(log.find(Opening(cut.file) + "a file of it was changed since"), std::string::npos)
    << log;
  EXPECT_NE(log.find("is settled but could not be removed (Permission denied); it is not acted "
                     "on again."),
            std::string::npos)
    << log;
  EXPECT_EQ(SettleLog(), "");
  EXPECT_TRUE(Util::NotePaths().empty());
}

TEST(UnfinishedRewrite, ASaveRefusedForWantOfItsNoteNamesTheNotesFolderAndWhy)
{
  CutShortFile cut;
  cut.Make();
  const std::string folder = Util::GetAppDataDirectory() + "Rewrites";
  const std::string aside = folder + ".aside";
  fs::create_directories(folder); // a test run on its own has made no note yet
  fs::rename(folder, aside);
  WriteFile(folder, "not a folder");
  const Util::Replacement written =
    Util::ReplaceDataFile(cut.file, cut.text, Util::Backup::Take, Util::Reports::ToCaller);
  const Util::FileChange::Result saved = Save(cut.file, cut.text);
  fs::remove(folder);
  fs::rename(aside, folder);
  EXPECT_FALSE(written);
  const std::string why =
    "No note of the change could be written in the folder " + folder + "/ (Not a directory)";
  EXPECT_NE(written.reason.find(why), std::string::npos) << written.reason;
  EXPECT_FALSE(saved.made);
  EXPECT_EQ(saved.reason.rfind(why + "; no file of the change was written.", 0), 0u)
    << saved.reason;
  EXPECT_EQ(ReadFile(cut.file), cut.old);
}

TEST(UnfinishedRewrite, ANoteIsActedOnOnlyForTheGamesOwnFilesAndSaidOnceOtherwise)
{
  const struct
  {
    const char* what;
    // After the kill: makes the note name what the case needs; the file
    // the WARNING names.
    std::function<std::string(CutShortFile&, std::unique_ptr<DataFolderAt>&)> make;
  } cases[] = {
    {"a file outside the data folder and the player's folder",
     [](CutShortFile& cut, std::unique_ptr<DataFolderAt>& data) {
       data = std::make_unique<DataFolderAt>(cut.root / "Elsewhere");
       fs::create_directories(cut.root / "Elsewhere");
       return cut.file;
     }},
    {"a path into the data folder that climbs out of it",
     [](CutShortFile& cut, std::unique_ptr<DataFolderAt>& data) {
       data = std::make_unique<DataFolderAt>(cut.root / "Rooms");
       const std::string climbing = cut.root / "Rooms/../Cave of another name.txt";
       TestSupport::SetNoteLine(Util::NotePaths().front(), "File:", climbing);
       return climbing;
     }},
    {"a path through a folder link that leads out of the data folder",
     [](CutShortFile& cut, std::unique_ptr<DataFolderAt>& data) {
       data = std::make_unique<DataFolderAt>(cut.root / "Rooms");
       fs::create_directory_symlink(cut.root.Path(), cut.root / "Rooms/Linked");
       const std::string linked = cut.root / "Rooms/Linked/Cave of another name.txt";
       TestSupport::SetNoteLine(Util::NotePaths().front(), "File:", linked);
       return linked;
     }},
    {"a \"..\" over a folder that is not there, then a link that leads out",
     [](CutShortFile& cut, std::unique_ptr<DataFolderAt>& data) {
       data = std::make_unique<DataFolderAt>(cut.root / "Rooms");
       fs::create_directory_symlink(cut.root.Path(), cut.root / "Rooms/Out");
       const std::string through = cut.root / "Rooms/nothere/../Out/Cave of another name.txt";
       TestSupport::SetNoteLine(Util::NotePaths().front(), "File:", through);
       return through;
     }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    CutShortFile cut;
    cut.MakeAndKill();
    const std::string note = Util::NotePaths().front();
    std::unique_ptr<DataFolderAt> data;
    const std::string named = c.make(cut, data);
    const std::string log = SettleLog();
    EXPECT_TRUE(ReadFile(cut.file) == cut.left);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_NE(log.find("[WARNING] The note " + note + " of a change of data files names the file " +
                       named + ", which is none of the game's files"),
              std::string::npos)
      << log;
    EXPECT_NE(log.find("the note is left unused, and nothing is written."), std::string::npos)
      << log;
    EXPECT_FALSE(fs::exists(cut.root / "Rooms/nothere"));
    // Said once; the note stays, unused.
    EXPECT_EQ(SettleLog(), "");
    EXPECT_EQ(Util::NotePaths(), std::vector<std::string>{note});
    EXPECT_TRUE(ReadFile(cut.file) == cut.left);
    fs::remove(note);
  }
  {
    SCOPED_TRACE("a backup outside the player's Backup/ and Rewrites/");
    CutShortFile cut;
    cut.MakeAndKill();
    const std::string note =
      TestSupport::AsRewriteNoteOfTheVersionBefore(Util::NotePaths().front(), false);
    const std::string copy = cut.root / "Backup of the cave.txt";
    WriteFile(copy, cut.old);
    TestSupport::SetNoteLine(note, "Backup:", copy);
    const std::string log = SettleLog();
    EXPECT_TRUE(ReadFile(cut.file) == cut.left);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_NE(log.find("[WARNING] The note " + note + " of a change of the file " + cut.file +
                       " names its text from before, kept in " + copy +
                       ", which lies outside the player's folders "),
              std::string::npos)
      << log;
    EXPECT_EQ(SettleLog(), "");
    EXPECT_TRUE(ReadFile(cut.file) == cut.left);
    fs::remove(note);
  }
}

TEST(UnfinishedRewrite, NotesOfEveryFormAreSettled)
{
  for (const TestSupport::NoteForm& c : TestSupport::NoteFormsOnceUnread())
  {
    SCOPED_TRACE(c.what);
    CutShortFile cut;
    cut.MakeAndKill();
    c.rewrite(Util::NotePaths().front());
    const std::string log = SettleLog();
    EXPECT_TRUE(ReadFile(cut.file) == cut.text);
    EXPECT_TRUE(ReadFile(cut.other) == cut.text);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_NE(log.find("it is completed"), std::string::npos) << log;
    EXPECT_TRUE(Util::NotePaths().empty());
  }
}

TEST(UnfinishedRewrite, AnEarlierVersionsNoteThatCannotTellIsKeptAndSaidOnceNamingTheBackup)
{
  // Killed in the middle of its write, the earlier version's note (which
  // kept the new text's hash only) cannot tell the file's cut.
  CutShortFile cut;
  cut.old = RoomText("1", 8192);
  cut.Make();
  ASSERT_EQ(
    TestSupport::RewriteKilled(cut.file, RoomText("2", 8192 + 512), RewriteKill::MidWrite, 3000),
    TestSupport::EndedBy(RewriteKill::MidWrite));
  cut.left = ReadFile(cut.file);
  cut.backup = Util::NewestBackup(cut.file);
  const std::string note = TestSupport::AsEarlierVersionsNote(Util::NotePaths().front());
  const std::string log = SettleLog();
  EXPECT_TRUE(ReadFile(cut.file) == cut.left);
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_NE(log.find("[WARNING] " + Opening(cut.file) + "its note " + note +
                     ", of an earlier version of the game, cannot tell whether the file " +
                     cut.file +
                     " holds what the cut of that rewrite leaves; the file is left as it is, and "
                     "the note stays. Its text from before is kept in " +
                     cut.backup + "."),
            std::string::npos)
    << log;
  EXPECT_EQ(SettleLog(), "");
  EXPECT_EQ(Util::NotePaths(), std::vector<std::string>{note});

  // A save of the file ends the note.
  const std::string saved = RoomText("4", 2048);
  EXPECT_TRUE(Save(cut.file, saved).made);
  EXPECT_TRUE(Util::NotePaths().empty());
  EXPECT_TRUE(ReadFile(cut.other) == saved);
}

TEST(UnfinishedRewrite, AnEarlierVersionsBackupThatIsEmptyOrGoneIsNeverPutBack)
{
  const struct
  {
    const char* what;
    std::function<void(const std::string&)> spoil;
    const char* problem;
  } cases[] = {
    {"emptied", [](const std::string& backup) { WriteFile(backup, ""); },
     "no longer holds the text from before that rewrite"},
    {"removed", [](const std::string& backup) { fs::remove(backup); },
     "cannot be read (No such file or directory)"},
    {"changed", [](const std::string& backup) { WriteFile(backup, RoomText("7", 4096)); },
     "no longer holds the text from before that rewrite"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    CutShortFile cut;
    cut.MakeAndKill();
    TestSupport::AsRewriteNoteOfTheVersionBefore(Util::NotePaths().front(), false);
    c.spoil(cut.backup);
    const std::string log = SettleLog();
    EXPECT_TRUE(ReadFile(cut.file) == cut.left);
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
    EXPECT_NE(log.find("[ERROR] " + Opening(cut.file) + "the text the file " + cut.file +
                       " held before it, kept in " + cut.backup + ", " + c.problem +
                       "; it is never put back, and no file of the change is touched."),
              std::string::npos)
      << log;
    EXPECT_TRUE(Util::NotePaths().empty());
  }
}

TEST(UnfinishedRewrite, ACompletionKilledAtItsCutIsFinishedAtTheNextStart)
{
  CutShortFile cut;
  cut.MakeAndKill();
  ASSERT_EQ(TestSupport::SettleKilledAtItsCut(cut.text.size()),
            TestSupport::EndedBy(RewriteKill::AtTheCut));
  ASSERT_EQ(Util::NotePaths().size(), 1u);
  const std::string log = SettleLog();
  EXPECT_TRUE(ReadFile(cut.file) == cut.text);
  EXPECT_TRUE(ReadFile(cut.other) == cut.text);
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "it is completed"), 1u) << log;
  EXPECT_TRUE(Util::NotePaths().empty());
  EXPECT_EQ(SettleLog(), "");
}

TEST(UnfinishedRewrite, AnEarlierVersionsPutBackKilledAtItsCutIsFinished)
{
  // The save of a longer text, killed part of the way; that version's start
  // put the shorter old text back through the file, under a note of its
  // own whose backup kept the torn text aside, and was killed at its cut:
  // the old text over the torn text's tail, two notes left.
  CutShortFile cut;
  cut.old = RoomText("1", 1024);
  cut.Make();
  ASSERT_EQ(TestSupport::RewriteKilled(cut.file, RoomText("2", 8192), RewriteKill::MidWrite, 3000),
            TestSupport::EndedBy(RewriteKill::MidWrite));
  cut.left = ReadFile(cut.file);
  TestSupport::AsRewriteNoteOfTheVersionBefore(Util::NotePaths().front(), false);
  const std::string aside = Util::NotesFolder() + "Rewrite-1-0.unfinished";
  WriteFile(aside, cut.left);
  Util::JournalRecord putBack;
  putBack.what = "the put-back";
  putBack.writer.process = 1;
  putBack.made = Util::NoteTime();
  Util::JournalStep step;
  step.kind = Util::JournalStep::Kind::Through;
  step.path = cut.file;
  step.device = StatusOf(cut.file).st_dev;
  step.inode = StatusOf(cut.file).st_ino;
  step.before = cut.left;
  step.after = cut.old;
  putBack.steps.push_back(step);
  const std::string current = Util::NotesFolder() + "Change-1-9.txt";
  WriteFile(current, Util::JournalBytes(putBack));
  TestSupport::AsRewriteNoteOfTheVersionBefore(current, true, aside);
  WriteFile(cut.file, cut.old + cut.left.substr(cut.old.size()));
  ASSERT_EQ(Util::NotePaths().size(), 2u);

  const std::string log = SettleLog();
  EXPECT_TRUE(ReadFile(cut.file) == cut.old);
  EXPECT_TRUE(ReadFile(cut.other) == cut.old);
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_NE(log.find("(the put-back of the file " + cut.file), std::string::npos) << log;
  EXPECT_NE(log.find("it is completed"), std::string::npos) << log;
  EXPECT_TRUE(Util::NotePaths().empty());
  EXPECT_EQ(SettleLog(), "");
}

TEST(UnfinishedRewrite, ASaveWhoseWriteAndPutBackFailSaysOneErrorAndKeepsItsNote)
{
  CutShortFile cut;
  cut.Make();
  const std::string failing = RoomText("2", 8192);
  const std::string log = TestSupport::SavedTwiceFailingLog(cut.file, failing);
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
  EXPECT_NE(log.find("[ERROR] Could not write the file " + cut.file +
                     ": Input/output error, and it could not be put back as it was either "
                     "(Input/output error); its backup " +
                     Util::NewestBackup(cut.file) + " holds what it held."),
            std::string::npos)
    << log;
  EXPECT_EQ(log.find("it was left as it was before"), std::string::npos) << log;
  EXPECT_TRUE(ReadFile(Util::NewestBackup(cut.file)) == cut.old);
  // The file is torn, and its note stays: the next start completes it.
  ASSERT_EQ(Util::NotePaths().size(), 1u);
  const std::string next = SettleLog();
  EXPECT_NE(next.find("it is completed"), std::string::npos) << next;
  EXPECT_TRUE(ReadFile(cut.file) == failing);
  EXPECT_TRUE(Util::NotePaths().empty());
}

namespace
{
// Three files of one data folder whose rewrites were killed at the cut,
// then moved away: their notes wait for them.
struct WaitingNotes
{
  CutShortFile cut;
  std::vector<std::string> files;

  void Make()
  {
    for (int i = 0; i < 3; ++i)
    {
      const std::string file = cut.root / ("Rooms/Cave " + std::to_string(i) + ".txt");
      WriteFile(file, cut.old);
      ASSERT_EQ(::link(file.c_str(), (file + " linked").c_str()), 0);
      ASSERT_EQ(TestSupport::RewriteKilled(file, cut.text, RewriteKill::AtTheCut),
                TestSupport::EndedBy(RewriteKill::AtTheCut));
      fs::rename(file, file + " away");
      files.push_back(file);
    }
    ASSERT_EQ(Util::NotePaths().size(), 3u);
  }
};
}

TEST(UnfinishedRewrite, TheMarksAreReadOnceAndKeepOnlyThoseOfTheNotesThatStand)
{
  WaitingNotes waiting;
  waiting.Make();
  // The waiting notes said once, then marks of many notes that are gone,
  // with the waiting notes' marks among them again.
  const std::string marksFile = Util::NoteMarks::FilePath();
  EXPECT_EQ(TestSupport::Occurrences(SettleLog(), "waits for it"), 3u);
  std::string kept = ReadFile(marksFile);
  ASSERT_EQ(TestSupport::Occurrences(kept, "Waiting "), 3u) << kept;
  std::string grown;
  for (int i = 0; grown.size() < (3u << 20); ++i)
  {
    grown += "Settled " + std::to_string(i) + " " + Util::NotesFolder() + "Change-gone-" +
             std::to_string(i) + ".txt\n";
    if (i % 10000 == 0 && !kept.empty())
    {
      grown += kept.substr(0, kept.find('\n') + 1);
      kept.erase(0, kept.find('\n') + 1);
    }
  }
  ASSERT_TRUE(kept.empty());
  WriteFile(marksFile, grown);

  const unsigned long long before = TestSupport::BytesReadByThisProcess();
  const std::string log = SettleLog();
  const unsigned long long read = TestSupport::BytesReadByThisProcess() - before;
  EXPECT_EQ(log, "");
  EXPECT_LT(read, grown.size() + grown.size() / 2);
  const std::string marks = ReadFile(marksFile);
  EXPECT_LT(marks.size(), 4096u) << marks.substr(0, 4096);
  EXPECT_EQ(TestSupport::Occurrences(marks, "Waiting "), 3u) << marks.substr(0, 4096);
  EXPECT_EQ(TestSupport::Occurrences(marks, "Settled "), 0u) << marks.substr(0, 4096);

  // Said once still; once the files are back, no mark is left.
  EXPECT_EQ(SettleLog(), "");
  for (const std::string& file : waiting.files)
    fs::rename(file + " away", file);
  const std::string back = SettleLog();
  EXPECT_EQ(TestSupport::Occurrences(back, "it is completed"), 3u) << back;
  EXPECT_TRUE(Util::NotePaths().empty());
  EXPECT_FALSE(fs::exists(marksFile));
}

// Where the marks file could not be kept, what is said once was said at
// every round of a run: a note that holds no whole note at the start's and
// at each save's.  Now it is said once a run, and again at the next start.
TEST(UnfinishedRewrite, AMarkThatCannotBeKeptIsSaidOncePerRun)
{
  WaitingNotes waiting;
  waiting.Make();
  const std::string broken = Util::NotesFolder() + "Change-3-0.txt";
  WriteFile(broken, "not a whole note\n");
  const std::string marksFile = Util::NoteMarks::FilePath();
  fs::remove(marksFile);
  fs::create_directory(marksFile);
  // Two starts, each a run of a child that settles at its start, then at
  // two saves of another file: what is said once a run is said once in
  // each, whatever the test program said before.
  const std::string other = waiting.cut.root / "Rooms/Other.txt";
  const auto run = [&other] {
    const auto save = [&other] { Util::SettleChangesOf({other}); };
    return SettleLog() + TestSupport::CaptureLog(save) + TestSupport::CaptureLog(save);
  };
  const std::string logs[] = {TestSupport::InChild(run), TestSupport::InChild(run)};
  fs::remove_all(marksFile);
  fs::remove(broken);
  for (const std::string& log : logs)
  {
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] The marks of settled notes could not be "
                                            "kept in the file " +
                                              marksFile),
              1u)
      << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] The note " + broken +
                                              " of a change of data files could not be read (it "
                                              "holds no whole note)"),
              1u)
      << log;
    for (const std::string& file : waiting.files)
      EXPECT_EQ(TestSupport::Occurrences(log, "the file " + file + " is missing"), 1u) << log;
  }
}
