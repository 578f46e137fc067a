/*
 * Keeps a stack of running phases and a list of totals by name. Begin pushes a phase; End pops the
 * innermost, books its time less that of the phases nested in it, and passes its whole time to the
 * phase around it. StartupPhase pairs the two calls by scope.
 */
#include "core/StartupTimes.h"

#include "core/SingleInstance.h"
#include "core/TextFile.h"

#include <cstdio>
#include <cstdlib>

namespace Core
{
namespace
{
Engine::SingleInstance<StartupTimes> g_Instance;
}

StartupTimes& StartupTimes::Get()
{
  return g_Instance.Get();
}

double StartupTimes::SecondsOf(const std::string& name) const
{
  for (const Entry& entry : m_Entries)
    if (entry.Name == name)
      return entry.Seconds;
  return 0.0;
}

std::size_t StartupTimes::EntryOf(const std::string& name)
{
  for (std::size_t i = 0; i < m_Entries.size(); ++i)
    if (m_Entries[i].Name == name)
      return i;
  m_Entries.push_back(Entry{name, 0.0});
  return m_Entries.size() - 1;
}

void StartupTimes::Begin(const std::string& name)
{
  // An index stays valid when m_Entries grows. Braces evaluate left to right, so the name lookup
  // ends before the clock is read.
  m_Open.push_back(Open{EntryOf(name), Clock::now(), Clock::duration::zero()});
}

void StartupTimes::End()
{
  if (m_Open.empty())
    return;
  const Open open = m_Open.back();
  m_Open.pop_back();
  const Clock::duration whole = Clock::now() - open.Start;
  // A 5 s phase around a 2 s one books 5 - 2 = 3, and the inner one 2.
  m_Entries[open.Entry].Seconds += std::chrono::duration<double>(whole - open.Nested).count();
  // The whole time goes up, nested phases included, as the outer phase's Nested hears of those
  // only through this one.
  if (!m_Open.empty())
    m_Open.back().Nested += whole;
}

namespace
{
std::string Line(const std::string& name, double seconds)
{
  char number[32];
  std::snprintf(number, sizeof number, "%.6f", seconds);
  return name + "\t" + number + "\n";
}

// A phase still running shows only its finished runs, or 0.000000 without any, since only End adds
// time.
std::string Table(const std::vector<StartupTimes::Entry>& entries)
{
  std::string text;
  for (const StartupTimes::Entry& entry : entries)
    text += Line(entry.Name, entry.Seconds);
  return text;
}

// Seconds since the launch moment named by EMBERHOLLOW_LAUNCH_TIME; false
// when it is unset or no number of nanoseconds.
bool SecondsSinceLaunch(double& seconds)
{
  const char* launch = std::getenv("EMBERHOLLOW_LAUNCH_TIME");
  if (!launch || !*launch)
    return false;
  char* end = nullptr;
  const long long nanoseconds = std::strtoll(launch, &end, 10);
  // Text after the digits, as in "12x", leaves `end` short of the terminator and is refused.
  if (*end != '\0' || nanoseconds <= 0)
    return false;
  const StartupTimes::Clock::time_point start{std::chrono::nanoseconds(nanoseconds)};
  seconds = std::chrono::duration<double>(StartupTimes::Clock::now() - start).count();
  return true;
}
}

bool StartupTimes::Write(const std::string& path) const
{
  return Util::WriteFileAtomically(path, Table(m_Entries));
}

void StartupTimes::WriteIfAsked() const
{
  const char* path = std::getenv("EMBERHOLLOW_STARTUP_TIMES");
  if (!path || !*path)
    return;
  std::string text = Table(m_Entries);
  double sinceLaunch = 0.0;
  if (SecondsSinceLaunch(sinceLaunch))
    text += Line(kLaunchLine, sinceLaunch);
  Util::WriteFileAtomically(path, text);
}

StartupPhase::StartupPhase(const std::string& name)
{
  StartupTimes::Get().Begin(name);
}

StartupPhase::~StartupPhase()
{
  StartupTimes::Get().End();
}
}
