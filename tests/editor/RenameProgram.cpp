/*
 * Drives the game as a separate program through a recorded rename of the archetype Guard to
 * Guard2, and reads from its output and its files what became of it. A run goes through by itself,
 * or is held at a chosen step while the test acts, then let go on or killed. Holding works through
 * two files, one that shows the pause and one that ends it, and killing finds the process by the
 * change note it has open. The runs of one object share its folder, so a later start meets what an
 * earlier one left.
 */
#include "RenameProgram.h"

#include "support/Guard.h"
#include "support/Replay.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

namespace EditorTest
{
namespace
{
namespace fs = std::filesystem;

constexpr std::uint8_t kEnd = 35;
constexpr int kQuitAt = 260;
}

// Gathers what follows "check <when> " up to the line's end, one line per match. With "after", the
// output "check after Guard 0" yields "Guard 0". A last line without a newline is taken whole, as
// substr cuts the oversized count.
std::string RoomLines(const std::string& output, const std::string& when)
{
  std::string lines;
  const std::string start = "check " + when + " ";
  for (std::size_t at = output.find(start); at != std::string::npos;
       at = output.find(start, at + 1))
    lines += output.substr(at + start.size(), output.find('\n', at) - at - start.size()) + "\n";
  return lines;
}

// The old name is sought with a space before it, so "Guard 0" at the start of a line passes, and
// with a space or newline after it, so "Guard2" does.
void ExpectEveryRoomRenamed(const std::string& rooms, const std::string& output)
{
  EXPECT_NE(rooms.find("Guard 0 Guard2 "), std::string::npos) << output;
  EXPECT_NE(rooms.find("PitCrossing: Guard2"), std::string::npos) << output;
  EXPECT_EQ(rooms.find(" Guard "), std::string::npos) << output;
  EXPECT_EQ(rooms.find(" Guard\n"), std::string::npos) << output;
}

RenameProgram::RenameProgram()
{
  m_Folder.KeepAfterFailure();
  m_Folder.CopySampleDataWith(TestSupport::kDebugScript,
                              std::string(EMBERHOLLOW_TEST_DIR) + "/EditorRenameDrive.lua");
  m_Folder.WriteWindowedSettings();
}

std::string RenameProgram::Room(const std::string& name) const
{
  return (m_Folder.Data() / "Rooms" / (name + ".txt")).string();
}

// Text in `environment` must end with a space, because the guard command follows it directly.
TestSupport::ProgramRun RenameProgram::RenameGuard(const std::string& environment, bool killed,
                                                   const std::string& launcher)
{
  TestSupport::Replay replay;
  replay.Click(40, 78, 360);   // the tree's root, "Archetypes", opens
  replay.Click(60, 106, 383);  // its list of names
  replay.Click(80, 106, 424);  // Guard
  replay.Click(100, 180, 508); // the "Name" field, after its text
  replay.Key(106, kEnd);
  replay.Type(110, u'2');
  replay.Click(120, 38, 554);  // "Rename"
  replay.Click(150, 231, 318); // "Yes"
  replay.Write(m_Folder.Work() / "rename.replay");
  TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({115, 200});
  options.reportAnswer = "abort";
  options.environment = "EH_QUIT_AT=" + std::to_string(kQuitAt) + " " + environment +
                        TestSupport::GuardCommand() + " " + launcher;
  options.arguments = "--playback=rename.replay";
  options.killedByTest = killed;
  return m_Folder.Run(options);
}

TestSupport::ProgramRun RenameProgram::RenameHeld(int step, const std::function<void()>& meanwhile,
                                                  Then then, const std::string& environment,
                                                  const std::string& launcher)
{
  const std::string go = (m_Folder.Root() / "go").string();
  const std::string paused = go + ".paused";
  // A file left by an earlier hold would end the wait below at once.
  fs::remove(go);
  fs::remove(paused);
  const std::string hold =
    step == 0 ? "EMBERHOLLOW_PAUSE_AFTER_CHECK='" + go + "' "
              : "EMBERHOLLOW_PAUSE_AFTER_STEP='" + std::to_string(step) + ":" + go + "' ";
  // RenameGuard returns only when the program has ended, so it runs on a thread of its own. The
  // lambda borrows this call's locals, which outlive it because the future is waited for.
  auto run = std::async(std::launch::async, [&] {
    return RenameGuard(hold + environment, then == Then::Killed, launcher);
  });
  // Also ends when the run does, so a game that never pauses cannot hang the test.
  while (!fs::exists(paused) &&
         run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
  {
  }
  if (fs::exists(paused))
  {
    meanwhile();
    if (then == Then::Killed)
    {
      const pid_t game = HeldOpenBy(ChangeNote());
      // An id of -1 would signal every process the test may signal, and 0 its own group.
      if (game > 0)
        ::kill(game, SIGKILL);
    }
    else
      std::ofstream(go) << "go\n";
  }
  const TestSupport::ProgramRun ran = run.get();
  EXPECT_TRUE(fs::exists(paused)) << "the rename was never held after step " << step << "\n"
                                  << ran.output;
  fs::remove(go);
  fs::remove(paused);
  return ran;
}

// Anything but exactly one note fails the test and gives an empty path, for which HeldOpenBy
// returns -1.
std::string RenameProgram::ChangeNote() const
{
  std::vector<std::string> notes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(m_Folder.AppData() / "Rewrites", error))
    if (entry.path().filename().string().rfind("Change-", 0) == 0)
      notes.push_back(entry.path().string());
  EXPECT_EQ(notes.size(), 1u) << "notes of changes in " << (m_Folder.AppData() / "Rewrites");
  return notes.size() == 1 ? notes.front() : std::string();
}

TestSupport::ProgramRun RenameProgram::Start(const std::string& environment,
                                             const std::string& launcher) const
{
  TestSupport::ProgramOptions options;
  options.environment = environment + TestSupport::GuardCommand() + " " + launcher;
  return m_Folder.Run(options);
}

pid_t RenameProgram::HeldOpenBy(const std::string& file)
{
  std::error_code error;
  // The links under /proc name resolved paths, so the file's own path is resolved before
  // comparing.
  const fs::path held = fs::canonical(file, error);
  if (error)
    return -1;
  for (fs::directory_iterator entries("/proc", error), end; !error && entries != end;
       entries.increment(error))
  {
    const std::string id = entries->path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // Kept apart from `error`, so a process that has ended or may not be read is passed over
    // without stopping the scan.
    std::error_code unread;
    for (fs::directory_iterator open(entries->path() / "fd", unread), none;
         !unread && open != none; open.increment(unread))
    {
      std::error_code gone;
      if (fs::read_symlink(open->path(), gone) == held)
        return static_cast<pid_t>(std::stol(id));
    }
  }
  return -1;
}
}
