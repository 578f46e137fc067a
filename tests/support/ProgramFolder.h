#pragma once
// Whole-program runs for the tests: the emberhollow executable started
// headless on a data folder, in a folder of the test's own, with what it
// printed and its exit status kept for the checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport
{
// What one run printed (standard output and error together) and its exit
// status (128 and the signal's number when a signal ended it; -1 when the
// program could not be started).
struct ProgramRun
{
  std::string output;
  int status = -1;
};

// How a run starts the program.
struct ProgramOptions
{
  // The data folder given with --datadir; empty for the run folder's Data().
  std::string dataFolder;
  // The answer to ERROR and FATAL reports (EMBERHOLLOW_REPORT_ANSWER).
  std::string reportAnswer = "ignore";
  // Further words before the program: settings of the environment
  // ("NAME='value'") or a command that starts it, such as its guard
  // (GuardCommand()).
  std::string environment;
  // Further command-line options, after --datadir.
  std::string arguments;
  // Presented frames the capture switch writes as Frame(n).
  std::vector<int> capturedFrames;
  // Standard output and error go into a pipe whose reader leaves at once
  // (as "| head" does): nothing the program prints is kept.
  bool outputClosed = false;
  // The test ends the program itself with SIGKILL (a kill in the middle of
  // a save): a run that ends so is no run its guard ended.
  bool killedByTest = false;

  // Options that capture the given frames, the others as they are by
  // default.
  static ProgramOptions Capturing(std::vector<int> frames);
};

// Data files that tests replace by a script of their own: the game state
// "Level" and the debug script, which runs every frame.
inline constexpr char kLevelState[] = "LuaScripts/GameStates/Level.lua";
inline constexpr char kDebugScript[] = "LuaScripts/DebugScript.lua";

// A folder "eh-<name>-<process id>" in the temporary folder for runs of the
// program: the program runs in Work(), with the folder as HOME and
// "share" as the application-data home, so that its settings and log are
// the run's own.  Its fixture scripts find in EH_SIGNAL_GAME the script that
// sends the game signals as other programs do (tests/support/SignalGame.sh).  Made empty on construction and removed on destruction.
class ProgramFolder
{
public:
  explicit ProgramFolder(const std::string& name);
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;
  ~ProgramFolder();

  const std::filesystem::path& Root() const { return m_Root; }
  std::filesystem::path Work() const { return m_Root / "work"; }
  std::filesystem::path Data() const { return m_Root / "Data"; }
  // The game's application-data folder: its settings and its log.
  std::filesystem::path AppData() const { return m_Root / "share" / "Halvick" / "VornGame"; }
  // The picture of a frame named in ProgramOptions::capturedFrames.
  std::filesystem::path Frame(int frame) const;

  // Data() becomes a copy of the sample data folder of the source tree.
  void CopySampleData() const;
  // The same, with the file `replacement` (a fixture) in the place of
  // `dataFile`, a path relative to Data().
  void CopySampleDataWith(const std::string& dataFile,
                          const std::filesystem::path& replacement) const;
  // Stored settings for a window, not full screen, whose back buffer has the
  // window's size.
  void WriteWindowedSettings() const;
  // The folder stays when the running test has failed, for a look at what
  // the program wrote.
  void KeepAfterFailure() { m_KeepAfterFailure = true; }

  // Runs the program and waits for its end.  A run whose guard
  // (GuardCommand(), in `options.environment`) ended it fails the test with
  // the program's last lines and every thread's stack (GuardReport).
  ProgramRun Run(const ProgramOptions& options = ProgramOptions()) const;
  // The shell command that runs the program as Run does, but by exec, so
  // that the program takes the shell's place (TerminalRun); its output
  // goes where the shell's goes.  `environment` must not start the program
  // through another command that makes a process group of its own.
  std::string TerminalCommand(const ProgramOptions& options = ProgramOptions()) const;

private:
  // The settings of the environment, the further words of
  // `options.environment`, the program and its options.
  std::string Invocation(const ProgramOptions& options) const;

  std::filesystem::path m_Root;
  bool m_KeepAfterFailure = false;
};

// Success when the run ended with status 0 and its output holds none of the
// report tags (such as "[ERROR]"); otherwise a failure that says what was
// wrong and shows the output.
::testing::AssertionResult EndedWithoutReports(const ProgramRun& run,
                                               std::initializer_list<const char*> tags = {
                                                 "[ERROR]", "[FATAL]"});

// The first line of the output that starts with `start`; empty when none.
std::string CheckLine(const std::string& output, const std::string& start);
// The lines of the output that start with "check ", each ended by "\n".
std::string CheckLines(const std::string& output);
// The last line of the text that is not empty (a log's last entry line).
std::string LastLine(const std::string& text);

// The variables a test sets for a game it starts by itself (StartProgram
// in support/Fork.h): its home and data home in `home`, no display or
// sound device, ERROR reports ignored, and the times of its start written
// to `startupTimes` (EMBERHOLLOW_STARTUP_TIMES).
std::vector<std::pair<std::string, std::string>> GameEnvironment(
  const std::filesystem::path& home, const std::filesystem::path& startupTimes);
}
