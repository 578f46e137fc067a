// The sample data folder's scripts in the running program: a "Guard" made
// from its archetype patrols with the "Patrol" component, and the three
// sample script systems do their work.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
    fs::temp_directory_path() / ("eh-luacomponents-sample-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "work");
  fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", folder / "Data", fs::copy_options::recursive);
  fs::copy_file(fs::path(EMBERHOLLOW_TEST_DIR) / "SampleCheck.lua",
                folder / "Data" / "LuaScripts" / "GameStates" / "Level.lua",
                fs::copy_options::overwrite_existing);
  const std::string command =
    "cd '" + (folder / "work").string() + "' && HOME='" + folder.string() + "' XDG_DATA_HOME='" +
    (folder / "share").string() +
    "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=ignore '" +
    EMBERHOLLOW_BINARY + "' --fps=240 --datadir='" + (folder / "Data").string() + "/' 2>&1";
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

TEST(SampleData, AGuardPatrolsAndTheScriptSystemsWork)
{
  const ProgramRun run = RunSample();
  EXPECT_EQ(run.status, 0) << run.output;
  // The Guard starts at x 0 with Range 6: it turns six units further on,
  // stands still for the turn (one animation running) and has gone forward.
  EXPECT_EQ(CheckLines(run.output), "check turned at 6 after 6\n"
                                    "check travelled reset true\n"
                                    "check moved true\n"
                                    "check action ran true\n"
                                    "check frames counted true\n"
                                    "check pausing 1\n")
    << run.output;
  EXPECT_EQ(run.output.find("Lua Error:"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;
}
