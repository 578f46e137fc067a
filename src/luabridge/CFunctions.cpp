#include "luabridge/CFunctions.h"

#include "luabridge/Keys.h"
#include "luabridge/Userdata.h"

#include <new>

namespace luabridge
{
namespace CFunc
{
namespace
{
// Pushes t[key] read raw, t at the (absolute) index.
void rawgetKey(lua_State* L, int index, const void* key)
{
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, index);
}

// Calls the accessor bound under the key at index 2 in the accessor table
// `tableKey` (getters or setters) of the class table at `meta`, with the
// value at `argument`; false, with the stack as it was, when it has none.
bool callAccessor(lua_State* L, int meta, const void* tableKey, int argument, int results)
{
  rawgetKey(L, meta, tableKey);
  if (lua_istable(L, -1))
  {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1))
    {
      lua_pushvalue(L, argument);
      lua_call(L, 1, results);
      return true;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return false;
}

// Replaces the class table at `meta` with its parent; false when it has none.
bool replaceWithParent(lua_State* L, int meta)
{
  lua_pushliteral(L, "__parent");
  lua_rawget(L, meta);
  if (!lua_istable(L, -1))
    return false;
  lua_replace(L, meta);
  return true;
}

// Pushes the data table ("__data") and the key list ("__propref") of the
// property reference at index 1; gives the number of keys (0 without a list).
int pushPropertyRef(lua_State* L)
{
  lua_pushliteral(L, "__data");
  lua_rawget(L, 1);
  lua_pushliteral(L, "__propref");
  lua_rawget(L, 1);
  return lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
}

// With the data table and the key list on top, pushes what the first `steps`
// keys lead to from the data table.
void followKeys(lua_State* L, int steps)
{
  const int keys = lua_gettop(L);
  lua_pushvalue(L, keys - 1);
  for (int i = 1; i <= steps; ++i)
  {
    lua_rawgeti(L, keys, i);
    lua_gettable(L, -2);
    lua_remove(L, -2);
  }
}
}

const char* keyText(lua_State* L, int index)
{
  if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER)
  {
    lua_pushvalue(L, index);
    const char* text = lua_tostring(L, -1);
    // The copy stays on the stack until the error unwinds it.
    return text;
  }
  return luaL_typename(L, index);
}

int indexMetaMethod(lua_State* L)
{
  // Extending a property reference: t.__propref gets the key appended.
  if (lua_gettop(L) >= 3 && lua_isboolean(L, 3) && lua_toboolean(L, 3))
  {
    lua_pushliteral(L, "__propref");
    lua_rawget(L, 1);
    if (!lua_istable(L, -1))
    {
      lua_pop(L, 1);
      lua_newtable(L);
    }
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pushliteral(L, "__propref");
    lua_insert(L, -2);
    lua_rawset(L, 1);
    lua_settop(L, 1);
    return 1;
  }

  if (!lua_getmetatable(L, 1))
    return 0;
  const int meta = lua_gettop(L);
  for (;;)
  {
    lua_pushvalue(L, 2);
    lua_rawget(L, meta);
    if (!lua_isnil(L, -1))
      return 1;
    lua_pop(L, 1);

    if (callAccessor(L, meta, Keys::getterKey(), 1, 1))
      return 1;
    if (!replaceWithParent(L, meta))
      return 0;
  }
}

int newindexMetaMethod(lua_State* L)
{
  if (!lua_getmetatable(L, 1))
    return luaL_error(L, "no writable variable '%s'", keyText(L, 2));
  const int meta = lua_gettop(L);
  for (;;)
  {
    if (callAccessor(L, meta, Keys::setterKey(), 3, 0))
      return 0;
    if (!replaceWithParent(L, meta))
      return luaL_error(L, "no writable variable '%s'", keyText(L, 2));
  }
}

int readOnlyError(lua_State* L)
{
  const char* name = lua_tostring(L, lua_upvalueindex(1));
  return luaL_error(L, "'%s' is read-only", name ? name : "?");
}

int gcMetaMethod(lua_State* L)
{
  // Only the payload of a userdata under one of our class tables is a
  // Userdata; anything else handed to this function is left alone.
  Userdata* ud = Userdata::getUserdata(L, 1);
  if (!ud)
    return 0;
  ud->~Userdata();
  // What is left is an empty base payload: a second call destroys nothing
  // and later uses of the userdata see no object.
  new (ud) Userdata();
  return 0;
}

int copyPropertyRef(lua_State* L)
{
  luaL_checktype(L, 1, LUA_TTABLE);
  const int count = pushPropertyRef(L);
  followKeys(L, count);
  return 1;
}

int assignPropertyRef(lua_State* L)
{
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 2);
  const int count = pushPropertyRef(L);
  if (count == 0)
    return luaL_error(L, "empty property reference");
  followKeys(L, count - 1);
  lua_rawgeti(L, -2, count);
  lua_pushvalue(L, 2);
  lua_settable(L, -3);
  return 0;
}
}
}
