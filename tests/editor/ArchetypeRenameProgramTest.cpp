// Reproducer: the Archetype window's "Rename" of Guard to Guard2 while the
// room file PitCrossing (which holds a Guard) was read-only renamed
// Guard.txt and rewrote five rooms, then PitCrossing refused with an ERROR
// box, whose Abort ended the game before the rename's way back ran: five
// rooms and the archetype file stayed renamed, and at the next start
// PitCrossing's guard was an object of an archetype that did not exist.
// In the running sample, the rename is pressed as a person does (the
// Archetype window pinned by "imgui.ini", the clicks and keys replayed)
// and reports are answered Abort: a room file read-only before the rename
// renames nothing, one made read-only after the rename looked at every file
// (the test switch holds the rename there) has every file written put back;
// either way the reason is said under the buttons, no box is asked, every
// data file is as it was and the next start holds every room as before.
#include "support/CapturedFrame.h"
#include "support/EngineHelpers.h"
#include "support/Guard.h"
#include "support/ProgramFolder.h"
#include "support/Replay.h"
#include "support/TestFiles.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{
namespace fs = std::filesystem;

constexpr std::uint8_t kEnd = 35;
constexpr int kQuitAt = 260;

// Every file below the folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[entry.path().string()] = TestSupport::ReadFile(entry.path().string());
  return files;
}

// The lines a run of EditorRenameDrive.lua printed for the moment given
// ("before", "after"), without that word.
std::string RoomLines(const std::string& output, const std::string& when)
{
  std::string lines;
  const std::string start = "check " + when + " ";
  for (std::size_t at = output.find(start); at != std::string::npos;
       at = output.find(start, at + 1))
    lines += output.substr(at + start.size(), output.find('\n', at) - at - start.size()) + "\n";
  return lines;
}

// How many pixels of the warning colour of a reason (NameFault) stand in
// the room under the Archetype window's buttons, where the window says why
// a file was left as it was.
int ReasonPixelsUnderTheButtons(const fs::path& frame)
{
  const TestSupport::CapturedFrame picture(frame);
  int count = 0;
  for (int y = 340; y < 430; ++y)
    for (int x = 305; x < 715; ++x)
    {
      const TestSupport::Rgba pixel = picture.Pixel(x, y);
      count += std::abs(pixel.r - 255) <= 12 && std::abs(pixel.g - 115) <= 12 &&
               std::abs(pixel.b - 89) <= 12;
    }
  return count;
}

class ArchetypeRenameProgram : public ::testing::Test
{
protected:
  ArchetypeRenameProgram()
  {
    m_Folder.KeepAfterFailure();
    m_Folder.CopySampleDataWith(TestSupport::kDebugScript,
                                std::string(EMBERHOLLOW_TEST_DIR) + "/EditorRenameDrive.lua");
    m_Folder.WriteWindowedSettings();
    std::ofstream(m_Folder.AppData() / "imgui.ini")
      << "[Window][Archetype]\nPos=300,20\nSize=420,420\nCollapsed=0\n";
  }

  std::string Room(const std::string& name) const
  {
    return (m_Folder.Data() / "Rooms" / (name + ".txt")).string();
  }

  // Picks Guard in the tree, adds "2" to the "Name" field, presses "Rename"
  // and answers "Yes".
  TestSupport::ProgramRun RenameGuard(const std::string& environment)
  {
    TestSupport::Replay replay;
    replay.Click(40, 372, 62);   // the tree's root, "Archetypes", opens
    replay.Click(60, 400, 85);   // its list of names
    replay.Click(80, 400, 126);  // Guard
    replay.Click(100, 560, 211); // the "Name" field, after its text
    replay.Key(106, kEnd);
    replay.Type(110, u'2');
    replay.Click(120, 335, 257); // "Rename"
    replay.Click(150, 231, 318); // "Yes"
    replay.Write(m_Folder.Work() / "rename.replay");
    TestSupport::ProgramOptions options = TestSupport::ProgramOptions::Capturing({115, 200});
    options.reportAnswer = "abort";
    options.environment =
      "EH_QUIT_AT=" + std::to_string(kQuitAt) + " " + environment + TestSupport::GuardCommand();
    options.arguments = "--playback=rename.replay";
    return m_Folder.Run(options);
  }

  // What nothing renamed leaves: the run ended of itself (no box answered
  // Abort), the log's ERROR is the reason given, every data file is as it
  // was, the rooms named Guard before and after, and a new start holds
  // them as before, without a report.
  void ExpectNothingRenamed(const TestSupport::ProgramRun& run, const std::string& reason,
                            const std::map<std::string, std::string>& before)
  {
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string log = TestSupport::ReadFile((m_Folder.AppData() / "GameLog.log").string());
    EXPECT_EQ(TestSupport::Occurrences(
                log, "[ERROR] The archetype Guard is not renamed to Guard2: " + reason),
              1u)
      << log;
    EXPECT_EQ(Snapshot(m_Folder.Data()), before);
    // Said under the buttons once "Yes" was answered, and not before.
    EXPECT_EQ(ReasonPixelsUnderTheButtons(m_Folder.Frame(115)), 0);
    EXPECT_GT(ReasonPixelsUnderTheButtons(m_Folder.Frame(200)), 50);
    const std::string rooms = RoomLines(run.output, "before");
    EXPECT_NE(rooms.find("PitCrossing: Guard"), std::string::npos) << run.output;
    EXPECT_EQ(rooms.find("Guard 0"), std::string::npos) << run.output;
    EXPECT_EQ(RoomLines(run.output, "after"), rooms) << run.output;

    ::chmod(Room("PitCrossing").c_str(), 0644);
    TestSupport::ProgramOptions again;
    again.environment = TestSupport::GuardCommand();
    const TestSupport::ProgramRun next = m_Folder.Run(again);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(next));
    EXPECT_EQ(RoomLines(next.output, "before"), rooms) << next.output;
  }

  TestSupport::ProgramFolder m_Folder{"archetype-rename"};
};
}

TEST_F(ArchetypeRenameProgram, ARoomFileReadOnlyBeforeTheRenameRenamesNothingAndSaysWhy)
{
  ASSERT_EQ(::chmod(Room("PitCrossing").c_str(), 0444), 0);
  const auto before = Snapshot(m_Folder.Data());
  const TestSupport::ProgramRun run = RenameGuard("");
  ExpectNothingRenamed(run,
                       "Could not write the file " + Room("PitCrossing") +
                         ": The file is read-only; it was left as it was before. No file was "
                         "changed.",
                       before);
}

TEST_F(ArchetypeRenameProgram, ARoomFileMadeReadOnlyDuringTheRenameHasEveryFilePutBack)
{
  const auto before = Snapshot(m_Folder.Data());
  // The rename waits after its look at every file until "go" is there;
  // meanwhile PitCrossing, the last room it rewrites, becomes read-only.
  // The pause is waited for as long as the game runs: a loaded machine may
  // take long to get there, and a game that never does is ended by the
  // guard of its run.
  const fs::path go = m_Folder.Root() / "go";
  std::atomic<bool> ended{false};
  std::thread obstacle([&] {
    while (!fs::exists(go.string() + ".paused") && !ended.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::chmod(Room("PitCrossing").c_str(), 0444);
    std::ofstream(go.string()) << "go\n";
  });
  const TestSupport::ProgramRun run =
    RenameGuard("EMBERHOLLOW_PAUSE_AFTER_CHECK='" + go.string() + "' ");
  ended.store(true);
  obstacle.join();
  ASSERT_TRUE(fs::exists(go.string() + ".paused")) << run.output;
  ExpectNothingRenamed(run,
                       "Could not write the file " + Room("PitCrossing") +
                         ": The file is read-only; it was left as it was before. Every file "
                         "changed before it was put back as it was.",
                       before);
}
