#include "luabridge/LuaInternals.h"

#include <cstring>

namespace luabridge
{
namespace LuaInternals
{
namespace
{
// The registry entry that holds the state's answer (a boolean).
char s_Decision = 0;

constexpr int kProbeUpvalues = 3;
constexpr int kProbeArguments = 5;

// The probe: called with a full userdata under a metatable, a string, a
// number, a light userdata and a table; upvalue 1 is the skew, upvalue 3 a
// full userdata.  Answers whether every direct read agrees with the public
// API.  Nothing is dereferenced before the fields that lead to it have been
// found consistent.
int probe(lua_State* L)
{
  const int skew = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
  const State* state = reinterpret_cast<const State*>(L);
  const Value* base = state->base + skew;
  const bool ok = [&] {
    if (lua_gettop(L) != kProbeArguments || state->top - base != kProbeArguments)
      return false;
    for (int i = 0; i < kProbeArguments; ++i)
    {
      if (base[i].tt != lua_type(L, i + 1))
        return false;
    }
    if (Block(base[0]) != lua_touserdata(L, 1) || base[3].value.p != lua_touserdata(L, 4) ||
        base[4].value.gc != lua_topointer(L, 5) || base[2].value.n != lua_tonumber(L, 3))
      return false;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    if (Text(base[1]) != text || static_cast<const String*>(base[1].value.gc)->tsv.len != length)
      return false;
    if (!lua_getmetatable(L, 1))
      return false;
    const bool sameMetatable = Metatable(base[0]) == lua_topointer(L, -1);
    lua_pop(L, 1);
    if (!sameMetatable)
      return false;

    const CallInfo* ci = state->ci;
    if (!ci || ci->base != state->base || ci->func + 1 != state->base ||
        ci->func->tt != LUA_TFUNCTION)
      return false;
    const auto* closure = static_cast<const CClosure*>(ci->func->value.gc);
    if (closure->isC != 1 || closure->nupvalues != kProbeUpvalues || closure->f != &probe)
      return false;
    const Value& last = Upvalue(L, kProbeUpvalues);
    return last.tt == LUA_TUSERDATA && Block(last) == lua_touserdata(L, lua_upvalueindex(3)) &&
           Upvalue(L, 1).value.n == lua_tonumber(L, lua_upvalueindex(1));
  }();
  lua_pushboolean(L, ok ? 1 : 0);
  return 1;
}

bool check(lua_State* L, int skew)
{
  if (!kCompiled)
    return false;
  const int top = lua_gettop(L);
  lua_pushinteger(L, skew);
  lua_pushnil(L);
  lua_newuserdata(L, sizeof(double));
  lua_pushcclosure(L, &probe, kProbeUpvalues);
  std::memset(lua_newuserdata(L, 16), 0, 16);
  lua_newtable(L);
  lua_setmetatable(L, -2);
  lua_pushliteral(L, "probe key");
  lua_pushnumber(L, 2.5);
  lua_pushlightuserdata(L, &s_Decision);
  lua_newtable(L);
  const bool ok = lua_pcall(L, kProbeArguments, 1, 0) == 0 && lua_toboolean(L, -1);
  lua_settop(L, top);
  return ok;
}
}

bool Decide(lua_State* L, int skew)
{
  const bool usable = check(L, skew);
  lua_pushlightuserdata(L, &s_Decision);
  lua_pushboolean(L, usable ? 1 : 0);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return usable;
}

bool Usable(lua_State* L)
{
  lua_pushlightuserdata(L, &s_Decision);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool decided = lua_isboolean(L, -1);
  const bool usable = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return decided ? usable : Decide(L);
}
}
}
