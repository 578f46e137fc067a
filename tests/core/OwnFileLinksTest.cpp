// The files the game keeps for itself in the player's folder were written
// through a link that stood in their place: a start that said a note once
// replaced the file the marks' link led to with the game's mark lines, and
// the log emptied the file its link led to, whose text was then in no file.
// No file of the game's own is written through a link: each of its writers
// below, given links in its file's place that lead to a person's file
// elsewhere, leaves that file as it was.  The marks replace their link by a
// file of their own, said once; the log leaves its link as it is and says
// so; a note and a backup take another name beside it.
#include "CoreTestSupport.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/JournalNote.h"
#include "core/JournalRecord.h"
#include "core/NoteFile.h"
#include "core/NoteMarks.h"
#include "core/Random.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::TemporaryFolder;
using TestSupport::WriteFile;

const bool g_DataHomeIsTemporary = (CoreTest::TestDataHome(), true);

// The names at which a backup of the file, taken within the next seconds,
// stands first: as many as are kept of a file, less the backup's own and
// one more, so that none of them is pruned as an old backup.
std::vector<std::string> BackupNamesFromNow(const std::string& file)
{
  std::vector<std::string> names;
  const std::time_t now = std::time(nullptr);
  for (std::time_t second = now; names.size() + 2 < Util::kKeptBackups; ++second)
  {
    std::tm local{};
    localtime_r(&second, &local);
    names.push_back(Util::BackupFileName(file, Util::FormatTimestamp(local)));
  }
  return names;
}

struct OwnFile
{
  const char* what;
  // Where links are put: the file's path, or every name it may take.
  std::function<std::vector<std::string>()> paths;
  // Writes it as the game does.
  std::function<void()> write;
  // The link is replaced by the game's own file; otherwise it stays.
  bool linkReplaced;
  // What the log (or standard error) says of the link at the path, once;
  // empty: nothing.
  std::function<std::string(const std::string& link)> said;
};

// A note that stands, for its marks.
std::string StandingNote()
{
  return Util::NotesFolder() + "Change-1-0.txt";
}

const OwnFile kOwnFiles[] = {
  {"the marks of a note said once at a start",
   [] { return std::vector<std::string>{Util::NoteMarks::FilePath()}; },
   [] {
     WriteFile(StandingNote(), "not a whole note\n");
     Util::NoteMarks marks(std::vector<std::string>{StandingNote()});
     EXPECT_TRUE(marks.Add(StandingNote(), 7, Util::NoteMark::Unsettled));
     marks.DropGone();
     EXPECT_EQ(ReadFile(Util::NoteMarks::FilePath()), "Unsettled 7 " + StandingNote() + "\n");
   },
   true,
   [](const std::string& link) {
     return "[WARNING] The file " + link + " of the marks of settled notes was a link to ";
   }},
  {"the log", [] { return std::vector<std::string>{Util::GetAppDataDirectory() + "GameLog.log"}; },
   [] {
     GameLog::Get().Open(Util::GetAppDataDirectory() + "GameLog.log");
     GameLog::Get().Write("WARNING", "an entry", nullptr, nullptr, 0);
     GameLog::Destroy();
   },
   false,
   [](const std::string& link) {
     return "The log file " + link +
            " cannot be written (A link, not a regular file); its entries still go to standard "
            "output.";
   }},
  {"a note of a change", [] { return std::vector<std::string>{Util::ChangeNoteStem() + "0.txt"}; },
   [] {
     Util::JournalRecord record;
     record.what = "the save of the room Arena";
     Util::JournalStep step;
     step.kind = Util::JournalStep::Kind::Write;
     step.path = Util::GetAppDataDirectory() + "Arena.txt";
     step.after = "{\n}\n";
     record.steps.push_back(step);
     Util::JournalNote note(record);
     ASSERT_FALSE(note.Error()) << note.Error().message();
     EXPECT_EQ(ReadFile(note.Path()).find("a person's"), std::string::npos);
     note.Finish({});
   },
   false, nullptr},
  {"a backup", [] { return BackupNamesFromNow(Util::GetAppDataDirectory() + "Settings.txt"); },
   [] {
     WriteFile(Util::GetAppDataDirectory() + "Settings.txt", "the settings\n");
     std::error_code reason;
     const std::string backup =
       Util::BackupFile(Util::GetAppDataDirectory() + "Settings.txt", &reason);
     ASSERT_FALSE(backup.empty()) << reason.message();
     EXPECT_EQ(ReadFile(backup), "the settings\n");
   },
   false, nullptr},
};
}

TEST(OwnFileLinks, NoWriterOfTheGamesOwnFilesWritesThroughALink)
{
  for (const OwnFile& file : kOwnFiles)
  {
    SCOPED_TRACE(file.what);
    const TemporaryFolder elsewhere("eh-core-elsewhere");
    const std::string target = elsewhere / "kept.txt";
    const std::string text = "a person's own text\n";
    WriteFile(target, text);
    const std::vector<std::string> links = file.paths();
    for (const std::string& link : links)
    {
      fs::create_directories(fs::path(link).parent_path());
      fs::create_symlink(target, link);
    }
    testing::internal::CaptureStderr();
    const std::string log = TestSupport::CaptureLog(file.write);
    const std::string said = log + testing::internal::GetCapturedStderr();

    EXPECT_EQ(ReadFile(target), text);
    for (const std::string& link : links)
    {
      std::error_code error;
      if (file.linkReplaced)
      {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link, error))) << link;
      }
      else
      {
        EXPECT_EQ(fs::read_symlink(link, error), target) << link;
      }
      fs::remove(link, error);
    }
    if (file.said)
    {
      EXPECT_EQ(TestSupport::Occurrences(said, file.said(links.front())), 1u) << said;
    }
  }
  std::error_code error;
  fs::remove_all(Util::GetAppDataDirectory() + "Backup", error);
  fs::remove_all(Util::NotesFolder(), error);
  fs::remove(Util::GetAppDataDirectory() + "Settings.txt", error);
}
