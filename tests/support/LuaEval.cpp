/*
 * Runs Lua chunks and expressions for the tests and hands errors back as text. EvalInLuaSystem
 * goes through LuaSystemState, which starts the Lua system once, and then through EvalLua.
 */
#include "support/LuaEval.h"

#include "luabridge/Keys.h"
#include "script/LuaSystem.h"

#include <lua.hpp>

namespace TestSupport
{
std::string RunLua(lua_State* L, const std::string& code)
{
  const int top = lua_gettop(L);
  std::string error;
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
  lua_settop(L, top);
  return error;
}

std::string EvalLua(lua_State* L, const std::string& expression)
{
  const int top = lua_gettop(L);
  std::string result;
  // The expression is wrapped, so 1+2 runs as return tostring(1+2) and gives "3"; a statement such
  // as x = 1 fails to load and comes back as an error text.
  if (luaL_loadstring(L, ("return tostring(" + expression + ")").c_str()) != 0 ||
      lua_pcall(L, 0, 1, 0) != 0)
    result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
  else
    result = lua_tostring(L, -1);
  lua_settop(L, top);
  return result;
}

lua_State* LuaSystemState()
{
  static const bool initialized = [] {
    LuaSystem::Get().Initialize();
    return true;
  }();
  (void)initialized;
  return LuaSystem::Get().GetState();
}

std::string EvalInLuaSystem(const std::string& expression)
{
  return EvalLua(LuaSystemState(), expression);
}

int MemberReference(lua_State* L)
{
  const char* name = luaL_checkstring(L, 2);
  if (!lua_getmetatable(L, 1))
    return luaL_error(L, "not a bound object");
  for (;;)
  {
    // The metatable to search is on top of the stack when a round starts; the raw read keeps
    // metamethods out of the lookup.
    lua_pushlightuserdata(L, const_cast<void*>(luabridge::Keys::propRefKey()));
    lua_rawget(L, -2);
    if (lua_istable(L, -1))
    {
      lua_getfield(L, -1, name);
      if (lua_isfunction(L, -1))
      {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_getfield(L, -1, "__parent");
    if (!lua_istable(L, -1))
      return luaL_error(L, "no member reference of '%s'", name);
    // Drops the class just searched, so that its parent is on top for the next round.
    lua_remove(L, -2);
  }
}
}
