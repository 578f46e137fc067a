// Script systems: their script runs with "this", "Initialize" once and
// "Update" per frame; spaces reach them by name; scripts hang values on them.
#include "ScriptTestSupport.h"

#include "luabridge/Stack.h"
#include "script/LuaScriptFile.h"
#include "script/VirtualSystem.h"

#include "core/Files.h"
#include "engine/Space.h"

#include <cstdio>
#include <cstdlib>

using namespace ScriptTest;

TEST(ScriptSystems, TheBaseNameIsTheFileNameAfterTheLastSlash)
{
  struct Case
  {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
    {"../Data/LuaScripts/Systems/Actions.lua", "Actions"},
    {"Data/LuaScripts/Systems/Actions", "Actions"},
    {"Data.v2/Systems/Mass.ive.lua", "Mass"},
    {"NoSlash.lua", "NoSlash.lua"},
    {"Data\\Systems\\Back.lua", "Data\\Systems\\Back.lua"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VirtualSystem::BaseName(c.path), c.name) << c.path;
}

namespace
{
void Fail(int code, const std::string& what)
{
  std::fprintf(stderr, "%s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(code);
}

void RunScriptSystem()
{
  if (!std::freopen("/dev/null", "w", stdout))
    std::_Exit(9);
  const std::string data = std::string(EMBERHOLLOW_TEST_DIR) + "/GameFlowData/";
  Util::File::SetDataDirectory(data);
  VirtualSystem actions(data + "LuaScripts/Systems/Actions.lua");
  LuaSystem::Get().Initialize();
  actions.Initialize();
  actions.Update(0.1f);
  actions.Update(0.1f);

  lua_State* L = State();
  // Every space answers with the system alive under the name, also one the
  // system does not run in.
  Engine::Space space(7);
  luabridge::Stack<Engine::Space*>::push(L, &space);
  lua_setglobal(L, "space");
  if (EvalLua("space.Actions.counter") != "3")
    Fail(1, "counter: " + EvalLua("space.Actions.counter"));
  if (EvalLua("CheckIfPtr(space.Actions)") != "true")
    Fail(2, "system is no pointer");
  if (RunLua("space.Actions.other = 'x'") != "" || EvalLua("space.Actions.other") != "x")
    Fail(3, "script-added value");
  if (RunLua("space.Actions = 1").find("no member named 'Actions'") == std::string::npos)
    Fail(4, "assignment: " + RunLua("space.Actions = 1"));
  // A reload runs the top level again and forgets the added values.
  LuaSystem& lua = LuaSystem::Get();
  lua.GetScriptFile(lua.LoadScript(actions.GetScriptPath()))->Load();
  if (EvalLua("space.Actions.counter") != "nil")
    Fail(5, "after reload: " + EvalLua("space.Actions.counter"));
  std::_Exit(0);
}
}

TEST(ScriptSystems, RunTheirScriptAndCarryScriptValues)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunScriptSystem(), ::testing::ExitedWithCode(0), "");
}
