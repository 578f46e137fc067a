/*
 * Times one named stretch at a time and keeps a smoothed duration for each name. Start stores the
 * name and the counter; Stop turns the difference into seconds and folds it into that name's timer
 * and the running total, which the getters and the log dump read. As there is room for one open
 * stretch, a second Start before Stop replaces the first.
 */
#include "engine/PerformanceData.h"

#include "core/Clock.h"
#include "core/GameLog.h"
#include "reflection/Registrar.h"

#include <memory>
#include <sstream>

namespace
{
std::unique_ptr<PerformanceData>& Instance()
{
  static std::unique_ptr<PerformanceData> instance;
  return instance;
}

// The two weights add up to 1, so a steady duration is approached and not overshot: at 10 ms a
// frame the timer reads 1, then 1.9, then 2.71 ms.
constexpr float kKeep = 0.9f;
constexpr float kTake = 0.1f;
}

template <>
void Meta::Register<PerformanceData>(Meta::Data& record)
{
  // Only Get() makes the instance: scripts can neither build nor copy one.
  Meta::Registrar<PerformanceData> r(
    record, "PerformanceData", Meta::DerivedClassInfoNoConstructors<PerformanceData>::Instance());
  r.ValueHandler();
  r.Comment("Writes every timer's share of the measured time to the log.");
  r.AddStaticMethod("PerformanceDataDump", &PerformanceData::Dump).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

const Meta::Data* PerformanceData::GetType() const
{
  return &Meta::TypeOf<PerformanceData>();
}

PerformanceData& PerformanceData::Get()
{
  std::unique_ptr<PerformanceData>& instance = Instance();
  if (!instance)
    instance.reset(new PerformanceData());
  return *instance;
}

void PerformanceData::Destroy()
{
  // References from an earlier Get dangle after this; a later Get starts with no timers.
  Instance().reset();
}

PerformanceData::PerformanceData()
  : m_Frequency(static_cast<float>(Platform::Clock::PerformanceFrequency()))
{
}

void PerformanceData::Start(const std::string& name)
{
  m_CurrentName = name;
  m_Start = Platform::Clock::PerformanceCounter();
}

void PerformanceData::Stop()
{
  StopAt(Platform::Clock::PerformanceCounter());
}

void PerformanceData::StartAt(const std::string& name, std::int64_t counter)
{
  m_CurrentName = name;
  m_Start = counter;
}

void PerformanceData::StopAt(std::int64_t counter)
{
  // The counters are subtracted as integers first: a float holds about 7 digits and would lose a
  // short stretch between two large counts. At a frequency of 1000, counts 5000 to 5020 give 0.02
  // s.
  const float elapsed = static_cast<float>(counter - m_Start) / m_Frequency;
  float& timer = m_Timers[m_CurrentName];
  timer = timer * kKeep + elapsed * kTake;
  m_Total += elapsed;
}

std::vector<std::string> PerformanceData::GetTimerNames() const
{
  // Same map order as GetTimerValues, so entry i of both lists is one timer, provided no new name
  // is stopped in between.
  std::vector<std::string> names;
  names.reserve(m_Timers.size());
  for (const auto& timer : m_Timers)
    names.push_back(timer.first);
  return names;
}

std::vector<float> PerformanceData::GetTimerValues() const
{
  std::vector<float> values;
  values.reserve(m_Timers.size());
  for (const auto& timer : m_Timers)
    values.push_back(timer.second);
  return values;
}

float PerformanceData::GetTimer(const std::string& name) const
{
  const auto found = m_Timers.find(name);
  return found == m_Timers.end() ? 0.0f : found->second;
}

std::vector<std::string> PerformanceData::UsageLines() const
{
  std::vector<std::string> lines;
  lines.reserve(m_Timers.size());
  for (const auto& timer : m_Timers)
  {
    // Before anything was measured the total is 0: report no usage rather
    // than a division by zero.
    const float usage = m_Total > 0.0f ? timer.second / m_Total * 100.0f : 0.0f;
    std::ostringstream line;
    line << timer.first << " (Usage: " << usage << ")";
    lines.push_back(line.str());
  }
  return lines;
}

void PerformanceData::Dump()
{
  for (const std::string& line : Get().UsageLines())
    GameLog::Get().Write("Performance", line, nullptr, nullptr, 0);
}
