#pragma once
#include <lua.hpp>

// Debugging aids that print Lua values, tables, the stack and a traceback on
// standard output.
namespace luabridge
{
// Prints the current table indent (a number of spaces).
void PrintIndent();
// Prints one stack value by its type; tables print their keys.
void Lua_PrintIndex(lua_State* L, int index);
// Prints the keys of the table at the index, indented by nesting depth.
void Lua_PrintTable(lua_State* L, int index);
// Prints every value of the stack, bottom first, between two banners.
void Lua_stackDump(lua_State* L);
// Prints the traceback of L.
void Lua_stackTrace(lua_State* L);
}
