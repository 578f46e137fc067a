#include "platform/StopSignal.h"

#include "core/WriteAll.h"
#include "platform/Crash.h"
#include "platform/ProcessDeadline.h"
#include "platform/SignalSafeWriter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <unistd.h>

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
// How many stop signals came, whatever each did.
std::atomic<unsigned> g_Signals{0};
std::atomic<Interrupter> g_Interrupter{nullptr};
struct sigaction g_Previous[kSignalCount];
struct sigaction g_PreviousBrokenPipe;
bool g_Installed = false;
// True from Install() until StartEnds(): a waiting stop signal has a time
// limit only meanwhile.
std::atomic<bool> g_InStart{false};
std::atomic<unsigned> g_SecondsWithoutProgress{kSecondsWithoutProgress};
// The deadline of a stop signal that waits during the start; made by
// Install().
std::atomic<ProcessDeadline*> g_Deadline{nullptr};

// The latest stop that signals asked for: when its first signal came, in
// milliseconds of the monotonic clock, whether it still waits for the frame
// loop, the signal of the first key a person pressed in the terminal for it
// (SIGINT for Ctrl+C, SIGQUIT for Ctrl+\; 0 for none), whether the game is
// in its shutdown, its first signal (0 before any came), and whether that
// first signal was a key press that the game's window asks about instead
// of stopping (see AskingPress).
struct SignalStop
{
  std::int64_t since = 0;
  bool waits = false;
  int pressed = 0;
  bool ending = false;
  int signal = 0;
  bool asks = false;

  // A stop is under way: the game stops, or its shutdown already runs.
  bool UnderWay() const { return signal != 0 || ending; }
};

// A signal to the process goes to any of its threads, so two handlers may
// run at once: the stop is kept in one word that each changes whole.
constexpr unsigned kSignalBits = 8;
constexpr std::uint64_t kSignalMask = (std::uint64_t{1} << kSignalBits) - 1;
constexpr std::uint64_t kWaitsBit = std::uint64_t{1} << kSignalBits;
constexpr std::uint64_t kPressedBit = kWaitsBit << 1;
constexpr std::uint64_t kEndingBit = kWaitsBit << 2;
// Set with kPressedBit when the first key pressed was Ctrl+\.
constexpr std::uint64_t kQuitPressedBit = kWaitsBit << 3;
constexpr std::uint64_t kAsksBit = kWaitsBit << 4;
constexpr unsigned kSinceShift = kSignalBits + 5;

std::uint64_t Pack(const SignalStop& stop)
{
  return static_cast<std::uint64_t>(stop.since) << kSinceShift | (stop.waits ? kWaitsBit : 0) |
         (stop.pressed != 0 ? kPressedBit : 0) | (stop.pressed == SIGQUIT ? kQuitPressedBit : 0) |
         (stop.ending ? kEndingBit : 0) | (stop.asks ? kAsksBit : 0) |
         (static_cast<std::uint64_t>(stop.signal) & kSignalMask);
}

SignalStop Unpack(std::uint64_t word)
{
  SignalStop stop;
  stop.since = static_cast<std::int64_t>(word >> kSinceShift);
  stop.waits = (word & kWaitsBit) != 0;
  stop.pressed = (word & kPressedBit) == 0 ? 0 : (word & kQuitPressedBit) != 0 ? SIGQUIT : SIGINT;
  stop.ending = (word & kEndingBit) != 0;
  stop.signal = static_cast<int>(word & kSignalMask);
  stop.asks = (word & kAsksBit) != 0;
  return stop;
}

std::atomic<std::uint64_t> g_SignalStop{0};
// Whether the game's window can ask before the game ends (SetPressMayAsk).
std::atomic<bool> g_PressMayAsk{false};
// A key press that the window is to ask about waits for the frame loop
// (TakeAskingPress).
std::atomic<bool> g_AskingPress{false};

static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the handler needs a lock-free time");
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the handler needs a lock-free stop");
static_assert(std::atomic<unsigned>::is_always_lock_free, "the handler needs a lock-free limit");
static_assert(std::atomic<Interrupter>::is_always_lock_free,
              "the handler needs a lock-free pointer");
static_assert(std::atomic<ProcessDeadline*>::is_always_lock_free,
              "the handler needs a lock-free deadline");

ProcessDeadline& StopDeadline()
{
  static ProcessDeadline deadline;
  return deadline;
}

constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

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

// The terminal sends SIGINT for Ctrl+C and SIGQUIT for Ctrl+\ to the
// process group in its foreground, as a signal of the kernel (SI_KERNEL);
// kill, sigqueue and tgkill mark theirs as sent by a process.  Nothing but
// a person's key press makes the kernel send these two.  (A terminal that
// closes sends SIGHUP as the kernel too: a program's signal, not a press.)
bool IsKeyPress(int signal, const siginfo_t* info)
{
  return info && info->si_code == SI_KERNEL && (signal == SIGINT || signal == SIGQUIT);
}

const char* KeyName(int signal)
{
  return signal == SIGQUIT ? "Ctrl+\\" : "Ctrl+C";
}

// "[FATAL] Ctrl+C was pressed a second time before the game had stopped;
// ...", or, when the two keys differ, "[FATAL] Ctrl+\ was pressed after
// Ctrl+C before the game had stopped; ...".
[[noreturn]] void EndBySecondPress(int signal, int firstPress)
{
  char line[kLineCapacity];
  std::size_t length = AppendBounded(line, sizeof line, 0, "[FATAL] ");
  length = AppendBounded(line, sizeof line, length, KeyName(signal));
  if (signal == firstPress)
    length = AppendBounded(line, sizeof line, length, " was pressed a second time");
  else
  {
    length = AppendBounded(line, sizeof line, length, " was pressed after ");
    length = AppendBounded(line, sizeof line, length, KeyName(firstPress));
  }
  AppendBounded(line, sizeof line, length,
                " before the game had stopped; it ends at once, without saving.\n");
  EndProcessAtOnce(line);
}

// The first press of a stop says what a second one does, on standard error
// and in the log: "[INFO] Ctrl+C: the game is stopping. ...", and, when
// the game's window asks first, that it does.
void AnnounceFirstPress(int signal, bool asks)
{
  char line[kLineCapacity];
  std::size_t length = AppendBounded(line, sizeof line, 0, "[INFO] ");
  length = AppendBounded(line, sizeof line, length, KeyName(signal));
  length = AppendBounded(line, sizeof line, length,
                         asks ? ": the game is stopping; if it holds unsaved edits, it first "
                                "asks in its window whether to save them. Press "
                              : ": the game is stopping. Press ");
  length = AppendBounded(line, sizeof line, length, KeyName(signal));
  length = AppendBounded(line, sizeof line, length, " again to end it at once, without saving.\n");
  Util::WriteAll(STDERR_FILENO, line, length);
  Crash::WriteLogLine(line);
}

// A signal's stop has its time limit while it waits during the start.
bool StopWaitsInStart()
{
  return g_InStart.load() && Unpack(g_SignalStop.load()).waits;
}

void ArmDeadlineAgain()
{
  if (ProcessDeadline* deadline = g_Deadline.load())
    deadline->Arm(g_SecondsWithoutProgress.load());
}

// Arms the deadline of the signal when it comes during the start: "[FATAL]
// The game did not take the stop signal (SIGTERM): its start went no
// further for 60 s; ..." when it passes.
void ArmDeadline(int signal)
{
  ProcessDeadline* deadline = g_Deadline.load();
  if (!deadline || !g_InStart.load())
    return;
  char line[kLineCapacity];
  std::size_t length =
    AppendBounded(line, sizeof line, 0, "[FATAL] The game did not take the stop signal (");
  length = AppendBounded(line, sizeof line, length, SignalName(signal));
  length = AppendBounded(line, sizeof line, length, "): its start went no further for ");
  length = AppendDecimal(line, sizeof line, length, g_SecondsWithoutProgress.load());
  AppendBounded(line, sizeof line, length, " s; it ends at once, without its shutdown.\n");
  deadline->SetLine(line);
  ArmDeadlineAgain();
}

// A stop is one word of state (SignalStop), which each signal changes
// whole:
// - The first signal marks a stop that waits for the frame loop (Request).
// - Signals within kSecondsTogether of it are the same stop; a later one
//   while the stop still waits ends the process at once (a person insists
//   with kill).
// - Once the frame loop has taken the stop, and in the shutdown however it
//   began, a program's signal changes nothing: the game is ending already,
//   and neither the shutdown nor its scripts are cut short for it.
// - A person's key press (IsKeyPress) is never together with anything: the
//   first of a stop says that a second one ends the game, and the second,
//   however soon and wherever the game is held (its start, a frame, the
//   shutdown), ends the process at once.
// - A first key press while the game's window can ask (SetPressMayAsk)
//   stops nothing yet: the frame loop takes it as a quit that asks about
//   what is unsaved (TakeAskingPress).  A program's signal that comes
//   meanwhile is the first of a stop as above.
void OnStopSignal(int signal, siginfo_t* info, void*)
{
  // The interrupted code may be about to read errno.
  const int savedErrno = errno;
  g_Signals.fetch_add(1);
  const bool press = IsKeyPress(signal, info);
  const std::int64_t now = Now() / kNanosecondsPerMillisecond;
  std::uint64_t word = g_SignalStop.load();
  SignalStop latest;
  SignalStop next;
  for (;;)
  {
    latest = Unpack(word);
    if (press && latest.pressed != 0)
      EndBySecondPress(signal, latest.pressed);
    const bool together =
      latest.signal != 0 && now - latest.since < std::int64_t{kSecondsTogether} * 1000;
    // A later signal while the stop still waits: a person insists.
    if (latest.waits && !together)
      EndBySecondSignal(signal, latest.signal);
    next = latest;
    if (!latest.UnderWay())
    {
      const bool asks = press && g_PressMayAsk.load() && !g_InStart.load();
      next = SignalStop{now, !asks, press ? signal : 0, false, signal, asks};
    }
    else if (latest.asks && !press)
      // The window asks about a press, and a program stops the game.
      next = SignalStop{now, true, latest.pressed, false, signal, false};
    else if (press)
      next.pressed = signal;
    else
    {
      // Together with the stop, or the game is ending already.
      errno = savedErrno;
      return;
    }
    if (g_SignalStop.compare_exchange_weak(word, Pack(next)))
      break;
  }
  if (next.asks)
    g_AskingPress.store(true);
  else if (next.waits && !latest.waits)
  {
    ArmDeadline(signal);
    Request();
  }
  if (press)
    AnnounceFirstPress(signal, next.asks);
  errno = savedErrno;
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
  // No stop is under way yet (a shutdown that a test ran before ended its
  // own).
  g_SignalStop.store(0);
  g_PressMayAsk.store(false);
  g_AskingPress.store(false);
  StopDeadline().SetCondition(&StopWaitsInStart);
  g_Deadline.store(&StopDeadline());
  struct sigaction action
  {
  };
  action.sa_sigaction = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and waits that the signal breaks off go on by themselves; the
  // signal's sender tells a key press from a program's signal.
  action.sa_flags = SA_RESTART | SA_SIGINFO;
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
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, &g_PreviousBrokenPipe);
  g_InStart.store(true);
  g_Installed = true;
  return true;
}

void Uninstall()
{
  if (!g_Installed)
    return;
  g_InStart.store(false);
  g_SignalStop.store(0);
  g_PressMayAsk.store(false);
  g_AskingPress.store(false);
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
  // The stop is taken and the game ends: a program's later signals change
  // nothing, a person's second press still ends it at once.
  std::uint64_t word = g_SignalStop.load();
  while (word & kWaitsBit)
    if (g_SignalStop.compare_exchange_weak(word, word & ~kWaitsBit))
    {
      if (ProcessDeadline* deadline = g_Deadline.load())
        deadline->Disarm();
      break;
    }
  g_Pending.store(false);
}

void StartGoesOn()
{
  if (StopWaitsInStart())
    ArmDeadlineAgain();
}

void ShutdownBegins()
{
  // A stop that still waits is taken: the game ends anyway.
  g_PressMayAsk.store(false);
  g_AskingPress.store(false);
  std::uint64_t word = g_SignalStop.load();
  while (!g_SignalStop.compare_exchange_weak(word, (word & ~(kWaitsBit | kAsksBit)) | kEndingBit))
  {
  }
  g_InStart.store(false);
  if (ProcessDeadline* deadline = g_Deadline.load())
    deadline->Disarm();
  g_Pending.store(false);
}

void StartEnds()
{
  g_InStart.store(false);
  if (ProcessDeadline* deadline = g_Deadline.load())
    deadline->Disarm();
}

void SetPressMayAsk(bool mayAsk)
{
  g_PressMayAsk.store(mayAsk);
}

bool TakeAskingPress()
{
  // Read first: the frame loop asks every frame, and a plain read is all
  // that a frame without a press costs.
  return g_AskingPress.load(std::memory_order_relaxed) && g_AskingPress.exchange(false);
}

void GoOnAfterPress()
{
  // Only while the stop is the press the window asks about: a program's
  // signal since, or the shutdown, keeps it.
  std::uint64_t word = g_SignalStop.load();
  while (Unpack(word).asks)
    if (g_SignalStop.compare_exchange_weak(word, 0))
    {
      g_AskingPress.store(false);
      break;
    }
}

void SetSecondsWithoutProgress(unsigned seconds)
{
  g_SecondsWithoutProgress.store(seconds);
}

unsigned StopCount()
{
  return g_Stops.load();
}

unsigned SignalsReceived()
{
  return g_Signals.load();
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
