// A file of two names is rewritten through itself; a process killed part
// of the way left it part new, part old (no reader took it whole), and
// nothing named the backup that held its old text.  Now a note names that
// backup until the file is whole, and the next start puts the file back
// from it with one WARNING, keeping aside what the file held.
#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/Replacement.h"
#include "core/RewriteNote.h"
#include "core/TextFile.h"
#include "core/UnfinishedRewrites.h"
#include "support/EngineHelpers.h"
#include "support/FileStatus.h"
#include "support/Guard.h"
#include "support/KilledRewrite.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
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

// What the WARNING says after "is kept in ": the file that holds what the
// cut-short file held.
std::string KeptIn(const std::string& log)
{
  const std::string mark = "is kept in ";
  const std::size_t at = log.find(mark);
  if (at == std::string::npos)
    return std::string();
  const std::size_t end = log.find(".\n", at);
  return log.substr(at + mark.size(), end - at - mark.size());
}
}

TEST(UnfinishedRewrite, TheNextStartPutsACutShortFileBackFromItsBackupWithOneWarning)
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
    ASSERT_EQ(Util::RewriteNotePaths().size(), 1u);
    // Ended before the file held the new text whole, it is cut short.
    const bool cutShort = c.kill != RewriteKill::BeforeTheNoteGoes;
    const std::string backup = Util::NewestBackup(file);
    ASSERT_EQ(ReadFile(backup), old);
    if (cutShort)
    {
      EXPECT_NE(left, old);
      EXPECT_NE(left, text);
    }
    else
      EXPECT_EQ(left, text);

    const std::string log = TestSupport::CaptureLog([] { Util::PutBackUnfinishedRewrites(); });
    EXPECT_TRUE(Util::RewriteNotePaths().empty());
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(StatusOf(file).st_ino, inode);
    EXPECT_EQ(StatusOf(file).st_nlink, 2u);
    if (!cutShort)
    {
      EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
      EXPECT_EQ(ReadFile(file), text);
      EXPECT_EQ(ReadFile(other), text);
      continue;
    }
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(ReadFile(other), old);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING] A rewrite of the file " + file +
                                              " did not finish (its process ended part of the "
                                              "way); the file is put back from its backup " +
                                              backup + "."),
              1u)
      << log;
    EXPECT_EQ(ReadFile(KeptIn(log)), left) << log;

    // Put back once: the next start finds nothing to do.
    EXPECT_EQ(TestSupport::CaptureLog([] { Util::PutBackUnfinishedRewrites(); }), "");
  }
}

namespace
{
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
    ASSERT_EQ(Util::RewriteNotePaths().size(), 1u);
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
std::string PutBackLog(std::vector<std::string>* said = nullptr)
{
  return TestSupport::CaptureLog([said] {
    const std::vector<std::string> told = Util::PutBackUnfinishedRewrites();
    if (said)
      *said = told;
  });
}

// The WARNING of a file left as it is, up to its reason.
std::string LeftWarning(const CutShortFile& cut)
{
  return "[WARNING] A rewrite of the file " + cut.file +
         " did not finish, and the file is left as it is: ";
}
}

TEST(UnfinishedRewrite, AFileItsRewriteDidNotLeaveIsLeftAsItIsWithOneWarningNamingTheBackup)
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
     "it holds neither the text of that rewrite nor what its cut leaves (it was changed since)"},
    {"another room's whole text in it",
     [](CutShortFile& cut) {
       const std::string room = "{\n  Difficulty 8\n}\n";
       cut.WriteThrough(room);
       return room;
     },
     "it holds neither the text of that rewrite nor what its cut leaves (it was changed since)"},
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
    const std::string log = PutBackLog(&said);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(log.find("[WARNING] " + said[0]), std::string::npos) << log;
    EXPECT_EQ(ReadFile(cut.file), stands);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_NE(log.find(LeftWarning(cut) + c.reason + ". The note's backup " + cut.backup +
                       " holds the text from before that rewrite."),
              std::string::npos)
      << log;
    EXPECT_TRUE(Util::RewriteNotePaths().empty());
    EXPECT_EQ(PutBackLog(), "");
    EXPECT_EQ(ReadFile(cut.file), stands);
  }
}

TEST(UnfinishedRewrite, ALaterSaveIsNeverUndoneByTheNoteOfAnEarlierOne)
{
  {
    SCOPED_TRACE("a save after a killed one, in another process");
    CutShortFile cut;
    cut.MakeAndKill();
    const std::string saved = RoomText("4", 2048);
    const std::string log = TestSupport::CaptureLog(
      [&] { EXPECT_TRUE(Util::ReplaceDataFile(cut.file, saved, Util::Backup::Take)); });
    // The killed save's note is settled first: the save's backup holds the
    // whole old text, not the torn one.
    EXPECT_NE(log.find("is put back from its backup " + cut.backup), std::string::npos) << log;
    EXPECT_EQ(ReadFile(Util::NewestBackup(cut.file)), cut.old);
    EXPECT_TRUE(Util::RewriteNotePaths().empty());
    EXPECT_EQ(PutBackLog(), "");
    EXPECT_EQ(ReadFile(cut.file), saved);
    EXPECT_EQ(ReadFile(cut.other), saved);
  }
  {
    SCOPED_TRACE("a save whose write and put-back failed, then a save that succeeded");
    CutShortFile cut;
    cut.Make();
    const std::string saved = RoomText("5", 2048);
    EXPECT_EQ(TestSupport::SaveFailsThenSucceeds(cut.file, RoomText("2", 8192), saved),
              "first failed, second written");
    EXPECT_TRUE(Util::RewriteNotePaths().empty());
    EXPECT_EQ(PutBackLog(), "");
    EXPECT_EQ(ReadFile(cut.file), saved);
  }
}

TEST(UnfinishedRewrite, TwoRewritesOfOneFileNeverRunAtOnceAndTheLaterStartsFromTheWholeText)
{
  // One game is held at the cut of its rewrite when another saves the
  // file: the second waits for the first, and once the first is killed it
  // puts the file back before it writes, so that its backup holds the whole
  // old text and nothing is left for the next start.
  CutShortFile cut;
  cut.Make();
  TestSupport::HeldRewrite first(cut.file, cut.text);
  ASSERT_EQ(first.State(), "held at the cut");
  const std::size_t backups = TestSupport::BackupsOf(cut.file).size();
  const std::string saved = RoomText("3", 2048);
  auto second = std::async(std::launch::async, [&] {
    return CoreTest::InChild([&]() -> std::string {
      const Util::Replacement written =
        Util::ReplaceDataFile(cut.file, saved, Util::Backup::Take, Util::Reports::ToCaller);
      return written ? "written" : written.reason;
    });
  });
  // The second save has taken its backup (of the first one's torn text).
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (TestSupport::BackupsOf(cut.file).size() == backups &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  first.Kill();
  EXPECT_EQ(second.get(), "written");
  EXPECT_EQ(ReadFile(cut.file), saved);
  EXPECT_EQ(ReadFile(cut.other), saved);
  EXPECT_EQ(ReadFile(Util::NewestBackup(cut.file)), cut.old);
  EXPECT_TRUE(Util::RewriteNotePaths().empty());
  EXPECT_EQ(PutBackLog(), "");
}

TEST(UnfinishedRewrite, AnEmptyOrUnreadableBackupIsNeverPutBackAndTheErrorNamesIt)
{
  const struct
  {
    const char* what;
    std::function<void(const std::string&)> spoil;
    const char* problem;
  } cases[] = {
    {"emptied", [](const std::string& backup) { WriteFile(backup, ""); }, "is empty"},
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
    c.spoil(cut.backup);
    const std::string log = PutBackLog();
    EXPECT_EQ(ReadFile(cut.file), cut.left);
    EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
    EXPECT_NE(log.find("[ERROR] A rewrite of the file " + cut.file +
                       " did not finish, and its backup " + cut.backup + " " + c.problem +
                       "; it is never put back, and the file is left as it is."),
              std::string::npos)
      << log;
  }
}

TEST(UnfinishedRewrite, AFileWhoseTextCannotBeKeptAsideIsLeftAndItsNoteStays)
{
  CutShortFile cut;
  cut.MakeAndKill();
  const std::string note = Util::RewriteNotePaths().front();
  const std::string aside = note.substr(0, note.size() - 4);
  std::string log;
  {
    TestSupport::ReadOnlyFolder readOnly(Util::GetAppDataDirectory() + "Rewrites");
    log = PutBackLog();
  }
  EXPECT_EQ(ReadFile(cut.file), cut.left);
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
  EXPECT_NE(log.find("what the file holds could not be kept aside in " + aside), std::string::npos)
    << log;
  EXPECT_EQ(Util::RewriteNotePaths().size(), 1u);

  const std::string next = PutBackLog();
  EXPECT_NE(next.find("is put back from its backup " + cut.backup), std::string::npos) << next;
  EXPECT_EQ(ReadFile(cut.file), cut.old);
  EXPECT_EQ(ReadFile(KeptIn(next)), cut.left);
  EXPECT_TRUE(Util::RewriteNotePaths().empty());
}

TEST(UnfinishedRewrite, ANoteWhoseFileIsMissingWaitsForItAndSaysSoOnce)
{
  CutShortFile cut;
  cut.MakeAndKill();
  const std::string away = cut.root / "away.txt";
  fs::rename(cut.file, away);
  const std::string log = PutBackLog();
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_NE(log.find("[WARNING] A rewrite of the file " + cut.file +
                     " did not finish, and the file is missing; its note " +
                     Util::RewriteNotePaths().front() + " waits for it"),
            std::string::npos)
    << log;
  EXPECT_EQ(PutBackLog(), "");
  EXPECT_EQ(Util::RewriteNotePaths().size(), 1u);

  fs::rename(away, cut.file);
  const std::string back = PutBackLog();
  EXPECT_NE(back.find("is put back from its backup " + cut.backup), std::string::npos) << back;
  EXPECT_EQ(ReadFile(cut.file), cut.old);
  EXPECT_TRUE(Util::RewriteNotePaths().empty());
}

TEST(UnfinishedRewrite, ANoteOfAnotherProcessOfTheSameIdIsSettledAndKeepsItsName)
{
  CutShortFile cut;
  cut.MakeAndKill();
  // The note as a process of this one's id left it: another start of the
  // game in its own process-id namespace, whose ids repeat.
  const std::string note = Util::RewriteNotePaths().front();
  std::string bytes = ReadFile(note);
  const std::size_t line = bytes.find("\nProcess: ") + 10;
  const std::size_t idEnd = bytes.find_first_of(" \n", line);
  bytes.replace(line, idEnd - line, std::to_string(::getpid()));
  const std::string sameId =
    Util::GetAppDataDirectory() + "Rewrites/Rewrite-" + std::to_string(::getpid()) + "-0.txt";
  fs::remove(note);
  WriteFile(sameId, bytes);

  // A rewrite of this process makes its own note beside it, under another
  // name.
  const std::string another = cut.root / "Rooms/Lair.txt";
  WriteFile(another, cut.old);
  ASSERT_EQ(::link(another.c_str(), (another + " linked").c_str()), 0);
  EXPECT_TRUE(Util::ReplaceDataFile(another, cut.text, Util::Backup::Take));
  ASSERT_EQ(ReadFile(sameId), bytes);

  const std::string log = PutBackLog();
  EXPECT_NE(log.find("is put back from its backup " + cut.backup), std::string::npos) << log;
  EXPECT_EQ(ReadFile(cut.file), cut.old);
  EXPECT_TRUE(Util::RewriteNotePaths().empty());
}

TEST(UnfinishedRewrite, ANoteThatCannotBeRemovedIsSaidOnceAndNeverActedOnAgain)
{
  CutShortFile cut;
  cut.MakeAndKill();
  const std::string mended = RoomText("3", 4096);
  cut.WriteThrough(mended);
  std::string log;
  {
    TestSupport::ReadOnlyFolder readOnly(Util::GetAppDataDirectory() + "Rewrites");
    log = PutBackLog();
    EXPECT_EQ(PutBackLog(), "");
    // A save of the file in the meantime is never undone either.
    const std::string saved = RoomText("4", 4096);
    cut.WriteThrough(saved);
    EXPECT_EQ(PutBackLog(), "");
    EXPECT_EQ(ReadFile(cut.file), saved);
  }
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 2u) << log;
  EXPECT_NE(log.find(LeftWarning(cut)), std::string::npos) << log;
  EXPECT_NE(log.find("is settled but could not be removed (Permission denied); it is not acted "
                     "on again."),
            std::string::npos)
    << log;
  EXPECT_EQ(PutBackLog(), "");
  EXPECT_TRUE(Util::RewriteNotePaths().empty());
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
  fs::remove(folder);
  fs::rename(aside, folder);
  EXPECT_FALSE(written);
  EXPECT_NE(written.reason.find("No note of the rewrite could be written in the folder " + folder +
                                "/ (Not a directory)"),
            std::string::npos)
    << written.reason;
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
       TestSupport::SetNoteLine(Util::RewriteNotePaths().front(), "File:", climbing);
       return climbing;
     }},
    {"a path through a folder link that leads out of the data folder",
     [](CutShortFile& cut, std::unique_ptr<DataFolderAt>& data) {
       data = std::make_unique<DataFolderAt>(cut.root / "Rooms");
       fs::create_directory_symlink(cut.root.Path(), cut.root / "Rooms/Linked");
       const std::string linked = cut.root / "Rooms/Linked/Cave of another name.txt";
       TestSupport::SetNoteLine(Util::RewriteNotePaths().front(), "File:", linked);
       return linked;
     }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    CutShortFile cut;
    cut.MakeAndKill();
    const std::string note = Util::RewriteNotePaths().front();
    std::unique_ptr<DataFolderAt> data;
    const std::string named = c.make(cut, data);
    const std::string log = PutBackLog();
    EXPECT_TRUE(ReadFile(cut.file) == cut.left);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_NE(log.find("[WARNING] The note " + note + " of a rewrite in place names the file " +
                       named + ", which is none of the game's files"),
              std::string::npos)
      << log;
    EXPECT_NE(log.find("the note is left unused, and nothing is written."), std::string::npos)
      << log;
    // Said once; the note stays, unused.
    EXPECT_EQ(PutBackLog(), "");
    EXPECT_EQ(Util::RewriteNotePaths(), std::vector<std::string>{note});
    EXPECT_TRUE(ReadFile(cut.file) == cut.left);
    fs::remove(note);
  }
  {
    SCOPED_TRACE("a backup outside the player's Backup/ and Rewrites/");
    CutShortFile cut;
    cut.MakeAndKill();
    const std::string note = Util::RewriteNotePaths().front();
    const std::string copy = cut.root / "Backup of the cave.txt";
    WriteFile(copy, cut.old);
    TestSupport::SetNoteLine(note, "Backup:", copy);
    const std::string log = PutBackLog();
    EXPECT_TRUE(ReadFile(cut.file) == cut.left);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_NE(log.find("[WARNING] The note " + note + " of a rewrite in place of the file " +
                       cut.file + " names its backup " + copy +
                       ", which lies outside the player's folders "),
              std::string::npos)
      << log;
    EXPECT_EQ(PutBackLog(), "");
    EXPECT_TRUE(ReadFile(cut.file) == cut.left);
    fs::remove(note);
  }
}

TEST(UnfinishedRewrite, ANoteWrittenWithoutProcOrByTheEarlierVersionIsPutBack)
{
  for (const TestSupport::NoteForm& c : TestSupport::NoteFormsOnceUnread())
  {
    SCOPED_TRACE(c.what);
    CutShortFile cut;
    cut.MakeAndKill();
    c.rewrite(Util::RewriteNotePaths().front());
    const std::string log = PutBackLog();
    EXPECT_TRUE(ReadFile(cut.file) == cut.old);
    EXPECT_TRUE(ReadFile(cut.other) == cut.old);
    EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
    EXPECT_NE(log.find("is put back from its backup " + cut.backup + "."), std::string::npos)
      << log;
    EXPECT_TRUE(ReadFile(KeptIn(log)) == cut.left) << log;
    EXPECT_TRUE(Util::RewriteNotePaths().empty());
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
  const std::string note = TestSupport::AsEarlierVersionsNote(Util::RewriteNotePaths().front());
  const std::string log = PutBackLog();
  EXPECT_TRUE(ReadFile(cut.file) == cut.left);
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_NE(log.find("[WARNING] A rewrite of the file " + cut.file +
                     " by an earlier version of the game did not finish, and its note " + note +
                     " cannot tell whether the file holds what that rewrite's cut leaves; the "
                     "file is left as it is, and the note stays. The note's backup " +
                     cut.backup + " holds the text from before that rewrite."),
            std::string::npos)
    << log;
  EXPECT_EQ(PutBackLog(), "");
  EXPECT_EQ(Util::RewriteNotePaths(), std::vector<std::string>{note});

  // A save of the file ends the note.
  const std::string saved = RoomText("4", 2048);
  EXPECT_TRUE(Util::ReplaceDataFile(cut.file, saved, Util::Backup::Take));
  EXPECT_TRUE(Util::RewriteNotePaths().empty());
  EXPECT_TRUE(ReadFile(cut.other) == saved);
}

TEST(UnfinishedRewrite, APutBackKilledAtItsCutIsFinishedAtTheNextStart)
{
  // The save of a longer text, killed part of the way: the put-back of the
  // shorter old text is killed at its cut in turn, which leaves the old
  // text over the torn text's tail.
  CutShortFile cut;
  cut.old = RoomText("1", 1024);
  cut.Make();
  ASSERT_EQ(TestSupport::RewriteKilled(cut.file, RoomText("2", 8192), RewriteKill::MidWrite, 3000),
            TestSupport::EndedBy(RewriteKill::MidWrite));
  cut.left = ReadFile(cut.file);
  cut.backup = Util::NewestBackup(cut.file);
  ASSERT_EQ(TestSupport::PutBackKilledAtItsCut(cut.old.size()),
            TestSupport::EndedBy(RewriteKill::AtTheCut));
  const std::string halfBack = ReadFile(cut.file);
  ASSERT_TRUE(halfBack == cut.old + cut.left.substr(cut.old.size()));

  const std::string log = PutBackLog();
  EXPECT_TRUE(ReadFile(cut.file) == cut.old);
  EXPECT_TRUE(ReadFile(cut.other) == cut.old);
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_NE(log.find("is put back from its backup " + cut.backup + "."), std::string::npos) << log;
  // What is kept aside is the text the killed save left.
  EXPECT_TRUE(ReadFile(KeptIn(log)) == cut.left) << log;
  EXPECT_TRUE(Util::RewriteNotePaths().empty());
  EXPECT_EQ(PutBackLog(), "");
}

TEST(UnfinishedRewrite, ASaveWhoseWriteAndPutBackFailSaysOneErrorNamingTheBackup)
{
  CutShortFile cut;
  cut.Make();
  const std::string log = TestSupport::SavedTwiceFailingLog(cut.file, RoomText("2", 8192));
  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 1u) << log;
  EXPECT_NE(log.find("[ERROR] Could not write the file " + cut.file +
                     ": Input/output error, and it could not be put back as it was either "
                     "(Input/output error); its backup " +
                     Util::NewestBackup(cut.file) + " holds what it held."),
            std::string::npos)
    << log;
  EXPECT_EQ(log.find("it was left as it was before"), std::string::npos) << log;
  EXPECT_TRUE(ReadFile(Util::NewestBackup(cut.file)) == cut.old);
}

namespace
{
// The bytes this process has read so far (read and pread, of any file).
unsigned long long BytesRead()
{
  std::istringstream io(ReadFile("/proc/self/io"));
  for (std::string key; io >> key;)
  {
    unsigned long long value = 0;
    io >> value;
    if (key == "rchar:")
      return value;
  }
  return 0;
}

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
    ASSERT_EQ(Util::RewriteNotePaths().size(), 3u);
  }
};
}

TEST(UnfinishedRewrite, TheMarksAreReadOnceAndKeepOnlyThoseOfTheNotesThatStand)
{
  WaitingNotes waiting;
  waiting.Make();
  // The waiting notes said once, then marks of many notes that are gone,
  // with the waiting notes' marks among them again (each across a MiB's
  // boundary, where a reader in pieces meets it in two).
  const std::string marksFile = Util::GetAppDataDirectory() + "SettledRewrites.txt";
  EXPECT_EQ(TestSupport::Occurrences(PutBackLog(), "waits for it"), 3u);
  std::string kept = ReadFile(marksFile);
  ASSERT_EQ(TestSupport::Occurrences(kept, "Waiting "), 3u) << kept;
  std::string grown;
  const auto gone = [](int i, std::size_t padding) {
    return "Settled " + std::to_string(i) + " " + Util::NotesFolder() + "Rewrite-gone-" +
           std::to_string(i) + std::string(padding, 'x') + ".txt\n";
  };
  for (int i = 0; grown.size() < (4u << 20); ++i)
  {
    const std::size_t feed = kept.find('\n');
    const std::size_t boundary = (grown.size() >> 20 << 20) + (1u << 20);
    // Where the next waiting note's mark begins: half of it before the
    // boundary.
    const std::size_t markAt = feed == std::string::npos ? 0 : boundary - feed / 2;
    if (feed == std::string::npos || grown.size() + 2 * gone(i, 0).size() < markAt)
    {
      grown += gone(i, 0);
      continue;
    }
    grown += gone(i, markAt - grown.size() - gone(i, 0).size());
    grown += kept.substr(0, feed + 1);
    kept.erase(0, feed + 1);
  }
  ASSERT_TRUE(kept.empty());
  for (std::size_t at = grown.find("Waiting "); at != std::string::npos;
       at = grown.find("Waiting ", at + 1))
    ASSERT_NE(at >> 20, grown.find('\n', at) >> 20) << "a waiting note's mark within a MiB";
  WriteFile(marksFile, grown);

  const unsigned long long before = BytesRead();
  const std::string log = PutBackLog();
  const unsigned long long read = BytesRead() - before;
  EXPECT_EQ(log, "");
  EXPECT_LT(read, grown.size() + grown.size() / 2);
  const std::string marks = ReadFile(marksFile);
  EXPECT_LT(marks.size(), 4096u) << marks.substr(0, 4096);
  EXPECT_EQ(TestSupport::Occurrences(marks, "Waiting "), 3u) << marks.substr(0, 4096);
  EXPECT_EQ(TestSupport::Occurrences(marks, "Settled "), 0u) << marks.substr(0, 4096);

  // Said once still; once the files are back, no mark is left.
  EXPECT_EQ(PutBackLog(), "");
  for (const std::string& file : waiting.files)
    fs::rename(file + " away", file);
  const std::string back = PutBackLog();
  EXPECT_EQ(TestSupport::Occurrences(back, "is put back from its backup"), 3u) << back;
  EXPECT_TRUE(Util::RewriteNotePaths().empty());
  EXPECT_FALSE(fs::exists(marksFile));
}

TEST(UnfinishedRewrite, AMarkThatCannotBeKeptIsSaidOncePerRun)
{
  WaitingNotes waiting;
  waiting.Make();
  const std::string marksFile = Util::GetAppDataDirectory() + "SettledRewrites.txt";
  fs::remove(marksFile);
  fs::create_directory(marksFile);
  // Two starts' settling in one run, in a child: what is said once a run is
  // said once there, whatever the test program said before.
  const std::string logs = CoreTest::InChild([] { return PutBackLog() + PutBackLog(); });
  fs::remove_all(marksFile);
  EXPECT_EQ(TestSupport::Occurrences(logs, "[WARNING] The marks of settled rewrites could not be "
                                           "kept in the file " +
                                             marksFile),
            1u)
    << logs;
  // Without its marks, what waits is said at each start.
  EXPECT_EQ(TestSupport::Occurrences(logs, "waits for it"), 6u) << logs;
}
