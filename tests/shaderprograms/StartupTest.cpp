// Start-up of the program with shaders: every stage below "Shaders/" is
// compiled, a stage that fails is reported in the compiler's words, and the
// game goes on to draw its frames.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
struct ProgramRun
{
  std::string output;
  int status = -1;
};

ProgramRun RunProgram(const std::string& fixture)
{
  const std::filesystem::path home =
    std::filesystem::temp_directory_path() / ("eh-programs-startup-" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "work");
  const std::string command =
    "cd '" + (home / "work").string() + "' && HOME='" + home.string() + "' XDG_DATA_HOME='" +
    (home / "share").string() +
    "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=ignore '" +
    EMBERHOLLOW_BINARY + "' --datadir='" + EMBERHOLLOW_TEST_DIR + "/" + fixture + "/' 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return run;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, read);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::filesystem::remove_all(home);
  return run;
}
}

TEST(Startup, FailingStagesAreReportedWithTheirHeadingsAndTheGameGoesOn)
{
  const ProgramRun run = RunProgram("StartupData");
  EXPECT_EQ(run.status, 0) << run.output;

  // The compiler's failure: heading with the lines the preprocessor
  // counted, then the compiler's messages at the file's own line numbers.
  const std::string compile = "Error in Compile: broken(10)\n"
                              "Error Compiling broken\n"
                              "Errors: \n"
                              "broken:8: error: 'undefinedColor' : unknown variable\n";
  EXPECT_NE(run.output.find(compile), std::string::npos) << run.output;
  // A file without a description: both preprocessing messages.
  EXPECT_NE(run.output.find("Error Preprocessing: nodesc(3)\nMissing Shader Type in Description.\n"
                            "Error Preprocessing: nodesc(3)\nMissing EntryPoint in Description.\n"),
            std::string::npos)
    << run.output;
  // The include file in "Shaders/" itself and the good stage say nothing.
  EXPECT_EQ(run.output.find("common"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("good"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[FATAL]"), std::string::npos) << run.output;

  const size_t frame = run.output.find("First frame drawn");
  ASSERT_NE(frame, std::string::npos) << run.output;
  EXPECT_GT(frame, run.output.find("Missing EntryPoint")) << "shaders load before the first frame";
}
