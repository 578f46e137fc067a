// Coroutines: resume results, looping, failures and resumes from inside
// another coroutine.
#include "LuaComponentTestSupport.h"

#include "luabridge/Userdata.h"
#include "script/Coroutine.h"

using namespace LuaComponentTest;

namespace
{
const char* const kThreeYields =
  "function() coroutine.yield() coroutine.yield() coroutine.yield() end";

// Runs the chunk and returns what it printed; the chunk must not fail.
std::string RunPrinting(const std::string& code)
{
  std::string error;
  const std::string output = Capture([&] { error = RunLua(code); });
  EXPECT_EQ(error, "") << code;
  return output;
}
}

TEST(Coroutines, AFunctionYieldingThreeTimesGivesOneOneOneZero)
{
  struct Case
  {
    const char* loop;
    const char* expected; // results of six resumes
    int errors;           // "Lua Error: " lines printed
  };
  const Case cases[] = {
    // Looping: the fifth resume starts the function again.
    {"true", "1 1 1 0 1 1", 0},
    // Not looping: the fifth finds nothing to run, fails once, then is dead.
    {"false", "1 1 1 0 2 -1", 1},
  };
  for (const Case& c : cases)
  {
    const std::string output = RunPrinting(std::string("local co = MakeCoroutine(") + kThreeYields +
                                           ")\n"
                                           "co.loop = " +
                                           c.loop +
                                           "\n"
                                           "local r = {}\n"
                                           "for i = 1, 6 do r[i] = co:resume() end\n"
                                           "results = table.concat(r, ' ')");
    EXPECT_EQ(EvalLua("results"), c.expected) << c.loop;
    EXPECT_EQ(CountOf(output, "Lua Error: "), c.errors) << output;
  }
  EXPECT_EQ(lua_gettop(State()), 0);
}

TEST(Coroutines, ArgumentsStartTheFunctionAndAnswerThePendingYield)
{
  RunPrinting("local co = MakeCoroutine(function(a, b)\n"
              "  first = a .. b\n"
              "  local x = coroutine.yield(99)\n"
              "  second = x\n"
              "  return 'ignored'\n"
              "end)\n"
              "r1 = co:resume('x', 'y', 'z')\n"
              "r2 = co:resume('answer')\n");
  EXPECT_EQ(EvalLua("first"), "xy");
  EXPECT_EQ(EvalLua("second"), "answer");
  EXPECT_EQ(EvalLua("r1"), "1");
  EXPECT_EQ(EvalLua("r2"), "0");
}

TEST(Coroutines, AFailureIsPrintedOnceAndTheCoroutineStaysDead)
{
  const std::string output = RunPrinting("local co = MakeCoroutine(function() error('boom') end)\n"
                                         "failed = {}\n"
                                         "for i = 1, 3 do failed[i] = co:resume() end\n"
                                         "failed = table.concat(failed, ' ')\n"
                                         "notAFunction = MakeCoroutine(42):resume()");
  EXPECT_EQ(EvalLua("failed"), "2 -1 -1");
  EXPECT_EQ(EvalLua("notAFunction"), "2");
  EXPECT_EQ(CountOf(output, "Lua Error: "), 2) << output;
  EXPECT_NE(output.find("boom"), std::string::npos) << output;
  EXPECT_NE(output.find("stack traceback:"), std::string::npos) << output;
  // An error value that is no string is told by its type.
  const std::string table =
    RunPrinting("MakeCoroutine(function() error({ code = 1 }) end):resume()");
  EXPECT_NE(table.find("Lua Error: (error object is a table value)\nstack traceback:"),
            std::string::npos)
    << table;

  // Setting loop to false inside the function makes that return final.
  RunPrinting("local co\n"
              "co = MakeCoroutine(function() co.loop = false end)\n"
              "stop1 = co:resume()\n");
  EXPECT_EQ(EvalLua("stop1"), "0");
}

TEST(Coroutines, ResumingFromInsideACoroutineKeepsTheMainStackBalanced)
{
  lua_State* L = State();
  const int top = lua_gettop(L);
  const std::string output =
    RunPrinting("local inner = MakeCoroutine(function() coroutine.yield() end)\n"
                "inner.loop = false\n"
                "local outer\n"
                "outer = MakeCoroutine(function()\n"
                "  n1 = inner:resume()\n"
                "  coroutine.yield()\n"
                "  n2 = inner:resume()\n"
                "  self = outer:resume()\n"
                "end)\n"
                "o1 = outer:resume()\n"
                "o2 = outer:resume()\n");
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_EQ(EvalLua("n1"), "1");
  EXPECT_EQ(EvalLua("n2"), "0");
  EXPECT_EQ(EvalLua("o1"), "1");
  EXPECT_EQ(EvalLua("o2"), "0");
  // A coroutine cannot resume itself; the refusal leaves it alive.
  EXPECT_EQ(EvalLua("self"), "2");
  EXPECT_EQ(CountOf(output, "cannot resume non-suspended coroutine"), 1) << output;
}

TEST(Coroutines, CopiesShareTheThreadAndKeepTheirOwnFlags)
{
  RunPrinting(
    "co = MakeCoroutine(function() coroutine.yield() coroutine.yield() error('late') end)");
  lua_State* L = State();
  lua_getglobal(L, "co");
  luabridge::Userdata* ud = luabridge::Userdata::getUserdata(L, -1);
  ASSERT_NE(ud, nullptr);
  Coroutine copy(*static_cast<Coroutine*>(ud->getPointer()));
  lua_pop(L, 1);
  luabridge::UserdataPtr::push(L, static_cast<void*>(&copy),
                               luabridge::ClassKey<Coroutine>::classKey());
  lua_setglobal(L, "copy");

  // Resuming one advances both; the failure kills only the one that ran it.
  const std::string output = RunPrinting("c1 = co:resume()\n"
                                         "c2 = copy:resume()\n"
                                         "c3 = co:resume()\n"
                                         "c4 = copy:resume()\n"
                                         "c5 = copy:resume()\n"
                                         "c6 = co:resume()\n"
                                         "copy = nil co = nil");
  EXPECT_EQ(EvalLua("table.concat({c1, c2, c3, c4, c5, c6}, ' ')"), "1 1 2 2 -1 -1");
  EXPECT_EQ(CountOf(output, "Lua Error: "), 2) << output;
  // The copy's resume is Lua's refusal of the failed thread.
  EXPECT_EQ(CountOf(output, "cannot resume non-suspended coroutine"), 1) << output;
  EXPECT_TRUE(copy.IsDead());
}
