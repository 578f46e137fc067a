#include "script/ScriptInterrupt.h"

#include "platform/StopSignal.h"

#include <lua.hpp>

#include <atomic>

namespace ScriptInterrupt
{
const char* const kMessage = "The game is stopping: a stop signal ended this script.";

namespace
{
std::atomic<lua_State*> g_Main{nullptr};
std::atomic<lua_State*> g_Running{nullptr};

// Every thread made from the main state inherits its hook, so a slow check
// every few thousand instructions stays on all the time: it reaches the
// coroutines that the signal handler cannot name.
constexpr int kWatchCount = 4096;

void StopHook(lua_State* L, lua_Debug*);

void Watch(lua_State* L)
{
  lua_sethook(L, &StopHook, LUA_MASKCOUNT, kWatchCount);
}

void StopHook(lua_State* L, lua_Debug*)
{
  if (Platform::StopSignal::Pending())
  {
    // Every call, return and instruction fails from now on in this thread.
    lua_sethook(L, &StopHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", kMessage);
  }
  else if (lua_gethookcount(L) != kWatchCount)
    Watch(L);
}

// Runs inside the signal handler: setting a hook only stores a few fields
// of the state, which is safe there.
void Interrupt()
{
  const int mask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT;
  if (lua_State* main = g_Main.load())
    lua_sethook(main, &StopHook, mask, 1);
  if (lua_State* running = g_Running.load())
    lua_sethook(running, &StopHook, mask, 1);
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

RunningThread::RunningThread(lua_State* thread) : m_Previous(g_Running.exchange(thread))
{
  // A stop that is already pending reaches a thread resumed after it too.
  if (Platform::StopSignal::Pending())
    Interrupt();
}

RunningThread::~RunningThread()
{
  g_Running.store(m_Previous);
}
}
