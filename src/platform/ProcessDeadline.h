#pragma once
#include <atomic>
#include <cstddef>
#include <ctime>

namespace Platform
{
// The status of a process that a deadline (or a stop it cannot take) ended
// at once.
constexpr int kEndedAtOnceStatus = 1;

// Ends the process at once, also from inside a signal handler: the line (one
// log entry, "[FATAL] ...\n") goes to standard error and, as its last entry,
// to the log; the crash handler's final write keeps what it keeps (see
// Crash::FinishWithoutDump); and the process exits with kEndedAtOnceStatus
// without its shutdown.  Everything the log wrote before is in its file
// already: each entry is written through at once.
[[noreturn]] void EndProcessAtOnce(const char* line);

// A time limit for a wait that may never end inside a library (a driver
// waiting for threads that never started, a frame the game never
// finishes): when it passes while armed, the process ends at once with the
// deadline's line (EndProcessAtOnce).  It is timed by a timer of the system
// that sends SIGALRM, so it needs no thread: it also works where the system
// refuses every new one.  SetLine, Arm and Disarm are async-signal-safe.
class ProcessDeadline
{
public:
  static constexpr std::size_t kLineCapacity = 512;
  // Says, inside the timer's signal handler, whether what the deadline
  // times still goes on; must be async-signal-safe.
  using Condition = bool (*)();

  // Makes the timer (not armed).  Make and destroy it outside signal
  // handlers.
  ProcessDeadline();
  ~ProcessDeadline();
  ProcessDeadline(const ProcessDeadline&) = delete;
  ProcessDeadline& operator=(const ProcessDeadline&) = delete;

  // False when the system gave no timer: the deadline then never passes.
  bool IsUsable() const { return m_Usable; }

  // The line the process ends with; cut to kLineCapacity - 1 bytes.
  void SetLine(const char* line);
  // Arms (or arms again) the deadline to pass `seconds` from now.
  void Arm(unsigned seconds);
  void Disarm();
  bool IsArmed() const { return m_Armed.load(); }
  // A deadline with a condition passes only while the condition holds: one
  // armed by a thread just as another ended what it timed ends nothing.
  void SetCondition(Condition holds) { m_Holds.store(holds); }

private:
  friend struct ProcessDeadlineHandler;

  timer_t m_Timer{};
  bool m_Usable = false;
  std::atomic<bool> m_Armed{false};
  std::atomic<Condition> m_Holds{nullptr};
  char m_Line[kLineCapacity] = {};
};
}
