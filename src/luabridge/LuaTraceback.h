#pragma once
#include <lua.hpp>

// Lua 5.1 has no luaL_traceback; this is ours, built on lua_getstack and
// lua_getinfo.  Pushes onto L the optional message, a line feed, then
// "stack traceback:" and one line per active function of L1 from the given
// level on; long stacks show their first 12 and last 11 levels with "..."
// between.
void luaL_traceback(lua_State* L, lua_State* L1, const char* msg, int level);
