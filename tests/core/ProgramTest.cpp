// Runs the emberhollow program itself with a temporary home folder.
#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct RunResult
{
  int status = -1;
  std::string output;
};

std::string ShellQuote(const std::string& text)
{
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Standard output of the program run in `home`/work with HOME at `home`;
// its default data folder "../Data/" is `home`/Data, an empty folder.
RunResult RunProgram(const std::string& home, const std::vector<std::string>& arguments)
{
  std::filesystem::create_directories(home + "/work");
  std::filesystem::create_directories(home + "/Data");
  std::string command = "cd " + ShellQuote(home + "/work") +
                        " && env -u XDG_DATA_HOME HOME=" + ShellQuote(home) +
                        " EMBERHOLLOW_REPORT_ANSWER=ignore " + ShellQuote(EMBERHOLLOW_BINARY);
  for (const std::string& argument : arguments)
    command += " " + ShellQuote(argument);
  command += " 2>/dev/null";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return result;
  std::array<char, 4096> buffer{};
  while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
    result.output.append(buffer.data(), read);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class ProgramTest : public ::testing::Test
{
protected:
  std::string AppData() const { return m_Home.Path() + "/.local/share/Halvick/VornGame/"; }

  TestSupport::TemporaryFolder m_Home{"eh-core"};
};
}

TEST_F(ProgramTest, UnknownOptionsArePrintedAndTheLogIsOpened)
{
  const RunResult run = RunProgram(m_Home.Path(), {"--nonsense"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Unknown command line arg: \"nonsense\"\n"), std::string::npos)
    << run.output;
  EXPECT_TRUE(std::filesystem::is_regular_file(AppData() + "GameLog.log"));
  EXPECT_TRUE(std::filesystem::is_directory(AppData() + "MiniDumps"));
  // Nothing was profiled, so no profile report is written.
  EXPECT_FALSE(std::filesystem::exists(m_Home / "work/ProfileResults.csv"));
}

TEST_F(ProgramTest, StartUpOptionsAreKnownInAnyCase)
{
  std::filesystem::create_directories(m_Home / "My Data");
  const RunResult run = RunProgram(m_Home.Path(), {"--DATADIR=../My Data/", "--removefileerrors",
                                                   "--GenDoc=out/", "--gen-autocomplete"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("Unknown command line arg"), std::string::npos) << run.output;
  const std::string log = TestSupport::ReadFile(AppData() + "GameLog.log");
  EXPECT_EQ(log.find("datadir"), std::string::npos) << log;
}

TEST_F(ProgramTest, DataDirWithoutAFolderIsIgnoredWithAWarning)
{
  for (const char* argument : {"--datadir", "--datadir=", "--datadir=x"})
  {
    const RunResult run = RunProgram(m_Home.Path(), {argument});
    EXPECT_EQ(run.status, 0) << argument;
    const std::string log = TestSupport::ReadFile(AppData() + "GameLog.log");
    const std::string warning = "[WARNING] The option --datadir needs a folder name";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_NE(run.output.find(warning), std::string::npos)
      << "the log is echoed to standard output";
  }
}

TEST_F(ProgramTest, AMissingDataFolderIsOneFatalReportAndAFailedStart)
{
  const RunResult run = RunProgram(m_Home.Path(), {"--datadir=../Nowhere/"});
  EXPECT_EQ(run.status, 1);
  const std::string log = TestSupport::ReadFile(AppData() + "GameLog.log");
  const std::string report = "[FATAL] The data folder " + m_Home.Path() + "/work/../Nowhere/";
  EXPECT_NE(log.find(report + " does not exist."), std::string::npos) << log;
  // That report is the only one.
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_EQ(log.find("[FATAL]"), log.rfind("[FATAL]")) << log;
}

// A save cut short by SIGKILL leaves its temporary file beside the file it
// was to replace; the next start removes it and names it in the log.
TEST_F(ProgramTest, TemporariesOfSavesCutShortAreRemovedAtTheNextStart)
{
  const pid_t ended = ::fork();
  if (ended == 0)
    ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string suffix = ".tmp" + std::to_string(ended) + "-0";
  const std::string room = m_Home / ("Data/Rooms/Cave.txt" + suffix);
  const std::string settings = AppData() + "Settings.txt" + suffix;
  const std::string other = m_Home / "Data/Rooms/Cave.txt.tmp";
  TestSupport::WriteFile(room, "{\n");
  TestSupport::WriteFile(settings, "{\n");
  TestSupport::WriteFile(other, "kept");

  const RunResult run = RunProgram(m_Home.Path(), {});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(std::filesystem::exists(room));
  EXPECT_FALSE(std::filesystem::exists(settings));
  EXPECT_TRUE(std::filesystem::exists(other));
  const std::string log = TestSupport::ReadFile(AppData() + "GameLog.log");
  EXPECT_NE(log.find("[WARNING] Removed the temporary file of a save that was cut short: "),
            std::string::npos)
    << log;
  EXPECT_NE(log.find("Rooms/Cave.txt" + suffix), std::string::npos) << log;
  EXPECT_NE(log.find("Settings.txt" + suffix), std::string::npos) << log;
}
