/*
 * Writes Lua values to standard output for debugging. The stack dump hands each slot to the value
 * printer, which passes tables to the table printer, and that calls the value printer again for
 * each key. The indent they share is one global for all Lua states, raised and lowered around each
 * table.
 */
#include "luabridge/Debug.h"

#include "luabridge/LuaTraceback.h"
#include "luabridge/Userdata.h"

#include <cstdio>

namespace luabridge
{
namespace
{
// Spaces in front of table lines; grows by 2 per nested table.
int s_Indent = 0;

// Turns a relative index into a fixed one, so later pushes don't shift its meaning: with five
// values, -1 becomes 5 + 1 - 1 = 5. Positive and pseudo-indices pass unchanged.
int absolute(lua_State* L, int index)
{
  return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + 1 + index : index;
}
}

void PrintIndent()
{
  for (int i = 0; i < s_Indent; ++i)
    std::printf(" ");
}

void Lua_PrintIndex(lua_State* L, int index)
{
  index = absolute(L, index);
  const int type = lua_type(L, index);
  switch (type)
  {
  case LUA_TNIL: std::printf("nil"); break;
  case LUA_TBOOLEAN: std::printf("%s", lua_toboolean(L, index) ? "true" : "false"); break;
  case LUA_TLIGHTUSERDATA: std::printf("[Light Userdata]: %p", lua_touserdata(L, index)); break;
  case LUA_TNUMBER:
    // Single precision, as the engine's values are.
    std::printf("%f", static_cast<double>(static_cast<float>(lua_tonumber(L, index))));
    break;
  case LUA_TSTRING: std::printf("%s", lua_tostring(L, index)); break;
  case LUA_TTABLE: Lua_PrintTable(L, index); break;
  case LUA_TFUNCTION:
    // lua_tocfunction gives null for functions written in Lua, so only C functions show an
    // address.
    std::printf("[Function]: %p", reinterpret_cast<void*>(lua_tocfunction(L, index)));
    break;
  case LUA_TUSERDATA: {
    // The first machine word of the block: for bound objects, the payload's
    // dispatch pointer.
    const void* word = lua_objlen(L, index) >= sizeof(void*)
                         ? Userdata::firstWord(lua_touserdata(L, index))
                         : nullptr;
    std::printf("[Userdata]: %p\n", word);
    std::printf("\n");
    break;
  }
  default: std::printf("dumpStack Err, type encountered: %s", lua_typename(L, type)); break;
  }
}

void Lua_PrintTable(lua_State* L, int index)
{
  index = absolute(L, index);
  std::printf("Table: \n");
  PrintIndent();
  std::printf("{\n");
  s_Indent += 2;

  lua_pushvalue(L, index);
  const int table = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, table) != 0)
  {
    // Printing works on a copy of the key; the pop below then drops copy and value, leaving the
    // original key that lua_next needs to go on.
    lua_pushvalue(L, -2);
    PrintIndent();
    std::printf("Key: ");
    Lua_PrintIndex(L, -1);
    std::printf("\n");
    lua_pop(L, 2);
  }
  // The last lua_next has already popped its key, so only the table copy is left to remove.
  lua_pop(L, 1);

  s_Indent -= 2;
  PrintIndent();
  std::printf("}");
}

void Lua_stackDump(lua_State* L)
{
  std::printf("--- LUA TOP ---\n");
  const int top = lua_gettop(L);
  for (int i = 1; i <= top; ++i)
  {
    std::printf("%i - ", i);
    Lua_PrintIndex(L, i);
    std::printf("\n");
  }
  std::printf("--- END ---\n\n");
}

void Lua_stackTrace(lua_State* L)
{
  // Level 0 starts at the running function itself; the pushed text is popped after printing.
  luaL_traceback(L, L, nullptr, 0);
  std::printf("%s\n", lua_tostring(L, -1));
  lua_pop(L, 1);
}
}
