// The Archetype window's rename of Guard to Guard2 in the running sample
// (the clicks replayed, the rename held after a step with the test
// switches), where its note of the change meets what the disk, another
// program and another game do:
// - a rename refused at its third room wrote the rooms before it back
//   without a look, over what another program had saved there since;
// - a rename whose way back failed (a full disk) removed its note all the
//   same, and stayed half made for good;
// - a copy of a running game's note in another player's folder was taken by
//   that player's start, which made the rename under the running game;
// - another game's Save of a room of a killed rename completed the rename,
//   then wrote its own copy of the room, read before, over it;
// - a room that could not be read at the start was taken for a person's
//   edit, and the note went.
// And a note as the version before wrote it is settled.
#include "RenameProgram.h"

#include "core/JournalRecord.h"
#include "support/CapturedFrame.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/Replay.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace EditorTest
{
namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

// The opening of what is said of the rename left unfinished.
const std::string kUnfinished = "A change of data files did not finish (the rename of the "
                                "archetype Guard to Guard2; its process ended part of the way): ";

// What the note at the path holds; the test fails when it holds no note.
Util::JournalRecord NoteOf(const std::string& note)
{
  Util::JournalRecord record;
  EXPECT_TRUE(Util::ReadJournal(ReadFile(note), record)) << note;
  return record;
}

// The room's text as another program saved it.
std::string SavedElsewhere(const std::string& room)
{
  return ReadFile(room) + "// saved by another program\n";
}

// A disk of `bytes` bytes (a tmpfs) mounted over the folder while it
// lives, holding a copy of the folder's files; the files under it come
// back as they were when it goes.  Mounted() is false where none may be
// mounted (without root, or in a container that may not mount).
class SmallDisk
{
public:
  SmallDisk(const std::string& folder, std::size_t bytes) : m_Folder(folder)
  {
    const auto files = TestSupport::FilesBelow(folder);
    m_Mounted =
      ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
    if (m_Mounted)
      for (const auto& [path, text] : files)
        WriteFile(path, text);
  }
  ~SmallDisk()
  {
    if (m_Mounted)
      ::umount2(m_Folder.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return m_Mounted; }
  // A file fills the disk up: no byte more can be written.
  void Fill() const
  {
    const int file = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    const std::string block(4096, 'x');
    while (::write(file, block.data(), block.size()) > 0)
    {
    }
    while (::write(file, "x", 1) > 0)
    {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(file);
  }
  void Free() const { fs::remove(Filler()); }

private:
  std::string Filler() const { return m_Folder + "/filler.bin"; }

  std::string m_Folder;
  bool m_Mounted = false;
};

class UnfinishedRenameProgram : public RenameProgram
{
protected:
  // What a start shows of the rename made whole: every room names Guard2
  // (EditorRenameDrive.lua's lines), none Guard; it says `completed` times
  // that it completed the rename; no note of a change is left.
  void ExpectWhole(const TestSupport::ProgramRun& start, std::size_t completed = 1) const
  {
    const std::string rooms = RoomLines(start.output, "before");
    ExpectEveryRoomRenamed(rooms, start.output);
    EXPECT_EQ(
      TestSupport::Occurrences(start.output, "[WARNING] " + kUnfinished + "it is completed"),
      completed)
      << start.output;
    EXPECT_FALSE(fs::exists(m_Folder.Data() / "Archetypes" / "Guard.txt"));
    EXPECT_TRUE(NoNoteLeft());
  }

  // Every file of the noted change holds what the change gives it.
  static void ExpectAsTheChangeLeavesIt(const Util::JournalRecord& record)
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

  bool NoNoteLeft() const
  {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_Folder.AppData() / "Rewrites", error))
      if (entry.path().extension() == ".txt")
        return false;
    return true;
  }

  // The data folder as the sample has it again, and no note: for the next
  // case of a table.
  void BackToTheSample(const std::map<std::string, std::string>& sample) const
  {
    for (const auto& [path, text] : sample)
      WriteFile(path, text);
    fs::remove(m_Folder.Data() / "Archetypes" / "Guard2.txt");
    fs::remove_all(m_Folder.AppData() / "Rewrites");
  }
};
}

// The rename moves Guard.txt, then rewrites the rooms that name Guard;
// held after its second room, another program saves its first two rooms,
// and the third either way (saved there too, or made read-only).  The
// rename is refused at the third room, Guard.txt comes back, and the two
// saves stay: the ERROR names them.
TEST_F(UnfinishedRenameProgram,
       ARenameRefusedAtItsThirdRoomKeepsWhatAnotherProgramSavedInTheFirstTwo)
{
  const auto sample = TestSupport::FilesBelow(m_Folder.Data().string());
  const struct
  {
    const char* what;
    // Changes the third room in the way of the rename; why the rename is
    // refused there.
    std::function<std::string(const std::string& room)> third;
  } cases[] = {
    {"the third room saved there too",
     [](const std::string& room) {
       WriteFile(room, SavedElsewhere(room));
       return "Could not write the file " + room +
              ": It was changed since it was read (another program or game saved it); it was left "
              "as it is.";
     }},
    {"the third room made read-only",
     [](const std::string& room) {
       ::chmod(room.c_str(), 0444);
       return "Could not write the file " + room +
              ": The file is read-only; it was left as it was before.";
     }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<std::string> rooms;
    std::string refusal;
    auto expected = sample;
    const TestSupport::ProgramRun run = RenameHeld(
      3,
      [&] {
        const Util::JournalRecord record = NoteOf(ChangeNote());
        ASSERT_GE(record.steps.size(), 4u);
        for (std::size_t step = 1; step <= 3; ++step)
          rooms.push_back(record.steps[step].path);
        for (std::size_t room = 0; room < 2; ++room)
        {
          WriteFile(rooms[room], SavedElsewhere(rooms[room]));
          expected[rooms[room]] = ReadFile(rooms[room]);
        }
        refusal = c.third(rooms[2]);
        expected[rooms[2]] = ReadFile(rooms[2]);
      },
      Then::GoesOn);
    ASSERT_EQ(rooms.size(), 3u);
    ::chmod(rooms[2].c_str(), 0644);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Data().string()), expected);
    EXPECT_EQ(TestSupport::Occurrences(
                run.output, "[ERROR] The archetype Guard is not renamed to Guard2: " + refusal +
                              " The files " + rooms[1] + " and " + rooms[0] +
                              " were changed since the change wrote it (another program or game "
                              "saved it) and keep that text; every other file changed before it "
                              "was put back as it was."),
              1u)
      << run.output;
    EXPECT_TRUE(NoNoteLeft());
    BackToTheSample(sample);
  }
}

// Held after its second room, the rename's third room cannot be written,
// nor can the first two be put back: the disk is full (a small disk of its
// own holds the rooms; where none may be mounted, that case is skipped),
// or the third and second rooms were made read-only, a way back a real
// disk refuses as well.  The note stays, the ERROR names it and every file
// with what it holds, and the next start, with room again, completes the
// rename.
TEST_F(UnfinishedRenameProgram, ARenameWhoseWayBackFailsKeepsItsNoteAndTheNextStartMakesItWhole)
{
  const std::string rooms = (m_Folder.Data() / "Rooms").string();
  const auto sample = TestSupport::FilesBelow(m_Folder.Data().string());
  const struct
  {
    const char* what;
    bool fullDisk;
  } cases[] = {{"a full disk", true}, {"read-only rooms", false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::unique_ptr<SmallDisk> disk;
    if (c.fullDisk)
    {
      disk = std::make_unique<SmallDisk>(rooms, 1 << 20);
      if (!disk->Mounted())
      {
        std::cout << "Skipped " << c.what << ": no disk of its own can be mounted here\n";
        continue;
      }
    }
    std::vector<std::string> files;
    const TestSupport::ProgramRun run = RenameHeld(
      3,
      [&] {
        const Util::JournalRecord record = NoteOf(ChangeNote());
        ASSERT_GE(record.steps.size(), 4u);
        files = {record.steps[2].path, record.steps[3].path};
        if (disk)
          disk->Fill();
        else
          for (const std::string& file : files)
            ::chmod(file.c_str(), 0444);
      },
      Then::GoesOn);
    const std::string note = ChangeNote();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("The note " + note +
                              " of the change stays, and the next start makes the change whole. "
                              "Its files now: " +
                              (m_Folder.Data() / "Archetypes" / "Guard.txt").string() +
                              " (not yet moved to "),
              std::string::npos)
      << run.output;
    if (disk)
      disk->Free();
    for (const std::string& file : files)
      ::chmod(file.c_str(), 0644);

    ExpectWhole(Start());
    disk.reset();
    BackToTheSample(sample);
  }
}

namespace
{
// Whether a process-id namespace can be made here ("unshare" as root, a
// kernel that allows it); where not, a test of a game in one skips it.
bool NamespacesCanBeMade(const std::string& launcher)
{
  return std::system((launcher + " true >/dev/null 2>&1").c_str()) == 0;
}
}

// Game A is held after the rename's third step, its note standing; a copy
// of that note lies in player B's folder (B plays on the same data).  B's
// start leaves it and every data file alone while A runs, and says so once
// naming A; A then makes the rename whole, and B's start after A ended
// finds it whole and lets the copy go, without a word.  A game in a
// process-id namespace of its own (a container) named itself by its id
// there: B took another process of that id for it, completed the rename
// under it, and A put its own steps back, leaving rooms that named Guard2
// with no Guard2.  Now A names its namespace too, and B finds it there.
TEST_F(UnfinishedRenameProgram,
       ACopyOfARunningGamesNoteInAnotherPlayersFolderIsLeftUntilThatGameEnds)
{
  const auto sample = TestSupport::FilesBelow(m_Folder.Data().string());
  const struct
  {
    const char* what;
    // What starts game A, after its guard.
    std::string launcher;
  } cases[] = {
    {"game A in this process-id namespace", ""},
    {"game A the first process of a namespace of its own",
     "unshare --pid --fork --kill-child --mount-proc"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (!c.launcher.empty() && !NamespacesCanBeMade(c.launcher))
    {
      std::cout << "Skipped " << c.what << ": no process-id namespace can be made here\n";
      continue;
    }
    const fs::path otherHome = m_Folder.Root() / "other-player";
    const std::string otherPlayer = "XDG_DATA_HOME='" + otherHome.string() + "' ";
    const fs::path copies = otherHome / "Halvick" / "VornGame" / "Rewrites";
    fs::path copy;
    TestSupport::ProgramRun meanwhile;
    std::map<std::string, std::string> held;
    std::map<std::string, std::string> afterOther;
    const TestSupport::ProgramRun run = RenameHeld(
      3,
      [&] {
        const fs::path note = ChangeNote();
        copy = copies / note.filename();
        fs::create_directories(copies);
        fs::copy_file(note, copy);
        held = TestSupport::FilesBelow(m_Folder.Data().string());
        meanwhile = Start(otherPlayer);
        afterOther = TestSupport::FilesBelow(m_Folder.Data().string());
        EXPECT_TRUE(fs::exists(copy));
      },
      Then::GoesOn, std::string(), c.launcher);
    EXPECT_EQ(afterOther, held);
    EXPECT_EQ(meanwhile.output.find("A change of data files"), std::string::npos)
      << meanwhile.output;
    EXPECT_EQ(TestSupport::Occurrences(meanwhile.output,
                                       "[WARNING] The note " + copy.string() +
                                         " of a change of data files (the rename of the archetype "
                                         "Guard to Guard2) is left as it is: its writer, the "
                                         "process "),
              1u)
      << meanwhile.output;
    EXPECT_TRUE(fs::exists(copy));
    // A made its rename whole.
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectEveryRoomRenamed(RoomLines(run.output, "after"), run.output);

    const TestSupport::ProgramRun next = Start(otherPlayer);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(next));
    ExpectWhole(next, 0);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(next.output.find("A change of data files"), std::string::npos) << next.output;
    EXPECT_EQ(next.output.find("The note "), std::string::npos) << next.output;
    BackToTheSample(sample);
    fs::remove_all(otherHome);
  }
}

// The rename of a game that runs as the first process of a process-id
// namespace of its own is killed after its third step.  Where that game
// saw the machine's /proc, it named the machine's first process as its
// writer, and no start ever acted on its note or said it: the rename stayed
// half made.  Now the note names the game in its own namespace, and the
// next start makes the rename whole; so it does where the game had a /proc
// of its namespace.
TEST_F(UnfinishedRenameProgram, ARenameKilledInANamespaceOfItsOwnIsMadeWholeByTheNextStart)
{
  const auto sample = TestSupport::FilesBelow(m_Folder.Data().string());
  const struct
  {
    const char* what;
    std::string launcher;
  } cases[] = {
    {"seeing the machine's /proc", "unshare --pid --fork --kill-child"},
    {"with a /proc of its namespace", "unshare --pid --fork --kill-child --mount-proc"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (!NamespacesCanBeMade(c.launcher))
    {
      std::cout << "Skipped " << c.what << ": no process-id namespace can be made here\n";
      continue;
    }
    Util::JournalRecord record;
    const TestSupport::ProgramRun run = RenameHeld(
      3, [&] { record = NoteOf(ChangeNote()); }, Then::Killed, std::string(), c.launcher);
    // (The launcher ends with a status of its own when its child is
    // killed.)
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_EQ(record.writer.process, 1);
    EXPECT_EQ(HeldOpenBy(ChangeNote()), -1);
    ExpectWhole(Start());
    BackToTheSample(sample);
  }
}

// Game B is open on the same data, the first object of Entrance moved (not
// saved); game A renames Guard to Guard2 and is killed after the rename's
// third step, before Entrance.  B's "Save" of Entrance makes A's rename
// whole first, which changes Entrance: B's copy of it, read before the
// rename, is not written over it; the Room Editor says both under its
// buttons.
TEST_F(UnfinishedRenameProgram, AnotherGamesSaveOfARoomOfAKilledRenameMakesItWholeAndIsRefusedForIt)
{
  // Both games run the drive that holds B before its "Save".
  fs::copy_file(std::string(EMBERHOLLOW_TEST_DIR) + "/EditorHeldSaveDrive.lua",
                m_Folder.Data() / TestSupport::kDebugScript, fs::copy_options::overwrite_existing);
  const std::string ready = (m_Folder.Root() / "ready").string();
  const std::string saveNow = (m_Folder.Root() / "save").string();
  TestSupport::Replay replay;
  replay.Click(60, 231, 134); // the Room Editor's "Save"
  replay.Write(m_Folder.Work() / "save.replay");
  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({55, 100});
  options.environment = "EH_ROOM=Entrance EH_READY='" + ready + "' EH_SAVE_WHEN='" + saveNow +
                        "' " + TestSupport::GuardCommand();
  options.arguments = "--playback=save.replay";
  auto other = std::async(std::launch::async, [&] { return m_Folder.Run(options); });
  // B is waited for as long as it runs.
  while (!fs::exists(ready) &&
         other.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
  {
  }
  Util::JournalRecord record;
  const TestSupport::ProgramRun rename = RenameHeld(
    3, [&] { record = NoteOf(ChangeNote()); }, Then::Killed);
  std::ofstream(saveNow) << "save\n";
  const TestSupport::ProgramRun saved = other.get();
  EXPECT_EQ(rename.status, 128 + SIGKILL) << rename.output;
  const std::string entrance = Room("Entrance");
  std::string steps;
  bool later = false;
  for (std::size_t step = 0; step < record.steps.size(); ++step)
  {
    steps += record.steps[step].path + "\n";
    later = later || (step >= 3 && record.steps[step].path == entrance);
  }
  ASSERT_TRUE(later) << "Entrance is no room the rename had still to write:\n" << steps;

  EXPECT_EQ(saved.status, 0) << saved.output;
  EXPECT_NE(saved.output.find("check saves"), std::string::npos) << saved.output;
  EXPECT_EQ(TestSupport::Occurrences(saved.output, "[WARNING] " + kUnfinished + "it is completed"),
            1u)
    << saved.output;
  EXPECT_EQ(TestSupport::Occurrences(saved.output, "Could not write the file " + entrance +
                                                     ": It was changed since it was read (another "
                                                     "program or game saved it); it was left as "
                                                     "it is."),
            1u)
    << saved.output;
  ExpectAsTheChangeLeavesIt(record);
  EXPECT_TRUE(NoNoteLeft());
  // Said under the Room Editor's buttons once "Save" was pressed, in the
  // warning colour of a reason, where B's watcher had said before that
  // Guard.txt went: the text there changed.
  const TestSupport::CapturedFrame before(m_Folder.Frame(55));
  const TestSupport::CapturedFrame after(m_Folder.Frame(100));
  const auto reason = [](const TestSupport::Rgba& pixel) {
    return std::abs(pixel.r - 255) <= 12 && std::abs(pixel.g - 115) <= 12 &&
           std::abs(pixel.b - 89) <= 12;
  };
  int said = 0;
  for (int y = 145; y < 190; ++y)
    for (int x = 14; x < 266; ++x)
      said += reason(after.Pixel(x, y)) && !reason(before.Pixel(x, y));
  EXPECT_GT(said, 300);
}

// The rename killed after its third step; at the next start its second
// room (written by the rename) cannot be read.  That start touches no
// file, keeps the note and says why; the start after it, the room readable
// again, completes the rename.
TEST_F(UnfinishedRenameProgram, ARoomUnreadableAtTheStartKeepsTheNoteAndTheStartAfterMakesItWhole)
{
  // Root reads a file of mode 000 unless its overrides are taken away.
  const std::string withoutOverrides =
    ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
  const std::string probe = (m_Folder.Root() / "probe").string();
  WriteFile(probe, "probe\n");
  ::chmod(probe.c_str(), 0);
  if (std::system((withoutOverrides + "cat '" + probe + "' >/dev/null 2>&1").c_str()) == 0)
    GTEST_SKIP() << "the game would read a file of mode 000 here";

  const TestSupport::ProgramRun run = RenameHeld(
    3, [] {}, Then::Killed);
  EXPECT_EQ(run.status, 128 + SIGKILL) << run.output;
  const std::string note = ChangeNote();
  const Util::JournalRecord record = NoteOf(note);
  ASSERT_GE(record.steps.size(), 3u);
  const std::string room = record.steps[2].path;
  const auto held = TestSupport::FilesBelow(m_Folder.Data().string());
  ::chmod(room.c_str(), 0);
  const TestSupport::ProgramRun first = Start(withoutOverrides);
  ::chmod(room.c_str(), 0644);
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(TestSupport::Occurrences(first.output,
                                     "[ERROR] " + kUnfinished + "the file " + room +
                                       " could not be read (Permission denied), so no file of the "
                                       "change is touched; its note " +
                                       note + " stays, and the next start tries again."),
            1u)
    << first.output;
  EXPECT_EQ(TestSupport::FilesBelow(m_Folder.Data().string()), held);
  EXPECT_TRUE(fs::exists(note));

  ExpectWhole(Start());
}

// Every room that names Guard is kept as a link, which the game writes
// through: to a file in the data folder, or outside it, room by room.  The
// rename killed after any of its steps was met at the next start by "a
// link stands at its place now": nothing was touched, the note went, and
// the rooms named Guard2 while Guard.txt stood (or the reverse) for good.
// Now the next start makes the rename whole through the very links it
// noted: every room is still a link to its file, and names Guard2.
TEST_F(UnfinishedRenameProgram,
       ARenameKilledAtAnyStepWithItsRoomsKeptAsLinksIsWholeAfterTheNextStart)
{
  const auto sample = TestSupport::FilesBelow(m_Folder.Data().string());
  const fs::path inside = m_Folder.Data() / "Kept";
  const fs::path outside = m_Folder.Root() / "Kept elsewhere";
  // The rooms that name Guard, each with its link's text and the file it
  // leads to: in turn inside the data folder and outside it.
  struct Linked
  {
    std::string room;
    std::string text;
    fs::path file;
  };
  std::vector<Linked> linked;
  for (const auto& [path, text] : sample)
    if (fs::path(path).parent_path() == m_Folder.Data() / "Rooms" &&
        text.find("Guard") != std::string::npos)
    {
      const std::string name = fs::path(path).filename().string();
      const bool in = linked.size() % 2 == 0;
      linked.push_back(
        {path, in ? "../Kept/" + name : (outside / name).string(), (in ? inside : outside) / name});
    }
  ASSERT_GE(linked.size(), 4u);
  const std::size_t steps = linked.size() + 1;
  for (std::size_t step = 1; step <= steps; ++step)
  {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    for (const Linked& room : linked)
    {
      WriteFile(room.file.string(), sample.at(room.room));
      fs::remove(room.room);
      fs::create_symlink(room.text, room.room);
    }
    const TestSupport::ProgramRun run = RenameHeld(
      static_cast<int>(step), [] {}, Then::Killed);
    EXPECT_EQ(run.status, 128 + SIGKILL) << run.output;
    const Util::JournalRecord record = NoteOf(ChangeNote());
    EXPECT_EQ(record.steps.size(), steps);
    for (const Util::JournalStep& noted : record.steps)
      if (noted.kind == Util::JournalStep::Kind::Write)
      {
        EXPECT_FALSE(noted.link.empty()) << noted.path;
      }

    const TestSupport::ProgramRun next = Start();
    EXPECT_TRUE(TestSupport::EndedWithoutReports(next));
    // Killed after its last step, the rename was whole: nothing to say.
    ExpectWhole(next, step == steps ? 0 : 1);
    for (const Linked& room : linked)
    {
      EXPECT_EQ(fs::read_symlink(room.room), room.text) << room.room;
      EXPECT_NE(ReadFile(room.file.string()).find("Guard2"), std::string::npos) << room.file;
    }

    for (const Linked& room : linked)
      fs::remove(room.room);
    fs::remove_all(inside);
    fs::remove_all(outside);
    BackToTheSample(sample);
  }
}

// The version before wrote the note of a change of several files under
// another heading (and with no step through a file): the next start reads
// it and completes the rename from it.
TEST_F(UnfinishedRenameProgram, ANoteOfTheVersionBeforeIsSettledByTheNextStart)
{
  const TestSupport::ProgramRun run = RenameHeld(
    3, [] {}, Then::Killed);
  EXPECT_EQ(run.status, 128 + SIGKILL) << run.output;
  const std::string note = ChangeNote();
  std::string bytes = ReadFile(note);
  bytes.replace(0, bytes.find('\n'),
                "A change of several files below has not finished; should its process end first, "
                "the next start makes it whole (completes it, or puts every file back), when each "
                "file holds what the change found or left.");
  WriteFile(note, bytes);

  ExpectWhole(Start());
}
}
