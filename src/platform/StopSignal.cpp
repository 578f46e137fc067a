#include "platform/StopSignal.h"

#include <atomic>
#include <csignal>

namespace Platform::StopSignal
{
namespace
{
constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<bool> g_Pending{false};
std::atomic<Interrupter> g_Interrupter{nullptr};
struct sigaction g_Previous[kSignalCount];
bool g_Installed = false;

static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");
static_assert(std::atomic<Interrupter>::is_always_lock_free,
              "the handler needs a lock-free pointer");

void OnStopSignal(int)
{
  Request();
}
}

bool Install()
{
  if (g_Installed)
    return true;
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
  }
  g_Installed = true;
  return true;
}

void Uninstall()
{
  if (!g_Installed)
    return;
  for (int i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &g_Previous[i], nullptr);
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
  g_Pending.store(false);
}

void Request()
{
  g_Pending.store(true);
  if (const Interrupter interrupter = g_Interrupter.load())
    interrupter();
}
}
