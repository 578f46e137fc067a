#include "script/ScriptInterrupt.h"

#include "core/GameLog.h"
#include "platform/StopSignal.h"

#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace ScriptInterrupt
{
const char* const kMessage = "The game is stopping: a stop signal ended this script.";
const char* const kLimitMessage = "This script ran over its time limit and is ended.";

namespace
{
using Clock = std::chrono::steady_clock;

std::atomic<lua_State*> g_Main{nullptr};
std::atomic<lua_State*> g_Running{nullptr};
std::atomic<double> g_GraceSeconds{kDefaultGraceSeconds};
// The stop (its number) whose interruption has been logged.
unsigned g_ReportedStop = 0;
// The message of the error that ends every script (null while scripts run)
// and what says whether that end lasts.
std::atomic<const char*> g_Ended{nullptr};
std::atomic<Condition> g_EndLasts{nullptr};
// The time limit: its end (0 while none holds), the script it is for and
// whether its end has been logged.
std::atomic<Clock::rep> g_LimitEnd{0};
double g_LimitSeconds = 0.0;
std::string g_LimitScript;
bool g_LimitReported = false;

// Every thread made from the main state inherits its hook, so a slow check
// every few thousand instructions stays on all the time: it reaches the
// coroutines that the signal handler cannot name.
constexpr int kWatchCount = 4096;

void StopHook(lua_State* L, lua_Debug*);

void Watch(lua_State* L)
{
  lua_sethook(L, &StopHook, LUA_MASKCOUNT, kWatchCount);
}

// Every instruction of the thread fails from now on.  Calls of C functions
// are left alone: the engine's own functions still run after the end.
void EndEveryInstruction(lua_State* L)
{
  lua_sethook(L, &StopHook, LUA_MASKCOUNT, 1);
}

// Every call, return and instruction of the thread fails from now on.
void EndEverything(lua_State* L)
{
  lua_sethook(L, &StopHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

// The hook the thread needs now; async-signal-safe (it only stores a few
// fields of the thread).
void Arm(lua_State* L)
{
  if (g_Ended.load())
    EndEveryInstruction(L);
  else
    Watch(L);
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

std::string Seconds(double seconds)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// The message of the end of all scripts while it lasts, else null.
const char* EndMessage()
{
  const char* message = g_Ended.load();
  const Condition lasts = g_EndLasts.load();
  if (message && lasts && !lasts())
  {
    g_Ended.store(nullptr);
    return nullptr;
  }
  return message;
}

bool LimitIsOver()
{
  const Clock::rep end = g_LimitEnd.load();
  return end != 0 && Clock::now().time_since_epoch().count() >= end;
}

void StopHook(lua_State* L, lua_Debug*)
{
  if (const char* ended = EndMessage())
  {
    if (lua_gethookmask(L) != LUA_MASKCOUNT || lua_gethookcount(L) != 1)
      EndEveryInstruction(L);
    luaL_error(L, "%s", ended);
  }
  if (LimitIsOver())
  {
    EndEverything(L);
    if (!g_LimitReported)
    {
      g_LimitReported = true;
      GameLog::Get().Write("WARNING",
                           "The script " + g_LimitScript + " still ran after " +
                             Seconds(g_LimitSeconds) + " s, its time limit (at " +
                             RunningScript(L) + "); it is ended.",
                           nullptr, nullptr, 0);
    }
    luaL_error(L, "%s", kLimitMessage);
  }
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
  EndEverything(L);
  const unsigned stop = Platform::StopSignal::StopCount();
  if (g_ReportedStop != stop)
  {
    g_ReportedStop = stop;
    GameLog::Get().Write("INFO",
                         "The game is stopping: the script " + RunningScript(L) + " still ran " +
                           Seconds(waited) + " s after the stop signal and is ended.",
                         nullptr, nullptr, 0);
  }
  luaL_error(L, "%s", kMessage);
}

// Runs inside the signal handler: setting a hook only stores a few fields
// of the state, which is safe there.  The slow check is all a stop needs.
void Interrupt()
{
  if (lua_State* main = g_Main.load())
    Arm(main);
  if (lua_State* running = g_Running.load())
    Arm(running);
}
}

void Attach(lua_State* main)
{
  g_Ended.store(nullptr);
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

void EndAllScripts(lua_State* current, const char* message, Condition lasts)
{
  g_EndLasts.store(lasts);
  g_Ended.store(message);
  for (lua_State* L : {current, g_Main.load(), g_Running.load()})
    if (L)
      EndEveryInstruction(L);
}

bool AllScriptsEnded()
{
  return EndMessage() != nullptr;
}

void AllowScriptsAgain()
{
  g_Ended.store(nullptr);
  Interrupt();
}

void SetGracePeriod(double seconds)
{
  g_GraceSeconds.store(seconds);
}

bool IsStopMessage(const std::string& message)
{
  return message.find(kMessage) != std::string::npos ||
         message.find(kLimitMessage) != std::string::npos;
}

lua_State* RunningCoroutine()
{
  return g_Running.load();
}

RunningThread::RunningThread(lua_State* thread) : m_Previous(g_Running.exchange(thread))
{
  // A thread resumed while a stop is pending gets the slow check too; after
  // the end of all scripts, it does not run at all.
  if (AllScriptsEnded())
    EndEveryInstruction(thread);
  else if (Platform::StopSignal::Pending())
    Watch(thread);
}

RunningThread::~RunningThread()
{
  g_Running.store(m_Previous);
}

TimeLimit::TimeLimit(double seconds, std::string script)
{
  g_LimitScript = std::move(script);
  g_LimitSeconds = seconds;
  g_LimitReported = false;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(seconds));
  g_LimitEnd.store(end.time_since_epoch().count());
}

TimeLimit::~TimeLimit()
{
  g_LimitEnd.store(0);
}
}
