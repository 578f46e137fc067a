#include "support/Guard.h"

#include "support/TestFiles.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

namespace TestSupport
{
namespace
{
// The longest a whole run may take, which a game that hangs exceeds (its
// guard then shows where it was).  A run takes seconds to a minute in the
// Release build on an idle machine.  At a load of 150 to 180 on 8 cores
// (each thread gets a twentieth of a core) a run of the sample's editor
// took over 900 s, thirteen times as long as on the idle machine, and the
// sanitizer build's program runs several times slower still.
constexpr unsigned kGuardSeconds = 1800;
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned kBuildSlowness = 3;
#else
constexpr unsigned kBuildSlowness = 1;
#endif
// How long a test waits for one outcome within a run or a test program.
constexpr unsigned kOutcomeSeconds = 60;
// How long the program has for its dump after SIGABRT before SIGKILL.
constexpr unsigned kGraceSeconds = 30;
// `timeout`'s status when the time ran out, and when it also had to kill.
constexpr int kTimedOutStatus = 124;
constexpr int kKilledStatus = 128 + SIGKILL;
// How many of the program's last lines the report shows.
constexpr std::size_t kLastLines = 40;

// The last lines of the text.
std::string LastLines(const std::string& text, std::size_t count)
{
  std::size_t start = text.size();
  // A last line ended by "\n" counts once.
  if (start > 0 && text[start - 1] == '\n')
    --start;
  for (std::size_t lines = 0; lines < count && start > 0; ++lines)
  {
    const std::size_t newline = text.rfind('\n', start - 1);
    start = newline == std::string::npos ? 0 : newline;
  }
  return text.substr(start == 0 ? 0 : start + 1);
}

// The path of the dump that the crash handler named on standard error
// ("Fatal signal SIGABRT: crash dump written to <path>"); empty for none.
std::string DumpNamedIn(const std::string& output)
{
  const std::string named = "crash dump written to ";
  const std::size_t at = output.rfind(named);
  if (at == std::string::npos)
    return "";
  const std::size_t start = at + named.size();
  const std::size_t end = output.find('\n', start);
  return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The newest file in the folder; empty for none.
std::string NewestFile(const std::string& folder)
{
  std::error_code error;
  std::filesystem::path newest;
  std::filesystem::file_time_type newestTime;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
  {
    const auto time = entry.last_write_time(error);
    if (newest.empty() || time > newestTime)
    {
      newest = entry.path();
      newestTime = time;
    }
  }
  return newest.string();
}
}

unsigned GuardSeconds()
{
  return kGuardSeconds * kBuildSlowness;
}

std::chrono::milliseconds OutcomeDeadline()
{
  return std::chrono::seconds(kOutcomeSeconds * kBuildSlowness);
}

std::string GuardCommand()
{
  return "timeout -s ABRT -k " + std::to_string(kGraceSeconds) + " " +
         std::to_string(GuardSeconds());
}

bool EndedByGuard(int status)
{
  return status == kTimedOutStatus || status == kKilledStatus;
}

void EndHeldProgram(pid_t program, const std::function<bool()>& ended)
{
  ::kill(program, SIGABRT);
  const auto killAt = std::chrono::steady_clock::now() + std::chrono::seconds(kGraceSeconds);
  bool killed = false;
  while (!ended())
  {
    if (!killed && std::chrono::steady_clock::now() > killAt)
    {
      ::kill(program, SIGKILL);
      killed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string GuardReport(const std::string& output, const std::string& dumpFolder)
{
  std::ostringstream report;
  report << "The guard ended the program after " << GuardSeconds() << " s. Its last lines:\n"
         << LastLines(output, kLastLines);
  std::string dump = DumpNamedIn(output);
  if (dump.empty() && !dumpFolder.empty())
    dump = NewestFile(dumpFolder);
  if (dump.empty())
  {
    report << "\nIt named no crash dump: it did not answer the guard's SIGABRT.";
    return report.str();
  }
  std::string text = ReadFile(dump);
  text = text.substr(0, text.find("\nMemory map (/proc/self/maps):"));
  report << "\nIts threads, from its crash dump " << dump << ":\n" << text;
  return report.str();
}
}
