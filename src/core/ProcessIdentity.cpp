#include "core/ProcessIdentity.h"

#include "core/TextFile.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace Util
{
namespace
{
namespace fs = std::filesystem;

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

// The words after "<key>:" on its line of a /proc status file; none when
// there is no such line.
std::vector<std::string> StatusWords(const std::string& status, const std::string& key)
{
  std::istringstream lines(status);
  std::vector<std::string> words;
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, key.size() + 1, key + ":") == 0)
    {
      std::istringstream values(line.substr(key.size() + 1));
      for (std::string word; values >> word;)
        words.push_back(word);
      break;
    }
  return words;
}

// The number of the process-id namespace a /proc link names
// ("pid:[4026531836]"); empty when it cannot be read.
std::string SpaceOf(const std::string& link)
{
  std::error_code error;
  const std::string target = fs::read_symlink(link, error).string();
  const std::size_t open = target.find('[');
  const std::size_t close = target.find(']');
  if (error || open == std::string::npos || close == std::string::npos || close < open + 2)
    return std::string();
  return target.substr(open + 1, close - open - 1);
}

// What /proc shows of the process in a folder of it ("/proc/<id>/").
struct ProcEntry
{
  // Its id as this /proc numbers processes (its thread group's), and in
  // its own namespace (the last of "NSpid", where the system tells it).
  long id = 0;
  long own = 0;
  unsigned long long started = 0;
  // It ended and was not yet reaped (a zombie), or is dead.
  bool ended = false;
  std::string space;
};

bool ReadEntry(const std::string& folder, ProcEntry& entry)
{
  std::string status;
  if (!ReadFileBytes(folder + "status", status))
    return false;
  const std::vector<std::string> group = StatusWords(status, "Tgid");
  const std::vector<std::string> ids = StatusWords(status, "NSpid");
  if (group.empty())
    return false;
  entry.id = std::strtol(group.front().c_str(), nullptr, 10);
  entry.own = ids.empty() ? entry.id : std::strtol(ids.back().c_str(), nullptr, 10);
  // The state (the 3rd field of "stat") and the start time (the 22nd),
  // counted after the command's name in parentheses (which may hold blanks
  // and parentheses of its own).
  std::string stat;
  const std::size_t nameEnd =
    ReadFileBytes(folder + "stat", stat) ? stat.rfind(')') : std::string::npos;
  if (nameEnd == std::string::npos)
    return false;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string state;
  std::string field;
  fields >> state;
  for (int skipped = 0; skipped < 18 && fields >> field; ++skipped)
  {
  }
  if (!(fields >> entry.started))
    return false;
  entry.ended = state == "Z" || state == "X";
  entry.space = SpaceOf(folder + "ns/pid");
  return true;
}

// True when this process's /proc numbers processes as its own namespace
// does: not a /proc of the machine seen from a namespace of its own.
bool ProcIsOwn()
{
  std::error_code error;
  return fs::read_symlink("/proc/self", error).string() == std::to_string(::getpid());
}
}

ProcessIdentity ProcessIdentity::OfThisProcess()
{
  // Looked up once a process: a child made by fork() is a process of its
  // own, and looks itself up.  Through /proc/self, which is this process
  // whatever namespace its /proc numbers processes by: its id there is of
  // its own namespace only where that /proc's last id for it is getpid()'s.
  const auto lookUp = [] {
    const long id = static_cast<long>(::getpid());
    ProcEntry entry;
    if (ReadEntry("/proc/self/", entry) && entry.own == id && !entry.ended)
      return ProcessIdentity{id, entry.started, BootId(), entry.space};
    return ProcessIdentity{id, 0, std::string(), std::string()};
  };
  static const ProcessIdentity first = lookUp();
  return first.process == static_cast<long>(::getpid()) ? first : lookUp();
}

ProcessIdentity ProcessIdentity::Running(long process)
{
  ProcEntry entry;
  // A thread's id reaches its own folder as well; its thread group (the
  // process it belongs to) tells it apart.
  if (process <= 0 || !ReadEntry("/proc/" + std::to_string(process) + "/", entry) ||
      entry.id != process || entry.ended)
    return ProcessIdentity();
  return ProcessIdentity{entry.own, entry.started, BootId(), entry.space};
}

ProcessIdentity::Life ProcessIdentity::Look() const
{
  if (process <= 0 || started == 0)
    return Life::Unseen;
  if (boot != BootId())
    return Life::Ended;
  const auto life = [this](const ProcEntry& entry) {
    return entry.started == started && !entry.ended ? Life::Runs : Life::Ended;
  };
  // An id of no namespace (a note of an earlier version), or of this
  // process's where its /proc is its namespace's own: the id's folder.
  const ProcessIdentity self = OfThisProcess();
  if (space.empty() || (space == self.space && ProcIsOwn()))
  {
    ProcEntry entry;
    if (!ReadEntry("/proc/" + std::to_string(process) + "/", entry) || entry.id != process)
      return Life::Ended;
    return life(entry);
  }
  // Otherwise the processes of its namespace that this /proc shows, each
  // with its id in that namespace.  A namespace this /proc shows no process
  // of (another container's, or one whose processes all ended) cannot be
  // looked into from here.
  bool seen = space == self.space;
  std::error_code error;
  for (fs::directory_iterator entries("/proc", error), end; !error && entries != end;
       entries.increment(error))
  {
    const std::string name = entries->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::string folder = "/proc/" + name + "/";
    if (SpaceOf(folder + "ns/pid") != space)
      continue;
    seen = true;
    ProcEntry entry;
    if (ReadEntry(folder, entry) && entry.own == process)
      return life(entry);
  }
  return seen ? Life::Ended : Life::Unseen;
}

bool ProcessIdentity::IsRunning() const
{
  return Look() == Life::Runs;
}

std::string ProcessIdentity::Text() const
{
  return std::to_string(process) + " " + std::to_string(started) + " " +
         (boot.empty() ? std::string("-") : boot) + " " +
         (space.empty() ? std::string("-") : space);
}

bool ProcessIdentity::FromText(const std::string& text, ProcessIdentity& identity)
{
  std::istringstream words(text);
  ProcessIdentity read;
  if (!(words >> read.process >> read.started >> read.boot) || read.process <= 0)
    return false;
  words >> read.space;
  for (std::string* word : {&read.boot, &read.space})
    if (*word == "-")
      word->clear();
  identity = read;
  return true;
}
}
