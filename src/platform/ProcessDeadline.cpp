/*
 * Ends the process when an armed time limit passes, using a POSIX timer per deadline and one
 * shared SIGALRM handler. The signal carries the deadline's address, which the handler looks up in
 * a fixed table of lock-free slots before it reads the object. It then checks the armed flag and
 * the optional condition, and ends the process with the stored line.
 */
#include "platform/ProcessDeadline.h"

#include "core/WriteAll.h"
#include "platform/Crash.h"
#include "platform/SignalSafeWriter.h"

#include <csignal>
#include <mutex>
#include <unistd.h>

namespace Platform
{
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");
static_assert(std::atomic<ProcessDeadline::Condition>::is_always_lock_free,
              "the handler needs a lock-free condition");

namespace
{
// The deadlines that exist: a timer's signal still on its way when its
// deadline is gone names no deadline of these.
constexpr std::size_t kMostDeadlines = 16;
std::atomic<ProcessDeadline*> g_Deadlines[kMostDeadlines];

static_assert(std::atomic<ProcessDeadline*>::is_always_lock_free,
              "the handler needs lock-free deadlines");

// Claims the first empty slot by compare and exchange, so two threads cannot take the same one.
// False when all 16 are in use.
bool Register(ProcessDeadline* deadline)
{
  for (std::atomic<ProcessDeadline*>& slot : g_Deadlines)
  {
    ProcessDeadline* empty = nullptr;
    if (slot.compare_exchange_strong(empty, deadline))
      return true;
  }
  return false;
}

void Unregister(ProcessDeadline* deadline)
{
  for (std::atomic<ProcessDeadline*>& slot : g_Deadlines)
  {
    ProcessDeadline* expected = deadline;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

// Compares addresses only, so a pointer to a destroyed deadline can be passed in.
bool Exists(const ProcessDeadline* deadline)
{
  for (const std::atomic<ProcessDeadline*>& slot : g_Deadlines)
    if (deadline && slot.load() == deadline)
      return true;
  return false;
}
}

// The SIGALRM handler of every deadline: the timer's signal carries the
// deadline it belongs to.
struct ProcessDeadlineHandler
{
  static void OnAlarm(int, siginfo_t* info, void*)
  {
    // A SIGALRM from kill or alarm has another code and carries no deadline.
    if (!info || info->si_code != SI_TIMER)
      return;
    auto* deadline = static_cast<ProcessDeadline*>(info->si_value.sival_ptr);
    // The lookup must come first: m_Armed may be read only from a deadline that is still
    // registered.
    if (!Exists(deadline) || !deadline->m_Armed.load())
      return;
    const ProcessDeadline::Condition holds = deadline->m_Holds.load();
    if (!holds || holds())
      EndProcessAtOnce(deadline->m_Line);
  }

  // Installed once, before the first timer is made.
  static void Install()
  {
    static std::once_flag installed;
    std::call_once(installed, [] {
      struct sigaction action
      {
      };
      action.sa_sigaction = &OnAlarm;
      action.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&action.sa_mask);
      sigaction(SIGALRM, &action, nullptr);
    });
  }
};

void EndProcessAtOnce(const char* line)
{
  std::size_t length = 0;
  while (line[length] != '\0')
    ++length;
  Util::WriteAll(STDERR_FILENO, line, length);
  Crash::FinishWithoutDump(line);
  // Unlike exit, _exit runs no atexit handlers or static destructors.
  _exit(kEndedAtOnceStatus);
}

ProcessDeadline::ProcessDeadline()
{
  ProcessDeadlineHandler::Install();
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  event.sigev_value.sival_ptr = this;
  // Registered before its timer exists, so that the handler can find it. With the table full no
  // timer is made, and m_Usable stays false.
  if (!Register(this))
    return;
  m_Usable = timer_create(CLOCK_MONOTONIC, &event, &m_Timer) == 0;
  if (!m_Usable)
    Unregister(this);
}

ProcessDeadline::~ProcessDeadline()
{
  Disarm();
  if (!m_Usable)
    return;
  timer_delete(m_Timer);
  Unregister(this);
}

void ProcessDeadline::SetLine(const char* line)
{
  AppendBounded(m_Line, sizeof m_Line, 0, line);
}

void ProcessDeadline::Arm(unsigned seconds)
{
  if (!m_Usable)
    return;
  // Set before the timer starts: a signal that came first would find the flag false and be
  // ignored. The interval stays zero, so the timer fires once, and arming again replaces the time
  // left.
  m_Armed.store(true);
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(seconds);
  // A deadline of 0 s passes at once (a zero time would disarm the timer).
  if (seconds == 0)
    when.it_value.tv_nsec = 1;
  timer_settime(m_Timer, 0, &when, nullptr);
}

void ProcessDeadline::Disarm()
{
  // Cleared before the timer stops, so a signal already on its way finds the deadline disarmed.
  m_Armed.store(false);
  if (!m_Usable)
    return;
  const itimerspec never{};
  timer_settime(m_Timer, 0, &never, nullptr);
}
}
