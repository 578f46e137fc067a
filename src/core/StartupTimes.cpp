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
  m_Open.push_back(Open{EntryOf(name), Clock::now(), Clock::duration::zero()});
}

void StartupTimes::End()
{
  if (m_Open.empty())
    return;
  const Open open = m_Open.back();
  m_Open.pop_back();
  const Clock::duration whole = Clock::now() - open.Start;
  m_Entries[open.Entry].Seconds += std::chrono::duration<double>(whole - open.Nested).count();
  if (!m_Open.empty())
    m_Open.back().Nested += whole;
}

bool StartupTimes::Write(const std::string& path) const
{
  std::string text;
  char seconds[32];
  for (const Entry& entry : m_Entries)
  {
    std::snprintf(seconds, sizeof seconds, "%.6f", entry.Seconds);
    text += entry.Name + "\t" + seconds + "\n";
  }
  return Util::WriteFileAtomically(path, text);
}

void StartupTimes::WriteIfAsked() const
{
  const char* path = std::getenv("EMBERHOLLOW_STARTUP_TIMES");
  if (path && *path)
    Write(path);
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
