#include "core/ProcessIdentity.h"

#include "core/TextFile.h"

#include <sstream>
#include <unistd.h>

namespace Util
{
namespace
{
// The id of this start of the machine; empty where the system has none.
const std::string& BootId()
{
  static const std::string id = [] {
    std::string text;
    ReadFileBytes("/proc/sys/kernel/random/boot_id", text);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
      text.pop_back();
    return text;
  }();
  return id;
}

// The value of the line "<key>:" of a /proc status file; empty when none.
std::string StatusValue(const std::string& status, const std::string& key)
{
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, key.size() + 1, key + ":") == 0)
    {
      std::istringstream value(line.substr(key.size() + 1));
      std::string word;
      value >> word;
      return word;
    }
  return std::string();
}
}

ProcessIdentity ProcessIdentity::OfThisProcess()
{
  // Looked up once a process: a child made by fork() is a process of its
  // own, and looks itself up.  Where the system tells nothing more (no
  // /proc), the id alone.
  const auto lookUp = [] {
    const long id = static_cast<long>(::getpid());
    const ProcessIdentity found = Running(id);
    return found.process == id ? found : ProcessIdentity{id, 0, std::string()};
  };
  static const ProcessIdentity first = lookUp();
  return first.process == static_cast<long>(::getpid()) ? first : lookUp();
}

ProcessIdentity ProcessIdentity::Running(long process)
{
  ProcessIdentity identity;
  if (process <= 0)
    return identity;
  const std::string folder = "/proc/" + std::to_string(process) + "/";
  // A thread's id reaches its own folder as well; its thread group (the
  // process it belongs to) tells it apart.
  std::string status;
  if (!ReadFileBytes(folder + "status", status) ||
      StatusValue(status, "Tgid") != std::to_string(process))
    return identity;
  // The 22nd field of "stat", counted after the command's name in
  // parentheses (which may hold blanks and parentheses of its own).
  std::string stat;
  const std::size_t nameEnd =
    ReadFileBytes(folder + "stat", stat) ? stat.rfind(')') : std::string::npos;
  if (nameEnd == std::string::npos)
    return identity;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  // Fields 3 to 21, then the start time.
  for (int skipped = 0; skipped < 19 && fields >> field; ++skipped)
  {
  }
  if (!(fields >> identity.started))
    return ProcessIdentity();
  identity.process = process;
  identity.boot = BootId();
  return identity;
}

bool ProcessIdentity::IsRunning() const
{
  const ProcessIdentity now = Running(process);
  return now.process != 0 && now.started == started && now.boot == boot;
}

std::string ProcessIdentity::Text() const
{
  return std::to_string(process) + " " + std::to_string(started) + " " +
         (boot.empty() ? std::string("-") : boot);
}

bool ProcessIdentity::FromText(const std::string& text, ProcessIdentity& identity)
{
  std::istringstream words(text);
  ProcessIdentity read;
  if (!(words >> read.process >> read.started >> read.boot) || read.process <= 0)
    return false;
  if (read.boot == "-")
    read.boot.clear();
  identity = read;
  return true;
}
}
