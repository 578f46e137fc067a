// The sample data folder's biomes and rooms in the running program, read
// through the script class "RoomManager", and written back as they stand.
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
using TestSupport::CheckLines;
using TestSupport::ProgramRun;

// Runs the program on a copy of the sample data whose "Level" game state is
// the checking script; standard output and error together.
ProgramRun RunSample()
{
  const TestSupport::ProgramFolder folder("rooms-sample");
  folder.CopySampleDataWith(TestSupport::kLevelState,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/SampleRoomsCheck.lua");
  return folder.Run();
}

const char* const kSampleRooms[] = {"Arena",        "BossLair", "Corridor", "Entrance",
                                    "FrozenThrone", "Gauntlet", "Pillars",  "PitCrossing"};
}

// Every room file of the sample, read and written back (the normalising
// rewrite of --RemoveFileErrors writes each from what it read), holds
// exactly what it held: the entries a file states equal to its archetype's
// (BossLair's Boss at the origin) included.
TEST(SampleRooms, EveryRoomWrittenBackFromWhatItReadIsItsFileByteForByte)
{
  TestSupport::ProgramFolder folder("rooms-written-back");
  folder.CopySampleDataWith(TestSupport::kLevelState,
                            std::string(EMBERHOLLOW_TEST_DIR) + "/SampleRoomsCheck.lua");
  TestSupport::ProgramOptions options;
  options.arguments = "--RemoveFileErrors";
  const ProgramRun run = folder.Run(options);
  EXPECT_EQ(run.status, 0) << run.output;
  // The backups the run made, by file name.
  std::string backups = "\n";
  std::error_code error;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(folder.AppData() / "Backup", error))
    backups += entry.path().filename().string() + "\n";
  for (const char* name : kSampleRooms)
  {
    SCOPED_TRACE(name);
    const std::string file = std::string("Rooms/") + name + ".txt";
    EXPECT_EQ(TestSupport::ReadFile((folder.Data() / file).string()),
              TestSupport::ReadFile(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/" + file));
    // It was written (after a backup).
    EXPECT_NE(backups.find(std::string("\n") + name + "--"), std::string::npos) << backups;
  }
  EXPECT_NE(TestSupport::ReadFile((folder.Data() / "Rooms/BossLair.txt").string())
              .find("    Boss\n    {\n      Transform \n      {\n        Position { 0 0 0 }"),
            std::string::npos);
}

TEST(SampleRooms, TheSampleRoomsAndBiomesLoadWithoutReportsAndScriptsReachThem)
{
  const ProgramRun run = RunSample();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(CheckLines(run.output), "check first Arena\n"
                                    "check biome Cave\n"
                                    "check Arena difficulty 5 boss false objects 4\n"
                                    "check BossLair difficulty 6 boss true objects 4\n"
                                    "check Corridor difficulty 2 boss false objects 4\n"
                                    "check Entrance difficulty 1 boss false objects 4\n"
                                    "check FrozenThrone difficulty 6 boss true objects 4\n"
                                    "check Gauntlet difficulty 6 boss false objects 4\n"
                                    "check Pillars difficulty 4 boss false objects 5\n"
                                    "check PitCrossing difficulty 3 boss false objects 4\n"
                                    "check tiles true true true true\n"
                                    "check unbuilt ray false 0\n")
    << run.output;
  for (const char* tag : {"[ERROR]", "[FATAL]", "[WARNING]"})
    EXPECT_EQ(run.output.find(tag), std::string::npos) << run.output;
}
