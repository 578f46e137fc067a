#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Meta
{
class Data;
}

// Named timers over stretches of each frame, measured with the performance
// counter and smoothed from frame to frame (each new duration weighs 10%).
// The engine manager times every system's update under the system's type
// name, each space its systems; the editor's debug window shows the values
// and Dump() writes them to the log.  Main thread only.
class PerformanceData
{
public:
  // The single instance, created on first use; Destroy() ends it (shutdown).
  static PerformanceData& Get();
  static void Destroy();

  PerformanceData(const PerformanceData&) = delete;
  PerformanceData& operator=(const PerformanceData&) = delete;
  virtual ~PerformanceData() = default;

  // The type record "PerformanceData", which gives scripts the static
  // function "PerformanceDataDump".
  virtual const Meta::Data* GetType() const;

  // Begins the stretch called `name` now.
  void Start(const std::string& name);
  // Ends the current stretch: its duration in seconds is folded into the
  // name's timer (timer * 0.9 + duration * 0.1, a new timer starting at 0)
  // and added to the total.
  void Stop();

  // The same with the counter values given, for callers that already read
  // the counter (and for tests).
  void StartAt(const std::string& name, std::int64_t counter);
  void StopAt(std::int64_t counter);

  // Names in ascending order and their smoothed values in seconds.
  std::vector<std::string> GetTimerNames() const;
  std::vector<float> GetTimerValues() const;
  // The smoothed value of one timer; 0 when it does not exist.
  float GetTimer(const std::string& name) const;
  // The sum of every raw duration since start-up, seconds.
  float GetTotal() const { return m_Total; }
  const std::string& GetCurrentName() const { return m_CurrentName; }
  // Performance-counter counts per second.
  float GetFrequency() const { return m_Frequency; }

  // The text of each timer's log entry, in name order:
  // name " (Usage: " value / total * 100 ")".
  std::vector<std::string> UsageLines() const;
  // Writes UsageLines() to the log, one entry with the tag "Performance" each
  // (the script function "PerformanceDataDump").
  static void Dump();

private:
  PerformanceData();

  std::string m_CurrentName = "NONE";
  std::map<std::string, float> m_Timers;
  std::int64_t m_Start = 0;
  float m_Total = 0.0f;
  float m_Frequency;
};
