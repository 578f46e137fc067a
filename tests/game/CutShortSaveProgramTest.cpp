// A room file of two names is saved through itself; a save whose process
// was killed part of the way left it part new, part old, and the next start
// left the room out ("left out of the rooms"), with no room to play and no
// word of the backup that held the old text whole.  Now the next start puts
// the file back from that backup, says so in one WARNING naming both, and
// plays the room.
#include "core/Files.h"
#include "support/Guard.h"
#include "support/KilledRewrite.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::RewriteKill;

// The sample's arena as the room "Cave", of the difficulty given, filled up
// to about `bytes` bytes with a comment after its block.
std::string CaveText(int difficulty, std::size_t bytes)
{
  std::string text = ReadFile(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/Rooms/Arena.txt");
  const std::string entry = "Difficulty 5";
  text.replace(text.find(entry), entry.size(), "Difficulty " + std::to_string(difficulty));
  const std::string line = "\n// " + std::string(70, static_cast<char>('0' + difficulty));
  while (text.size() < bytes)
    text += line;
  return text + "\n";
}

// The lines of the output that hold the part.
std::string LinesWith(const std::string& output, const std::string& part)
{
  std::istringstream lines(output);
  std::string found;
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos)
      found += line + "\n";
  return found;
}
}

TEST(CutShortSave, TheNextStartPlaysTheRoomFromItsBackupWithOneWarning)
{
  // The application-data folder of this test process is the game's as
  // well: the child that is killed writes its note and backup there.
  const std::string appData = Util::GetAppDataDirectory();
  const std::string below = "Halvick/VornGame/";
  ASSERT_EQ(appData.compare(appData.size() - below.size(), below.size(), below), 0) << appData;
  const std::string dataHome = appData.substr(0, appData.size() - below.size());

  const TestSupport::CutShortRewrite cases[] = {
    {"killed between the write and the cut", RewriteKill::AtTheCut, 4096, 0, 0},
    {"killed mid-write in a large file", RewriteKill::MidWrite, 8 << 20, 10 << 20, 3 << 20},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestSupport::ProgramFolder folder("cut-short-save-" + std::to_string(&c - cases));
    folder.KeepAfterFailure();
    folder.CopySampleDataWith(TestSupport::kDebugScript, std::string(EMBERHOLLOW_SOURCE_DIR) +
                                                           "/tests/rooms/RoomInPlayQuit.lua");
    // The cave is the only room, so that the game plays it or none.
    fs::remove_all(folder.Data() / "Rooms");
    const std::string cave = (folder.Data() / "Rooms" / "Cave.txt").string();
    const std::string old = CaveText(4, c.oldBytes);
    TestSupport::WriteFile(cave, old);
    const std::string otherName = (folder.Root() / "Cave of another name.txt").string();
    ASSERT_EQ(::link(cave.c_str(), otherName.c_str()), 0);
    const std::string text = CaveText(6, c.newBytes);

    ASSERT_EQ(TestSupport::RewriteKilled(cave, text, c.kill, c.limit),
              TestSupport::EndedBy(c.kill));
    const std::string left = ReadFile(cave);
    ASSERT_NE(left, old);
    ASSERT_NE(left, text);
    const std::string backup = Util::NewestBackup(cave);
    ASSERT_EQ(ReadFile(backup), old);

    TestSupport::ProgramOptions options;
    options.environment = "XDG_DATA_HOME='" + dataHome + "' " + TestSupport::GuardCommand();
    const TestSupport::ProgramRun run = folder.Run(options);
    EXPECT_TRUE(TestSupport::EndedWithoutReports(run)) << run.output;
    // One line names the cave: the WARNING that it was put back.
    const std::string named = LinesWith(run.output, cave);
    EXPECT_EQ(named.find("[WARNING] A rewrite of the file " + cave +
                         " did not finish (its process ended part of the way); the file is put "
                         "back from its backup " +
                         backup + ". What it held is kept in "),
              0u)
      << run.output;
    EXPECT_EQ(named.find('\n'), named.size() - 1) << named;
    EXPECT_NE(run.output.find(", Cave (difficulty 4)"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(cave), old);
    EXPECT_EQ(ReadFile(otherName), old);
  }
}
