#include "script/ScriptInterrupt.h"

#include "core/GameLog.h"
#include "platform/StopSignal.h"

#include <lua.hpp>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace ScriptInterrupt
{
const char* const kMessage = "The game is stopping: a stop signal ended this script.";

namespace
{
std::atomic<lua_State*> g_Main{nullptr};
std::atomic<lua_State*> g_Running{nullptr};
std::atomic<double> g_GraceSeconds{kDefaultGraceSeconds};
// The stop (its number) whose interruption has been logged.
unsigned g_ReportedStop = 0;

// Every thread made from the main state inherits its hook, so a slow check
// every few thousand instructions stays on all the time: it reaches the
// coroutines that the signal handler cannot name.
constexpr int kWatchCount = 4096;

void StopHook(lua_State* L, lua_Debug*);

void Watch(lua_State* L)
{
  lua_sethook(L, &StopHook, LUA_MASKCOUNT, kWatchCount);
}

// "file:line" of the innermost script function running in the thread.
std::string RunningScript(lua_State* L)
{
  lua_Debug frame;
  for (int level = 0; lua_getstack(L, level, &frame); ++level)
  {
    if (!lua_getinfo(L, "Sl", &frame) || std::strcmp(frame.what, "C") == 0)
      continue;
    return std::string(frame.short_src) + ":" + std::to_string(frame.currentline);
  }
  return "an unknown script";
}

void StopHook(lua_State* L, lua_Debug*)
{
  const double waited = Platform::StopSignal::SecondsPending();
  if (!Platform::StopSignal::Pending())
  {
    if (lua_gethookcount(L) != kWatchCount)
      Watch(L);
    return;
  }
  // The frame that was running when the stop came may finish.
  if (waited < g_GraceSeconds.load())
    return;
  // Every call, return and instruction fails from now on in this thread.
  lua_sethook(L, &StopHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
  const unsigned stop = Platform::StopSignal::StopCount();
  if (g_ReportedStop != stop)
  {
    g_ReportedStop = stop;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", waited);
    GameLog::Get().Write("INFO",
                         "The game is stopping: the script " + RunningScript(L) + " still ran " +
                           seconds + " s after the stop signal and is ended.",
                         nullptr, nullptr, 0);
  }
  luaL_error(L, "%s", kMessage);
}

// Runs inside the signal handler: setting a hook only stores a few fields
// of the state, which is safe there.  The slow check is all a stop needs.
void Interrupt()
{
  if (lua_State* main = g_Main.load())
    Watch(main);
  if (lua_State* running = g_Running.load())
    Watch(running);
}
}

void Attach(lua_State* main)
{
  Watch(main);
  g_Main.store(main);
  Platform::StopSignal::SetInterrupter(&Interrupt);
}

void Detach(lua_State* main)
{
  lua_State* expected = main;
  if (g_Main.compare_exchange_strong(expected, nullptr))
    Platform::StopSignal::SetInterrupter(nullptr);
}

void SetGracePeriod(double seconds)
{
  g_GraceSeconds.store(seconds);
}

bool IsStopMessage(const std::string& message)
{
  return message.find(kMessage) != std::string::npos;
}

lua_State* RunningCoroutine()
{
  return g_Running.load();
}

RunningThread::RunningThread(lua_State* thread) : m_Previous(g_Running.exchange(thread))
{
  // A thread resumed while a stop is pending gets the slow check too.
  if (Platform::StopSignal::Pending())
    Watch(thread);
}

RunningThread::~RunningThread()
{
  g_Running.store(m_Previous);
}
}
