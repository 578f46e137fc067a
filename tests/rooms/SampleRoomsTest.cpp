// The sample data folder's biomes and rooms in the running program, read
// through the script class "RoomManager".
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{
struct ProgramRun
{
  std::string output;
  int status = -1;
};

// Runs the program on a copy of the sample data whose "Level" game state is
// the checking script; standard output and error together.
ProgramRun RunSample()
{
  namespace fs = std::filesystem;
  const fs::path folder =
    fs::temp_directory_path() / ("eh-rooms-sample-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "work");
  fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", folder / "Data", fs::copy_options::recursive);
  fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "SampleRoomsCheck.lua",
                folder / "Data" / "LuaScripts" / "GameStates" / "Level.lua",
                fs::copy_options::overwrite_existing);
  const std::string command =
    "cd '" + (folder / "work").string() + "' && HOME='" + folder.string() + "' XDG_DATA_HOME='" +
    (folder / "share").string() +
    "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=ignore '" +
    EMBERHOLLOW_BINARY + "' --datadir='" + (folder / "Data").string() + "/' 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe)
  {
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      run.output.append(buffer, read);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  fs::remove_all(folder);
  return run;
}

std::string CheckLines(const std::string& output)
{
  std::istringstream in(output);
  std::string line;
  std::string kept;
  while (std::getline(in, line))
    if (line.rfind("check ", 0) == 0)
      kept += line + "\n";
  return kept;
}
}

TEST(SampleRooms, TheSampleRoomsAndBiomesLoadWithoutReportsAndScriptsReachThem)
{
  const ProgramRun run = RunSample();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(CheckLines(run.output), "check first Arena\n"
                                    "check biome Cave\n"
                                    "check Arena difficulty 5 boss false objects 3\n"
                                    "check BossLair difficulty 6 boss true objects 3\n"
                                    "check Corridor difficulty 2 boss false objects 2\n"
                                    "check Entrance difficulty 1 boss false objects 2\n"
                                    "check FrozenThrone difficulty 6 boss true objects 3\n"
                                    "check Gauntlet difficulty 6 boss false objects 3\n"
                                    "check Pillars difficulty 4 boss false objects 3\n"
                                    "check PitCrossing difficulty 3 boss false objects 2\n"
                                    "check tiles true true true true\n"
                                    "check unbuilt ray false 0\n")
    << run.output;
  for (const char* tag : {"[ERROR]", "[FATAL]", "[WARNING]"})
    EXPECT_EQ(run.output.find(tag), std::string::npos) << run.output;
}
