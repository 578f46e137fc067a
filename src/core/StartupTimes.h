#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace Core
{
// Where the time of start-up goes: named phases (window and GPU device,
// fonts, textures, models, shader stages, archetypes, rooms, Lua, ...) with
// the seconds spent in each.  A phase started inside another one counts only
// for itself: its time is taken out of the enclosing phase, so the phases add
// up to the time they cover together.  A phase that runs more than once adds
// up.  Main thread only.
//
// The program writes the table when the environment names a file in
// EMBERHOLLOW_STARTUP_TIMES (the start-up benchmark reads it); otherwise
// nothing is written, and timing a phase costs two clock reads.
class StartupTimes
{
public:
  using Clock = std::chrono::steady_clock;

  struct Entry
  {
    std::string Name;
    double Seconds = 0.0;
  };

  static StartupTimes& Get();

  // Phases in the order they first started.
  const std::vector<Entry>& Entries() const { return m_Entries; }
  double SecondsOf(const std::string& name) const;

  // One "<name>\t<seconds>" line per phase, through a temporary file.  False
  // when the file could not be written.
  bool Write(const std::string& path) const;
  // Writes to the file named by EMBERHOLLOW_STARTUP_TIMES, when it is set
  // (the program does so right after its first frame).  When
  // EMBERHOLLOW_LAUNCH_TIME gives the moment the program was launched, in
  // nanoseconds of the steady clock (which every process shares), a last
  // line kLaunchLine gives the seconds from then until now: the start-up
  // with what no phase covers (loading the program, the time before main).
  void WriteIfAsked() const;
  static constexpr const char* kLaunchLine = "launch to first frame";

private:
  friend class StartupPhase;
  struct Open
  {
    std::size_t Entry;
    Clock::time_point Start;
    Clock::duration Nested;
  };

  std::size_t EntryOf(const std::string& name);
  void Begin(const std::string& name);
  void End();

  std::vector<Entry> m_Entries;
  std::vector<Open> m_Open;
};

// Times the scope it lives in as one phase of start-up.
class StartupPhase
{
public:
  explicit StartupPhase(const std::string& name);
  ~StartupPhase();
  StartupPhase(const StartupPhase&) = delete;
  StartupPhase& operator=(const StartupPhase&) = delete;
};
}
