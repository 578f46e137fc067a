// The sample data folder's biomes and rooms in the running program, read
// through the script class "RoomManager".
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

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
