// SIGTERM and SIGINT end a script stuck in an endless loop, and scripts run
// again once the frame loop has taken the stop.
#include "ScriptTestSupport.h"

#include "platform/StopSignal.h"
#include "script/ScriptInterrupt.h"

#include <csignal>

namespace
{
using namespace ScriptTest;

int SendStop(lua_State* L)
{
  ::raise(static_cast<int>(luaL_checknumber(L, 1)));
  return 0;
}

class StopSignals : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Platform::StopSignal::Install());
    lua_register(State(), "SendStop", &SendStop);
  }
  void TearDown() override
  {
    Platform::StopSignal::Acknowledge();
    Platform::StopSignal::Uninstall();
  }
};

// Calls the global function under the system's protected call; what it printed.
std::string CallGlobal(const char* name)
{
  lua_State* L = State();
  lua_getglobal(L, name);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  const std::string printed = Capture([&] { LuaSystem::Get().CallFunction(ref); });
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  return printed;
}
}

TEST_F(StopSignals, AnEndlessScriptEndsAndScriptsRunAgainOnceTheStopIsTaken)
{
  ASSERT_EQ(RunLua("function EndlessTerm() SendStop(" + std::to_string(SIGTERM) +
                   ") while true do end end "
                   "function EndlessInt() SendStop(" +
                   std::to_string(SIGINT) +
                   ") local i = 0 while true do i = i + 1 end end "
                   // A loop that catches every error keeps running only
                   // until its next call.
                   "function Stubborn() SendStop(" +
                   std::to_string(SIGTERM) +
                   ") while true do pcall(function() while true do end end) end end "
                   "function Coroutined() local c = coroutine.create(function() "
                   "SendStop(" +
                   std::to_string(SIGINT) +
                   ") while true do end end) "
                   "assert(coroutine.resume(c)) end"),
            "");
  for (const char* name : {"EndlessTerm", "EndlessInt", "Stubborn", "Coroutined"})
  {
    const std::string printed = CallGlobal(name);
    EXPECT_NE(printed.find(std::string("Lua Error: ")), std::string::npos) << name << printed;
    EXPECT_NE(printed.find(ScriptInterrupt::kMessage), std::string::npos) << name << printed;
    EXPECT_TRUE(Platform::StopSignal::Pending()) << name;

    // The frame loop takes the stop: the hook goes at its next event.
    Platform::StopSignal::Acknowledge();
    EXPECT_EQ(RunLua("local n = 0 for i = 1, 1000 do n = n + i end assert(n == 500500)"), "");
  }
}
