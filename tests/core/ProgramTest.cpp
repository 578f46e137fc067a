// Runs the emberhollow program itself with a temporary home folder.
#include "CoreTestSupport.h"

#include "support/Guard.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sstream>
#include <sys/stat.h>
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
// its default data folder "../Data/" is `home`/Data, a data folder that
// holds nothing but an empty "LuaScripts/".  A run that waits for ever is
// ended by its guard (and fails its test).
RunResult RunProgram(const std::string& home, const std::vector<std::string>& arguments)
{
  std::filesystem::create_directories(home + "/work");
  std::filesystem::create_directories(home + "/Data/LuaScripts");
  std::string command = "cd " + ShellQuote(home + "/work") +
                        " && env -u XDG_DATA_HOME HOME=" + ShellQuote(home) +
                        " EMBERHOLLOW_REPORT_ANSWER=ignore " + TestSupport::GuardCommand() + " " +
                        ShellQuote(EMBERHOLLOW_BINARY);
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
  if (TestSupport::EndedByGuard(result.status))
    ADD_FAILURE() << TestSupport::GuardReport(result.output,
                                              home + "/.local/share/Halvick/VornGame/MiniDumps");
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
  std::filesystem::create_directories(m_Home / "My Data/LuaScripts");
  const RunResult run = RunProgram(m_Home.Path(), {"--DATADIR=../My Data/", "--removefileerrors",
                                                   "--GenDoc=out/", "--gen-autocomplete"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("Unknown command line arg"), std::string::npos) << run.output;
  const std::string log = TestSupport::ReadFile(AppData() + "GameLog.log");
  EXPECT_EQ(log.find("datadir"), std::string::npos) << log;
}

// Each option input that cannot be used as given gets its own report in the
// log (echoed to standard output), naming the option or the file and what
// is used instead; "<home>" stands for the run's home folder.  A data
// folder is taken whole, whatever its length or characters: one that does
// not exist is the one FATAL report naming it.
TEST_F(ProgramTest, EachUnusableOptionInputIsReportedByName)
{
  struct OptionCase
  {
    std::string argument;
    int status;
    std::string report;
  };
  const std::string fpsKept = "; the target frame rate stays 60 frames a second.";
  const std::string noFps =
    "[WARNING] The option --fps was given no frame rate: the value follows \"=\" (--fps=30)" +
    fpsKept;
  const std::string noFolder = "[WARNING] The option --datadir needs a folder name "
                               "(--datadir=folder); the data folder stays ../Data/";
  const auto missingFolder = [](const std::string& name) {
    return "[FATAL] The data folder <home>/work/" + name + "/ does not exist.";
  };
  const OptionCase cases[] = {
    {"--fps=0", 0, "[WARNING] The option --fps=0 is not a frame rate of 1 or more" + fpsKept},
    {"--fps", 0, noFps},
    {"--fps=", 0, noFps},
    {"--fps=-5", 0, "[WARNING] The option --fps=-5 is not a frame rate of 1 or more" + fpsKept},
    {"--fps=abc", 0, "[WARNING] The option --fps=abc is not a frame rate of 1 or more" + fpsKept},
    {"--fps=0.5", 0, "[WARNING] The option --fps=0.5 is not a frame rate of 1 or more" + fpsKept},
    {"--datadir", 0, noFolder},
    {"--datadir=", 0, noFolder},
    {"--datadir=y", 1, missingFolder("y")},
    {"--datadir=My\"Data", 1, missingFolder("My\"Data")},
    {"--datadir=\"Quoted\"", 1, missingFolder("\"Quoted\"")},
    {"--datadir=A \"B\" C", 1, missingFolder("A \"B\" C")},
    {"--playback=missing.replay", 1, "[ERROR] Playback file not found: <home>/work/missing.replay"},
    {"--playback=replays", 1, "[ERROR] Playback file is a folder: <home>/work/replays"},
    {"--record=replays", 0,
     "[ERROR] Record file could not be opened: <home>/work/replays (Is a directory); the game "
     "starts without recording."},
    {"--playback=pipe.replay", 0,
     "[ERROR] Playback file is not a regular file: <home>/work/pipe.replay (it is a named pipe); "
     "the game starts without playback."},
  };
  std::filesystem::create_directories(m_Home / "work/replays");
  ASSERT_EQ(::mkfifo((m_Home / "work/pipe.replay").c_str(), 0644), 0);
  for (const OptionCase& c : cases)
  {
    std::filesystem::remove(AppData() + "GameLog.log");
    const RunResult run = RunProgram(m_Home.Path(), {c.argument});
    EXPECT_EQ(run.status, c.status) << c.argument << "\n" << run.output;
    std::string report = c.report;
    const std::size_t home = report.find("<home>");
    if (home != std::string::npos)
      report.replace(home, 6, m_Home.Path());
    const std::string log = TestSupport::ReadFile(AppData() + "GameLog.log");
    EXPECT_NE(log.find(report), std::string::npos) << c.argument << "\n" << log;
    EXPECT_NE(run.output.find(report), std::string::npos)
      << c.argument << ": the log is echoed to standard output";
  }

  // One-character values are whole values: a folder name is a folder (the
  // game reads from it, one with an empty "LuaScripts/", which has nothing to
  // read) and "5" a frame rate.
  std::filesystem::create_directories(m_Home / "work/x/LuaScripts");
  const RunResult run = RunProgram(m_Home.Path(), {"--datadir=x", "--fps=5"});
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string log = TestSupport::ReadFile(AppData() + "GameLog.log");
  EXPECT_NE(log.find("The sound bank x/Banks/Music.bank is not loaded"), std::string::npos) << log;
  EXPECT_EQ(log.find("--datadir"), std::string::npos) << log;
  EXPECT_EQ(log.find("--fps"), std::string::npos) << log;
  EXPECT_EQ(log.find("does not exist"), std::string::npos) << log;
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

// A data folder that holds none of the game's folders (the folder above
// the data folder, an empty one) is one FATAL report naming it and what it
// lacks, and the start fails.
TEST_F(ProgramTest, ADataFolderWithoutGameDataIsOneFatalReportAndAFailedStart)
{
  std::filesystem::create_directories(m_Home / "Empty/Notes");
  const std::string lacks = " holds no game data: it has none of the folders Archetypes/, "
                            "LuaScripts/, Rooms/, Shaders/, 3DTextures/.\n";
  const struct
  {
    const char* folder;
    std::string report;
  } cases[] = {
    {"--datadir=..", "[FATAL] The data folder " + m_Home.Path() + "/work/../" + lacks +
                       "Its folder Data/ holds game data: start the game with --datadir=" +
                       m_Home.Path() + "/work/../Data/\n"},
    {"--datadir=../Empty", "[FATAL] The data folder " + m_Home.Path() + "/work/../Empty/" + lacks +
                             "Name the data folder with --datadir=folder.\n"},
  };
  for (const auto& c : cases)
  {
    const RunResult run = RunProgram(m_Home.Path(), {c.folder});
    EXPECT_EQ(run.status, 1) << c.folder;
    const std::string log = TestSupport::ReadFile(AppData() + "GameLog.log");
    EXPECT_NE(log.find(c.report), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[FATAL]"), log.rfind("[FATAL]")) << log;
  }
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

// Two instances of the game on one application-data folder, running at the
// same time (their scripts wait for each other): neither empties or writes
// into the other's log.  One keeps "GameLog.log", the other writes
// "GameLog-2.log" and says so; each log holds all twenty entries of its own
// game, whole, and none of the other's.
TEST(ProgramInstances, TwoInstancesOnOneFolderKeepBothLogsWhole)
{
  TestSupport::ProgramFolder folder("core-two-instances");
  folder.KeepAfterFailure();
  std::filesystem::create_directories(folder.Work());
  const auto run = [&folder](const char* instance) {
    TestSupport::ProgramOptions options;
    options.dataFolder = std::string(EMBERHOLLOW_TEST_DIR) + "/TwoInstancesData";
    options.environment =
      std::string("EH_INSTANCE=") + instance + " " + TestSupport::GuardCommand();
    options.arguments = "--fps=120";
    return folder.Run(options);
  };
  auto first = std::async(std::launch::async, run, "1");
  auto second = std::async(std::launch::async, run, "2");
  const TestSupport::ProgramRun runs[] = {first.get(), second.get()};
  for (const TestSupport::ProgramRun& one : runs)
    EXPECT_EQ(one.status, 0) << one.output;

  const std::string logs[] = {TestSupport::ReadFile(folder.AppData() / "GameLog.log"),
                              TestSupport::ReadFile(folder.AppData() / "GameLog-2.log")};
  // Which instance started first decides which log it got.
  const bool firstHasOne = logs[0].find("instance 1 entry") != std::string::npos;
  const char* owners[] = {firstHasOne ? "1" : "2", firstHasOne ? "2" : "1"};
  for (int i = 0; i < 2; ++i)
  {
    const std::string& log = logs[i];
    const std::string mine = std::string("instance ") + owners[i] + " entry ";
    const std::string theirs = std::string("instance ") + owners[1 - i] + " entry ";
    for (int entry = 1; entry <= 20; ++entry)
    {
      const std::string text = mine + std::to_string(entry) + "\n";
      EXPECT_NE(log.find(text), std::string::npos) << text << log;
    }
    EXPECT_EQ(log.find(theirs), std::string::npos) << log;
    // Every entry is a whole line that begins as the log writes one.
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
      if (line.find(" entry ") != std::string::npos)
      {
        EXPECT_EQ(line.rfind("Lua Error: ", 0), 0u) << line;
      }
    }
  }
  EXPECT_EQ(logs[0].find("[WARNING] Another instance"), std::string::npos) << logs[0];
  EXPECT_NE(logs[1].find("[WARNING] Another instance of the game is writing its log " +
                         (folder.AppData() / "GameLog.log").string() + "; this one writes " +
                         (folder.AppData() / "GameLog-2.log").string() + "."),
            std::string::npos)
    << logs[1];
}
