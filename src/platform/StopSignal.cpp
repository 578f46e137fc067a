#include "platform/StopSignal.h"

#include "platform/ProcessDeadline.h"
#include "platform/SignalSafeWriter.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>

namespace Platform::StopSignal
{
namespace
{
// SIGHUP comes when the terminal the game runs in closes, SIGQUIT from
// Ctrl+\ (whose default would end the game at once and dump core).
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<bool> g_Pending{false};
// When the pending stop was asked for, in nanoseconds of the monotonic clock.
std::atomic<std::int64_t> g_Since{0};
// How many stops have been asked for (a signal while one is pending is the
// same stop).
std::atomic<unsigned> g_Stops{0};
std::atomic<Interrupter> g_Interrupter{nullptr};
// The stop signal that waits for the frame loop to take it; 0 while none
// does.
std::atomic<int> g_WaitingSignal{0};
struct sigaction g_Previous[kSignalCount];
struct sigaction g_PreviousBrokenPipe;
bool g_Installed = false;
// The deadline of the waiting stop signal; made by Install().
std::atomic<ProcessDeadline*> g_Deadline{nullptr};

static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the handler needs a lock-free time");
static_assert(std::atomic<Interrupter>::is_always_lock_free,
              "the handler needs a lock-free pointer");
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free signal");
static_assert(std::atomic<ProcessDeadline*>::is_always_lock_free,
              "the handler needs a lock-free deadline");

ProcessDeadline& StopDeadline()
{
  static ProcessDeadline deadline;
  return deadline;
}

// clock_gettime is async-signal-safe.
std::int64_t Now()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

const char* SignalName(int signal)
{
  switch (signal)
  {
  case SIGTERM: return "SIGTERM";
  case SIGINT: return "SIGINT";
  case SIGHUP: return "SIGHUP";
  case SIGQUIT: return "SIGQUIT";
  default: return "a stop signal";
  }
}

constexpr std::size_t kLineCapacity = ProcessDeadline::kLineCapacity;

std::size_t AppendNumber(char* line, std::size_t capacity, std::size_t length, unsigned value)
{
  char digits[16];
  std::size_t count = sizeof digits - 1;
  digits[count] = '\0';
  do
  {
    digits[--count] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count > 0);
  return AppendBounded(line, capacity, length, digits + count);
}

// "[FATAL] A second stop signal (SIGINT) came before the game took the
// first (SIGTERM); ..."
[[noreturn]] void EndBySecondSignal(int second, int first)
{
  char line[kLineCapacity];
  std::size_t length = AppendBounded(line, sizeof line, 0, "[FATAL] A second stop signal (");
  length = AppendBounded(line, sizeof line, length, SignalName(second));
  length = AppendBounded(line, sizeof line, length, ") came before the game took the first (");
  length = AppendBounded(line, sizeof line, length, SignalName(first));
  AppendBounded(line, sizeof line, length, "); it ends at once, without its shutdown.\n");
  EndProcessAtOnce(line);
}

// Arms the deadline of the signal: "[FATAL] The game did not take the stop
// signal (SIGTERM) within 10 s; ..." when it passes.
void ArmDeadline(int signal)
{
  ProcessDeadline* deadline = g_Deadline.load();
  if (!deadline)
    return;
  char line[kLineCapacity];
  std::size_t length =
    AppendBounded(line, sizeof line, 0, "[FATAL] The game did not take the stop signal (");
  length = AppendBounded(line, sizeof line, length, SignalName(signal));
  length = AppendBounded(line, sizeof line, length, ") within ");
  length = AppendNumber(line, sizeof line, length, kSecondsToTake);
  AppendBounded(line, sizeof line, length, " s; it ends at once, without its shutdown.\n");
  deadline->SetLine(line);
  deadline->Arm(kSecondsToTake);
}

void OnStopSignal(int signal)
{
  // A second signal while the first still waits: the user insists, or the
  // game is held where no frame ends.
  if (const int first = g_WaitingSignal.exchange(signal))
    EndBySecondSignal(signal, first);
  ArmDeadline(signal);
  Request();
}

// A write into a pipe whose reader has gone (standard output into "| head",
// a log viewer that closed) fails with EPIPE instead of ending the game.
// Caught rather than ignored, so that programs the game starts get the
// default action back.
void OnBrokenPipe(int) {}
}

bool Install()
{
  if (g_Installed)
    return true;
  g_Deadline.store(&StopDeadline());
  struct sigaction action
  {
  };
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and waits that the signal breaks off go on by themselves.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i)
  {
    if (sigaction(kSignals[i], &action, &g_Previous[i]) != 0)
    {
      for (int j = 0; j < i; ++j)
        sigaction(kSignals[j], &g_Previous[j], nullptr);
      return false;
    }
    // A game started with "nohup" asked to outlive its terminal: SIGHUP
    // stays ignored.
    if (kSignals[i] == SIGHUP && !(g_Previous[i].sa_flags & SA_SIGINFO) &&
        g_Previous[i].sa_handler == SIG_IGN)
      sigaction(SIGHUP, &g_Previous[i], nullptr);
  }
  action.sa_handler = &OnBrokenPipe;
  sigaction(SIGPIPE, &action, &g_PreviousBrokenPipe);
  g_Installed = true;
  return true;
}

void Uninstall()
{
  if (!g_Installed)
    return;
  g_WaitingSignal.store(0);
  if (ProcessDeadline* deadline = g_Deadline.load())
    deadline->Disarm();
  for (int i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &g_Previous[i], nullptr);
  sigaction(SIGPIPE, &g_PreviousBrokenPipe, nullptr);
  g_Installed = false;
}

void SetInterrupter(Interrupter interrupter)
{
  g_Interrupter.store(interrupter);
}

bool Pending()
{
  return g_Pending.load();
}

void Acknowledge()
{
  if (g_WaitingSignal.exchange(0) != 0)
    if (ProcessDeadline* deadline = g_Deadline.load())
      deadline->Disarm();
  g_Pending.store(false);
}

void StartGoesOn()
{
  if (g_WaitingSignal.load() != 0)
    if (ProcessDeadline* deadline = g_Deadline.load())
      deadline->Arm(kSecondsToTake);
}

unsigned StopCount()
{
  return g_Stops.load();
}

double SecondsPending()
{
  if (!g_Pending.load())
    return 0.0;
  return static_cast<double>(Now() - g_Since.load()) * 1e-9;
}

void Request()
{
  // A second signal while one is pending does not restart the grace period.
  if (!g_Pending.load())
  {
    g_Since.store(Now());
    g_Stops.fetch_add(1);
  }
  g_Pending.store(true);
  if (const Interrupter interrupter = g_Interrupter.load())
    interrupter();
}
}
