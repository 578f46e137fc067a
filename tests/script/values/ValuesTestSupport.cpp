/*
 * Starts the Lua system once before the first test and gives the value tests their ways to run Lua
 * code on its shared state. Each helper notes the stack height, runs its chunks under protected
 * calls, copies the message or result into a string and then restores the height. Globals outlive
 * a call, so what one chunk sets is there for the next.
 */
#include "ValuesTestSupport.h"

#include "core/Files.h"

#include <cstdio>

namespace ValuesTest
{
namespace
{
const std::string kDirectory = EMBERHOLLOW_TEST_DIR;

// Starts scripting once for the whole program: the probes are registered
// (and, with order key 0, bound at once), then the Lua system's start-up
// binds the held-back classes and runs the fixture's global script.
class ScriptingEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    RegisterProbes();
    Util::File::SetDataDirectory(kDirectory + "/Data/");
    LuaSystem::Get().Initialize();
  }
};

// googletest takes ownership of the environment. Registering it while statics are initialised puts
// it in place before the tests run.
const ::testing::Environment* const s_Environment =
  ::testing::AddGlobalTestEnvironment(new ScriptingEnvironment);

std::string ErrorText(lua_State* L)
{
  // Null when the error value is neither a string nor a number.
  const char* message = lua_tostring(L, -1);
  return message ? message : "(no message)";
}
}

std::string RunChecks(const std::string& file)
{
  lua_State* L = State();
  const int top = lua_gettop(L);
  std::string result;
  const std::string harness = kDirectory + "/Scripts/Harness.lua";
  const std::string script = kDirectory + "/Scripts/" + file;
  // The first step that fails ends the chain and leaves its error on top for ErrorText.
  if (luaL_loadfile(L, harness.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0 ||
      luaL_loadfile(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    result = "script stopped: " + ErrorText(L);
  else
  {
    lua_getglobal(L, "failures");
    const int count = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i)
    {
      lua_rawgeti(L, -1, i);
      result += std::string(lua_tostring(L, -1)) + "\n";
      lua_pop(L, 1);
    }
  }
  lua_settop(L, top);
  // Collects what the script dropped now, not during a later test.
  lua_gc(L, LUA_GCCOLLECT, 0);
  return result;
}

std::string RunLua(const std::string& code)
{
  lua_State* L = State();
  const int top = lua_gettop(L);
  std::string error;
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    error = ErrorText(L);
  lua_settop(L, top);
  return error;
}

std::string EvalLua(const std::string& expression)
{
  lua_State* L = State();
  const int top = lua_gettop(L);
  const std::string code = "return tostring(" + expression + ")";
  std::string result;
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
    result = "error: " + ErrorText(L);
  else
    result = lua_tostring(L, -1);
  lua_settop(L, top);
  return result;
}
}
