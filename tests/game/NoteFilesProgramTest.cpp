// Files in the player's folder of notes of unfinished changes that the
// game did not write as they stand (a damaged disk, a synced profile, a
// forged note), at two starts of the running sample:
// - a sparse file of 64 GiB as a note, or as the file of the marks of
//   settled notes, ended every start with std::bad_alloc;
// - a note whose path had a ".." after a folder that is not there, and a
//   link in the player's or the data folder to a folder outside, moved a
//   room out of the game's folders, or wrote a new file outside.
// Now each start plays, nothing outside is made or written, and what is
// left unused is said once.
#include "core/JournalRecord.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;

// A sparse file: the opening, then nothing up to `size` bytes, taking no
// room on the disk.
void MakeSparse(const fs::path& path, const std::string& opening, unsigned long long size)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << opening;
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

// The sample, whose debug script enters "GameplayState" and quits after a
// few frames of play.
class NoteFilesProgram : public ::testing::Test
{
protected:
  // A fresh folder of runs for a case.
  static void Prepare(TestSupport::ProgramFolder& folder)
  {
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript, std::string(EMBERHOLLOW_SOURCE_DIR) +
                                                           "/tests/rooms/RoomInPlayQuit.lua");
  }

  // A start that plays a room without a report.
  static TestSupport::ProgramRun Play(const TestSupport::ProgramFolder& folder)
  {
    TestSupport::ProgramOptions options;
    options.environment = TestSupport::GuardCommand();
    TestSupport::ProgramRun run = folder.Run(options);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
    EXPECT_NE(run.output.find("GameplayState: "), std::string::npos) << run.output;
    return run;
  }
};
}

TEST_F(NoteFilesProgram, AHugeFileOfEveryFormOfNoteOrOfTheMarksLeavesTwoStartsPlayingSaidOnce)
{
  const unsigned long long huge = 64ull << 30;
  const std::string size = std::to_string(huge);
  const struct
  {
    const char* what;
    // The file below the player's folder, and how it begins.
    const char* name;
    std::string opening;
  } cases[] = {
    {"a note of a change", "Rewrites/Change-1-0.txt",
     "A change of the data files below has not finished; should its process end first, the next "
     "start makes it whole (completes it, or puts every file back), when each file holds what the "
     "change found or left.\nChange: the rename of the archetype Guard to Guard2\nProcess: 1 0 "
     "-\nMade: 1\nSteps: 2\n"},
    {"a rewrite's note of the version before", "Rewrites/Rewrite-1-0.txt",
     "A rewrite in place of the file below has not finished; should its process end first, the "
     "next start puts the file back from the backup below, when the file holds what the cut of "
     "this rewrite leaves.\nFile: /nowhere/Rooms/Arena.txt\nInode: 1 2\n"},
    {"a rewrite's note of the earliest version", "Rewrites/Rewrite-1-1.txt",
     "A rewrite in place of the file below has not finished; should its process end first, the "
     "next start puts the file back from the backup below.\nFile: /nowhere/Rooms/Arena.txt\n"},
    {"the marks of settled notes", "SettledRewrites.txt", "Settled 1 /nowhere/Change-1-0.txt\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestSupport::ProgramFolder folder("huge-note-" + std::to_string(&c - cases));
    Prepare(folder);
    const fs::path file = folder.AppData() / c.name;
    MakeSparse(file, c.opening, huge);
    const bool marks = file.filename() == "SettledRewrites.txt";
    // The marks are read only for a note that stands: one that holds no
    // whole note, said once through them.
    const fs::path broken = folder.AppData() / "Rewrites" / "Change-2-0.txt";
    if (marks)
      TestSupport::WriteFile(broken.string(), "not a whole note\n");
    const std::string said =
      marks ? "[WARNING] The file " + file.string() + " of the marks of settled notes holds " +
                size + " bytes, more than any the game writes"
            : "[WARNING] The file " + file.string() +
                " in the folder of the notes of changes holds " + size +
                " bytes, more than any note the game writes (256 MiB); it is left unused, "
                "unread.";
    const std::string brokenSaid = "[WARNING] The note " + broken.string() +
                                   " of a change of data files could not be read (it holds no "
                                   "whole note); it is left as it is.";
    for (int start = 0; start < 2; ++start)
    {
      SCOPED_TRACE(start == 0 ? "the first start" : "the start after it");
      const TestSupport::ProgramRun run = Play(folder);
      EXPECT_EQ(TestSupport::Occurrences(run.output, said), start == 0 ? 1u : 0u) << run.output;
      EXPECT_EQ(TestSupport::Occurrences(run.output, brokenSaid), marks && start == 0 ? 1u : 0u)
        << run.output;
    }
    // A note is left as it is; the marks are moved aside, unread.
    if (!marks)
      EXPECT_EQ(fs::file_size(file), huge);
    else
      EXPECT_EQ(fs::file_size(folder.AppData() / "SettledRewrites-unused-1.txt"), huge);
  }
}

TEST_F(NoteFilesProgram, ANoteReachingOutThroughADotDotOverAMissingFolderMakesNothingOutside)
{
  const struct
  {
    const char* what;
    // Where the room is to move, below the player's folder or the data
    // folder, where "Out" leads outside.
    bool inPlayersFolder;
    // Then the moved file is written with a text of the note's.
    bool thenWrite;
  } cases[] = {
    {"a move through a link in the player's folder", true, false},
    {"a move through a link in the data folder", false, false},
    {"a move, then a write of the moved file", false, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestSupport::ProgramFolder folder("note-reaching-out-" + std::to_string(&c - cases));
    Prepare(folder);
    const fs::path outside = folder.Root() / "outside";
    fs::create_directories(outside);
    fs::create_directories(folder.AppData());
    fs::create_directory_symlink(outside, folder.AppData() / "Out");
    fs::create_directory_symlink(outside, folder.Data() / "Out");
    const fs::path below = c.inPlayersFolder ? folder.AppData() : folder.Data();
    const std::string to = (below / "nothere/../Out/sub/evil.txt").string();
    const std::string arena = (folder.Data() / "Rooms" / "Arena.txt").string();
    const std::string room = ReadFile(arena);

    // The note as a process that ended would have left it, the room's
    // text what it found there, so that it would be completed.
    Util::JournalRecord record;
    record.what = "the rename of the archetype Guard to Guard2";
    record.made = 1;
    Util::JournalStep move;
    move.kind = Util::JournalStep::Kind::Move;
    move.path = arena;
    move.to = to;
    move.before = room;
    record.steps.push_back(move);
    if (c.thenWrite)
    {
      Util::JournalStep write;
      write.path = to;
      write.after = "evil\n";
      record.steps.push_back(write);
    }
    const std::string note = (folder.AppData() / "Rewrites" / "Change-999999-0.txt").string();
    TestSupport::WriteFile(note, Util::JournalBytes(record));

    for (int start = 0; start < 2; ++start)
    {
      SCOPED_TRACE(start == 0 ? "the first start" : "the start after it");
      const TestSupport::ProgramRun run = Play(folder);
      EXPECT_TRUE(TestSupport::FilesBelow(outside.string()).empty());
      EXPECT_FALSE(fs::exists(folder.AppData() / "nothere"));
      EXPECT_FALSE(fs::exists(folder.Data() / "nothere"));
      EXPECT_EQ(ReadFile(arena), room);
      EXPECT_EQ(TestSupport::Occurrences(run.output, "[WARNING] The note " + note +
                                                       " of a change of data files names the "
                                                       "file " +
                                                       to + ", which is none of the game's files"),
                start == 0 ? 1u : 0u)
        << run.output;
    }
  }
}
