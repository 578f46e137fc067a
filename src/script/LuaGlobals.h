#pragma once
#include <lua.hpp>

// The program's own global Lua functions: fatal, print, info, log,
// debug_break, __debugbreak, stackDump, MakeCoroutine, Value, loadfile and
// CheckIfPtr.
namespace LuaGlobals
{
// The table for luaL_register (ends with a null entry).
const luaL_Reg* Functions();
// The panic handler: an error outside any protected call ends here.
int Panic(lua_State* L);
}
