/*
 * Builds the shell command that starts the game in a folder of its own, runs it and keeps its
 * output and exit status. Invocation puts together environment, binary and options; Run adds the
 * change of folder, the redirection and the pipe, TerminalCommand the exec. The constructor makes
 * no data folder, so a caller fills Data() or names another folder before a run. The free
 * functions then pick lines out of the captured text or check it for report tags.
 */
#include "support/ProgramFolder.h"

#include "support/Guard.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace TestSupport
{
namespace fs = std::filesystem;

namespace
{
// The script with which fixture scripts have the game signalled.
const std::string kSignalGame =
  std::string(EMBERHOLLOW_SOURCE_DIR) + "/tests/support/SignalGame.sh";

// A word for the shell: the text in single quotes.
std::string Quote(const std::string& text)
{
  // The shell knows no escape inside single quotes, so a quote in the text closes the word, adds
  // an escaped quote and opens the word again: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Frames 3 and 10 with the folder /tmp/f give EMBERHOLLOW_CAPTURE=3,10:'/tmp/f'. The leading space
// is needed because Invocation joins the setting straight to the report answer.
std::string CaptureSetting(const std::vector<int>& frames, const fs::path& folder)
{
  if (frames.empty())
    return "";
  std::string list;
  for (const int frame : frames)
    list += (list.empty() ? "" : ",") + std::to_string(frame);
  return " EMBERHOLLOW_CAPTURE=" + list + ":" + Quote(folder.string());
}
}

ProgramOptions ProgramOptions::Capturing(std::vector<int> frames)
{
  ProgramOptions options;
  options.capturedFrames = std::move(frames);
  return options;
}

ProgramFolder::ProgramFolder(const std::string& name)
  : m_Root(fs::temp_directory_path() / ("eh-" + name + "-" + std::to_string(::getpid())))
{
  // Clears what an earlier process with the same id may have left.
  fs::remove_all(m_Root);
  fs::create_directories(Work());
}

ProgramFolder::~ProgramFolder()
{
  if (m_KeepAfterFailure && ::testing::Test::HasFailure())
    return;
  // With an error code, a folder that cannot be removed does not throw; an exception leaving the
  // destructor would end the test program.
  std::error_code ignored;
  fs::remove_all(m_Root, ignored);
}

fs::path ProgramFolder::Frame(int frame) const
{
  return m_Root / "frames" / ("frame-" + std::to_string(frame) + ".png");
}

void ProgramFolder::CopySampleData() const
{
  fs::copy(fs::path(EMBERHOLLOW_SOURCE_DIR) / "Data", Data(), fs::copy_options::recursive);
}

void ProgramFolder::CopySampleDataWith(const std::string& dataFile,
                                       const fs::path& replacement) const
{
  CopySampleData();
  fs::copy_file(replacement, Data() / dataFile, fs::copy_options::overwrite_existing);
}

void ProgramFolder::WriteWindowedSettings() const
{
  fs::create_directories(AppData());
  std::ofstream(AppData() / "Settings.txt")
    << "{\n  Fullscreen false\n  Resolution 0\n  UseWindowSize true\n}\n";
}

std::string ProgramFolder::Invocation(const ProgramOptions& options) const
{
  std::string data = options.dataFolder.empty() ? Data().string() : options.dataFolder;
  if (data.back() != '/')
    data += '/';
  // Paths are quoted, while `environment` and `arguments` go in as they are: they may hold several
  // words, which the shell has to split.
  return "HOME=" + Quote(m_Root.string()) + " XDG_DATA_HOME=" + Quote((m_Root / "share").string()) +
         " EH_SIGNAL_GAME=" + Quote(kSignalGame) +
         " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EMBERHOLLOW_REPORT_ANSWER=" +
         options.reportAnswer + CaptureSetting(options.capturedFrames, m_Root / "frames") + " " +
         options.environment + " " + Quote(EMBERHOLLOW_BINARY) + " --datadir=" + Quote(data) + " " +
         options.arguments;
}

std::string ProgramFolder::TerminalCommand(const ProgramOptions& options) const
{
  // env is needed after exec, which would take the first NAME=value word for the program's name.
  return "cd " + Quote(Work().string()) + " && exec env " + Invocation(options);
}

ProgramRun ProgramFolder::Run(const ProgramOptions& options) const
{
  std::string command = "cd " + Quote(Work().string()) + " && " + Invocation(options) + " 2>&1";
  // The pipe's reader ends at once; the status goes past it, on the output
  // read here, as the only line.
  if (options.outputClosed)
    command = "exec 3>&1; { " + command + "; echo \"status $?\" >&3; } | exit 0";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return run;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, read);
  const int status = ::pclose(pipe);
  // A signal's number is added to 128, as a shell does for its own child, so SIGKILL (9) gives 137
  // whether it ended the shell or the program under it.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Here pclose gave the status of the pipeline's "exit 0", so the program's own is read after the
  // 7 characters of "status "; without that line the status is -1.
  if (options.outputClosed)
    run.status = run.output.rfind("status ", 0) == 0 ? std::atoi(run.output.c_str() + 7) : -1;
  // A run that its guard ended fails the test, saying where the program was.
  const bool killedByTest = options.killedByTest && run.status == 128 + SIGKILL;
  // ADD_FAILURE marks the test as failed without leaving the function, so the caller still gets
  // the run.
  if (EndedByGuard(run.status) && !killedByTest)
    ADD_FAILURE() << GuardReport(run.output, (AppData() / "MiniDumps").string());
  return run;
}

::testing::AssertionResult EndedWithoutReports(const ProgramRun& run,
                                               std::initializer_list<const char*> tags)
{
  std::string wrong;
  if (run.status != 0)
    wrong += " status " + std::to_string(run.status);
  for (const char* tag : tags)
    if (run.output.find(tag) != std::string::npos)
      wrong += std::string(" ") + tag;
  if (wrong.empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the run ended with" << wrong << "; its output:\n"
                                       << run.output;
}

// rfind from position 0 compares just the line's beginning, so `start` further along a line does
// not count.
std::string CheckLine(const std::string& output, const std::string& start)
{
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(start, 0) == 0)
      return line;
  return "";
}

std::string LastLine(const std::string& text)
{
  std::istringstream in(text);
  std::string line;
  std::string last;
  while (std::getline(in, line))
    if (!line.empty())
      last = line;
  return last;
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

std::vector<std::pair<std::string, std::string>> GameEnvironment(
  const std::filesystem::path& home, const std::filesystem::path& startupTimes)
{
  return {{"HOME", home.string()},
          {"XDG_DATA_HOME", (home / "share").string()},
          {"SDL_VIDEODRIVER", "offscreen"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"EMBERHOLLOW_REPORT_ANSWER", "ignore"},
          {"EMBERHOLLOW_STARTUP_TIMES", startupTimes.string()}};
}
}
