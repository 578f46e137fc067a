// Files in the player's folder of notes of unfinished changes that the
// game did not write as they stand (a damaged disk, a synced profile, a
// forged note), at two starts of the running sample:
// - a sparse file of 64 GiB as a note, or as the file of the marks of
//   settled notes, ended every start with std::bad_alloc;
// - a note whose path had a ".." after a folder that is not there, and a
//   link in the player's or the data folder to a folder outside, moved a
//   room out of the game's folders, or wrote a new file outside.
// - a note of the earliest form that gave a size of 99999999999999 bytes
//   for a sparse file of 16 GiB, and a dozen notes of 255 MiB that wait
//   for a missing room, ended every start under an address limit (the
//   notes were read and kept at once, and every save read them all);
// - a note whose writer runs, or that cannot be opened, was passed over
//   without a word, and a writer that ended but was not yet reaped was
//   taken for one that runs.
// Now each start plays, nothing outside is made or written, each note is
// read once a start and a save reads none it does not name, and what is
// left unused is said once (once a start, where it may change by then).
#include "core/JournalRecord.h"
#include "core/ProcessIdentity.h"
#include "support/EngineHelpers.h"
#include "support/Fork.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

  // A start that plays a room without a report.  `launcher` (after its
  // guard) starts the program; with `rewriting`, every archetype and room
  // file it reads is written back through a save of its own
  // (--RemoveFileErrors).
  static TestSupport::ProgramRun Play(const TestSupport::ProgramFolder& folder,
                                      const std::string& launcher = std::string(),
                                      bool rewriting = false)
  {
    TestSupport::ProgramOptions options;
    options.environment = TestSupport::GuardCommand() + " " + launcher;
    if (rewriting)
      options.arguments = "--RemoveFileErrors";
    TestSupport::ProgramRun run = folder.Run(options);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
    EXPECT_NE(run.output.find("GameplayState: "), std::string::npos) << run.output;
    return run;
  }
};

// What a shared machine's "ulimit -v 4000000" leaves a start: 4 GB of
// address space (none in the sanitizer build, whose shadow memory alone
// reserves more).
std::string UnderAnAddressLimit()
{
#if defined(__SANITIZE_ADDRESS__)
  return std::string();
#else
  return "prlimit --as=4096000000";
#endif
}

// The bytes a run of NoteReadsDrive.lua says the game had read.
long long BytesReadBy(const TestSupport::ProgramRun& run)
{
  const std::string line = TestSupport::CheckLine(run.output, "check read ");
  EXPECT_FALSE(line.empty()) << run.output;
  return line.empty() ? 0 : std::atoll(line.c_str() + std::string("check read ").size());
}

// Writes a note of a save of the room through itself whose process ended,
// its texts from before and after each `bytes` zeros, a hole of the file
// (a sparse file, which takes no room on the disk); the room is missing,
// so that the note waits for it.
void WriteWaitingNote(const fs::path& note, const std::string& room, std::size_t bytes,
                      unsigned long long made)
{
  Util::JournalRecord record;
  record.what = "the save of the room " + fs::path(room).stem().string();
  record.made = made;
  Util::JournalStep step;
  step.kind = Util::JournalStep::Kind::Through;
  step.path = room;
  step.device = 1;
  step.inode = made;
  step.before = std::string();
  record.steps.push_back(step);
  // The note with empty texts, then each text's size and its zeros.
  const std::string empty = Util::JournalBytes(record);
  const std::string size = std::to_string(bytes);
  fs::create_directories(note.parent_path());
  std::ofstream file(note, std::ios::binary | std::ios::trunc);
  file << empty.substr(0, empty.find("Before: 0\n")) << "Before: " << size << "\n";
  file.seekp(static_cast<std::streamoff>(bytes), std::ios::cur);
  file << "\nAfter: " << size << "\n";
  file.seekp(static_cast<std::streamoff>(bytes), std::ios::cur);
  file << "\nEnd\n";
}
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

// The start reads every note once, settled one at a time, and its saves
// (the rewrite of every archetype and room file it reads) read only the
// notes that name their files: a note of the earliest form that gives a
// size of 99999999999999 bytes for a sparse file of 16 GiB in the player's
// folder, and 12 or 16 notes of 255 MiB that wait for a missing room, each
// leave two starts playing under a limit of 4 GB of address space.  Each
// start reads no more than the notes once more than a start without them,
// and what is said of the notes is said once.
TEST_F(NoteFilesProgram, NotesThatAskForLargeReadsLeaveEveryStartPlayingReadingEachOnce)
{
  TestSupport::ProgramFolder folder("note-reads");
  folder.KeepAfterFailure();
  folder.CopySampleDataWith(TestSupport::kDebugScript,
                            fs::path(EMBERHOLLOW_TEST_DIR) / "NoteReadsDrive.lua");
  const std::string limit = UnderAnAddressLimit();
  // What a start reads without notes, once its first start made what it
  // keeps (the shader cache).
  Play(folder, limit, true);
  const long long without = BytesReadBy(Play(folder, limit, true));

  const fs::path notes = folder.AppData() / "Rewrites";
  // A note of 255 MiB, its two texts and its lines.
  constexpr std::size_t kText = (std::size_t(255) << 20) / 2 - 1024;
  constexpr long long kNote = 255ll << 20;
  // The notes of each case are told from those of the case before by
  // their names and times (as the marks of what was said tell them).
  const auto waiting = [&](int count) {
    return [&, count](std::vector<std::string>& said) {
      for (int i = 0; i < count; ++i)
      {
        const std::string name = std::to_string(count) + "-" + std::to_string(i);
        const fs::path note = notes / ("Change-" + name + ".txt");
        const std::string room = (folder.Data() / "Rooms" / ("Missing" + name + ".txt")).string();
        WriteWaitingNote(note, room, kText, static_cast<unsigned long long>(count * 100 + i));
        said.push_back("the file " + room + " is missing; its note " + note.string() +
                       " waits for it");
      }
      return count * kNote;
    };
  };
  const struct
  {
    const char* what;
    // Writes the notes; what the first start says of them (each once).
    // The bytes of the notes.
    std::function<long long(std::vector<std::string>& said)> make;
  } cases[] = {
    {"a note of the earliest form naming a size of 99999999999999 bytes",
     [&](std::vector<std::string>& said) {
       const std::string huge = (folder.AppData() / "Huge.txt").string();
       MakeSparse(huge, "a text of the player's own\n", 16ull << 30);
       const std::string backup = (folder.AppData() / "Backup" / "Huge.txt").string();
       fs::create_directories(fs::path(backup).parent_path());
       TestSupport::WriteFile(backup, "the text from before\n");
       TestSupport::WriteFile(
         (notes / "Rewrite-1-0.txt").string(),
         "A rewrite in place of the file below has not finished.\nFile: " + huge +
           "\nBackup: " + backup + "\nWritten: 99999999999999 0\nProcess: 1\n");
       said.push_back("[WARNING] A change of data files did not finish (the rewrite of the file " +
                      huge +
                      "; its process ended part of the way): a file of it was changed since, so "
                      "no file of the change is touched. Its files: " +
                      huge + " (changed since; its text from before is kept in " + backup + ").");
       return 0ll;
     }},
    {"12 notes of 255 MiB waiting for a missing room", waiting(12)},
    {"16 notes of 255 MiB waiting for a missing room", waiting(16)},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<std::string> said;
    const long long noted = c.make(said);
    for (int start = 0; start < 2; ++start)
    {
      SCOPED_TRACE(start == 0 ? "the first start" : "the start after it");
      const TestSupport::ProgramRun run = Play(folder, limit, true);
      EXPECT_LT(BytesReadBy(run) - without, noted + kNote);
      for (const std::string& text : said)
        EXPECT_EQ(TestSupport::Occurrences(run.output, text), start == 0 ? 1u : 0u) << text << "\n"
                                                                                    << run.output;
    }
    fs::remove_all(notes);
    fs::remove(folder.AppData() / "Huge.txt");
  }
}

namespace
{
// A process started by the test, ended (and reaped) when the object goes.
class OtherProcess
{
public:
  OtherProcess() : m_Id(TestSupport::StartProgram({"sleep", {"3600"}, {}, std::string()})) {}
  ~OtherProcess()
  {
    if (m_Id <= 0)
      return;
    ::kill(m_Id, SIGKILL);
    int status = 0;
    ::waitpid(m_Id, &status, 0);
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  pid_t Id() const { return m_Id; }
  // Killed, and left unreaped: a zombie until the object goes.
  void KillUnreaped() const
  {
    ::kill(m_Id, SIGKILL);
    siginfo_t ended{};
    ::waitid(P_PID, static_cast<id_t>(m_Id), &ended, WEXITED | WNOWAIT);
  }

private:
  pid_t m_Id;
};
}

// A note of a change of a file of the player's whose writer the start must
// leave, at two starts that each save every archetype and room file they
// read: a writer that still runs (or a note that names this machine's first
// process), and a note the game may not open, were passed over without a
// word at every start, the change beside them left half made; a writer
// that ended but that its parent had not yet reaped (a zombie) counted as
// running, and the next start left the change and said nothing.  Now what
// is left is said once a start, and the zombie's change is made whole.
TEST_F(NoteFilesProgram, ANoteLeftAsItIsIsSaidOnceAStartAndOneOfAWriterThatEndedIsSettled)
{
  // Root opens a note of mode 000 unless its overrides are taken away.
  const std::string withoutOverrides =
    ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search" : "";
  const struct
  {
    const char* what;
    // The writer the note names, given the other process; the note's mode.
    std::function<Util::ProcessIdentity(const OtherProcess& other)> writer;
    mode_t mode;
    // Each start says this, and leaves the file; empty: the first start
    // makes the change whole.
    std::string said;
  } cases[] = {
    {"its writer runs",
     [](const OtherProcess& other) { return Util::ProcessIdentity::Running(other.Id()); }, 0644,
     "is left as it is: its writer, the process "},
    {"it names this machine's first process",
     [](const OtherProcess&) { return Util::ProcessIdentity::Running(1); }, 0644,
     "is left as it is: its writer, the process 1, still runs"},
    {"it cannot be opened", [](const OtherProcess&) { return Util::ProcessIdentity(); }, 0,
     "could not be opened (Permission denied); it is left as it is, and the change it notes is "
     "not made whole."},
    {"its writer ended, not yet reaped",
     [](const OtherProcess& other) {
       const Util::ProcessIdentity writer = Util::ProcessIdentity::Running(other.Id());
       other.KillUnreaped();
       return writer;
     },
     0644, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestSupport::ProgramFolder folder("note-left-" + std::to_string(&c - cases));
    Prepare(folder);
    const std::string launcher = c.mode == 0 ? withoutOverrides : std::string();
    if (c.mode == 0)
    {
      const std::string probe = (folder.Root() / "probe").string();
      TestSupport::WriteFile(probe, "probe\n");
      ::chmod(probe.c_str(), 0);
      if (std::system((launcher + " cat '" + probe + "' >/dev/null 2>&1").c_str()) == 0)
      {
        std::cout << "Skipped " << c.what << ": the game would open a file of mode 000 here\n";
        continue;
      }
    }
    const OtherProcess other;
    ASSERT_GT(other.Id(), 0);
    const std::string kept = (folder.AppData() / "Kept.txt").string();
    TestSupport::WriteFile(kept, "old\n");
    Util::JournalRecord record;
    record.what = "the save of the player's file Kept.txt";
    record.made = 1;
    record.writer = c.writer(other);
    if (c.mode != 0 && record.writer.started == 0)
    {
      std::cout << "Skipped " << c.what << ": this process's /proc cannot name that writer\n";
      continue;
    }
    Util::JournalStep step;
    step.path = kept;
    step.before = "old\n";
    step.after = "new\n";
    record.steps.push_back(step);
    const std::string note = (folder.AppData() / "Rewrites" / "Change-999999-0.txt").string();
    TestSupport::WriteFile(note, Util::JournalBytes(record));
    ::chmod(note.c_str(), c.mode);

    for (int start = 0; start < 2; ++start)
    {
      SCOPED_TRACE(start == 0 ? "the first start" : "the start after it");
      const TestSupport::ProgramRun run = Play(folder, launcher, true);
      if (!c.said.empty())
      {
        EXPECT_EQ(TestSupport::Occurrences(run.output, "[WARNING] The note " + note), 1u)
          << run.output;
        EXPECT_EQ(TestSupport::Occurrences(run.output, c.said), 1u) << run.output;
        EXPECT_EQ(TestSupport::ReadFile(kept), "old\n");
        continue;
      }
      EXPECT_EQ(TestSupport::Occurrences(
                  run.output, "[WARNING] A change of data files did not finish (the save of the "
                              "player's file Kept.txt; its process ended part of the way): it is "
                              "completed"),
                start == 0 ? 1u : 0u)
        << run.output;
      EXPECT_EQ(TestSupport::ReadFile(kept), "new\n");
      EXPECT_FALSE(fs::exists(note));
    }
    ::chmod(note.c_str(), 0644);
  }
}
