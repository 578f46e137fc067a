// SIGTERM and SIGINT let a running script finish; one still running after
// the grace period (stuck in an endless loop) is ended and logged once as
// INFO, and scripts run again once the frame loop has taken the stop.  A
// script's os.exit asks the game to quit in the same spirit.
#include "ScriptTestSupport.h"

#include "engine/GameStateManager.h"
#include "engine/Manager.h"
#include "platform/StopSignal.h"
#include "script/ScriptInterrupt.h"
#include "support/EngineHelpers.h"

#include <chrono>
#include <csignal>

namespace
{
using namespace ScriptTest;

int SendStop(lua_State* L)
{
  ::raise(static_cast<int>(luaL_checknumber(L, 1)));
  return 0;
}

constexpr double kGrace = 0.2;

class StopSignals : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Platform::StopSignal::Install());
    lua_register(State(), "SendStop", &SendStop);
    ScriptInterrupt::SetGracePeriod(kGrace);
  }
  void TearDown() override
  {
    ScriptInterrupt::SetGracePeriod(ScriptInterrupt::kDefaultGraceSeconds);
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
  const std::string printed = TestSupport::CaptureLog([&] { LuaSystem::Get().CallFunction(ref); });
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
    const auto start = std::chrono::steady_clock::now();
    const std::string printed = CallGlobal(name);
    const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, kGrace) << name;
    EXPECT_EQ(printed.find("Lua Error"), std::string::npos) << name << printed;
    EXPECT_EQ(printed.find("[INFO] The game is stopping: the script [string"), 0u)
      << name << printed;
    EXPECT_EQ(printed.find("[INFO]", 1), std::string::npos) << "logged once: " << name << printed;
    EXPECT_TRUE(Platform::StopSignal::Pending()) << name;

    // The frame loop takes the stop: the hook goes at its next event.
    Platform::StopSignal::Acknowledge();
    EXPECT_EQ(RunLua("local n = 0 for i = 1, 1000 do n = n + i end assert(n == 500500)"), "");
    // The next signal, moments later, is a stop of its own, not one that
    // comes together with this one.
    Platform::StopSignal::Uninstall();
    ASSERT_TRUE(Platform::StopSignal::Install());
  }
}

TEST_F(StopSignals, AScriptThatEndsWithinTheGracePeriodFinishesAndLaterScriptsRunToo)
{
  // A long grace period, so that a slow machine does not end them.
  ScriptInterrupt::SetGracePeriod(5.0);
  ASSERT_EQ(RunLua("function Busy() SendStop(" + std::to_string(SIGINT) +
                   ") local n = 0 for i = 1, 200000 do n = n + i end "
                   "Finished = n end "
                   "function Next() local t = {} for i = 1, 10000 do t[i] = tostring(i) end "
                   "Count = #t end"),
            "");
  const std::string busy = CallGlobal("Busy");
  const std::string next = CallGlobal("Next");
  EXPECT_EQ(busy + next, "");
  EXPECT_TRUE(Platform::StopSignal::Pending());
  EXPECT_EQ(RunLua("assert(Finished == 20000100000 and Count == 10000)"), "");
}

// In the shutdown a program's stop signal cuts no script short: the closing
// script runs as long as its own time limit lets it, past the grace period.
TEST_F(StopSignals, InTheShutdownAProgramsSignalCutsNoScriptShort)
{
  Platform::StopSignal::StartEnds();
  Platform::StopSignal::ShutdownBegins();
  ASSERT_EQ(RunLua("function Closing() SendStop(" + std::to_string(SIGTERM) +
                   ") local start = os.clock() local n = 0 "
                   "while os.clock() - start < 4 * " +
                   std::to_string(kGrace) +
                   " do n = n + 1 end "
                   "Finished = true end"),
            "");
  const std::string printed = CallGlobal("Closing");
  EXPECT_EQ(printed, "");
  EXPECT_FALSE(Platform::StopSignal::Pending());
  EXPECT_EQ(RunLua("assert(Finished == true)"), "");
}

// os.exit asks the game to quit, keeps the status for the program's end
// and ends the calling script without a script error: nothing after the
// call runs, also where a pcall catches its error, and no later script runs
// until the frame loop has taken the end.
TEST(ScriptExit, OsExitAsksForQuitWithItsStatusAndNoScriptLineRunsAfterIt)
{
  const int before = GameStateManager::GetNext();
  const struct
  {
    const char* call;
    int status;
  } cases[] = {{"os.exit()", 0},
               {"os.exit(3)", 3},
               {"os.exit(false)", 1},
               {"os.exit(true)", 0},
               {"pcall(os.exit, 3)", 3},
               {"local ok = pcall(os.exit, 2) Left = ok", 2},
               {"pcall(function() pcall(os.exit, 5) Left = 1 end) Left = 2", 5},
               {"xpcall(function() os.exit(7) end, function() Left = 1 end) Left = 2", 7},
               {"coroutine.wrap(function() pcall(os.exit, 6) Left = 1 end)() Left = 2", 6}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.call);
    Engine::Manager::Get().SetExitStatus(-1);
    GameStateManager::SetNext(before);
    ScriptInterrupt::AllowScriptsAgain();
    ASSERT_EQ(RunLua(std::string("Left = nil function Leave() ") + c.call + " Left = true end " +
                     "function Later() Left = 'later' end"),
              "");
    const std::string printed = CallGlobal("Leave");
    EXPECT_EQ(printed, "[INFO] A script called os.exit(" + std::to_string(c.status) +
                         "): the game ends through its shutdown.\n");
    EXPECT_EQ(Engine::Manager::Get().GetExitStatus(), c.status);
    EXPECT_EQ(GameStateManager::GetNext(), GameStateManager::Quit);
    // Whatever the engine calls later fails at its first line, silently.
    EXPECT_TRUE(Engine::Manager::Get().IsEndPending());
    EXPECT_TRUE(ScriptInterrupt::AllScriptsEnded());
    EXPECT_EQ(CallGlobal("Later"), "");
    ScriptInterrupt::AllowScriptsAgain();
    EXPECT_EQ(RunLua("assert(Left == nil, tostring(Left))"), "");
  }
  // Scripts run again once the end is no longer pending (the frame loop
  // has taken it).
  ASSERT_EQ(RunLua("function Leave() os.exit(9) end function Later() Left = 'later' end"), "");
  CallGlobal("Leave");
  EXPECT_TRUE(ScriptInterrupt::AllScriptsEnded());
  // The manager keeps the end it was asked for; the next test gets a new one.
  Engine::Manager::Destroy();
  EXPECT_FALSE(ScriptInterrupt::AllScriptsEnded());
  EXPECT_EQ(CallGlobal("Later"), "");
  EXPECT_EQ(RunLua("assert(Left == 'later', tostring(Left))"), "");
  GameStateManager::SetNext(before);
}

// A time limit ends a script that runs over it, with one WARNING naming
// the script, and scripts run as before once it is gone.
TEST(ScriptTimeLimit, EndsAScriptThatRunsOverItWithOneWarning)
{
  ASSERT_EQ(RunLua("function Endless() while true do end end "
                   "function EndlessCaught() while true do pcall(function() while true do end "
                   "end) end end"),
            "");
  for (const char* name : {"Endless", "EndlessCaught"})
  {
    SCOPED_TRACE(name);
    std::string printed;
    {
      const ScriptInterrupt::TimeLimit limit(0.1, "Endless.lua");
      printed = CallGlobal(name);
    }
    EXPECT_EQ(printed.find("[WARNING] The script Endless.lua still ran after 0.1 s, its time "
                           "limit (at [string"),
              0u)
      << printed;
    EXPECT_EQ(printed.find("[WARNING]", 1), std::string::npos) << "logged once: " << printed;
    EXPECT_EQ(printed.find("Lua Error"), std::string::npos) << printed;
    EXPECT_EQ(RunLua("local n = 0 for i = 1, 1000 do n = n + i end assert(n == 500500)"), "");
  }
}
