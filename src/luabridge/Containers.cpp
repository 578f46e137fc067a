/*
 * Tells container userdata apart by a tag in their metatable. One function builds a metatable per
 * class key, caches it in the registry and leaves it on the stack. The type test reads that tag
 * back, and the checked access runs the test before it takes the object pointer out.
 */
#include "luabridge/Containers.h"

#include "luabridge/CFunctions.h"
#include "luabridge/Keys.h"
#include "luabridge/Userdata.h"

namespace luabridge
{
namespace Containers
{
namespace
{
// Expects the value on top and the table just below it; the insert puts the key under the value,
// as lua_rawset wants, and both are popped.
void rawsetKey(lua_State* L, const void* key)
{
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_insert(L, -2);
  lua_rawset(L, -3);
}

// True when the metatable on top carries the tag (the stack is kept).
bool hasTag(lua_State* L, const void* classKey)
{
  lua_pushlightuserdata(L, const_cast<void*>(Keys::classTagKey()));
  lua_rawget(L, -2);
  // A missing tag reads as nil, for which lua_touserdata gives null, so it cannot match a non-null
  // key.
  const bool tagged = lua_touserdata(L, -1) == classKey;
  lua_pop(L, 1);
  return tagged;
}
}

void pushValueMetatable(lua_State* L, const void* classKey, const char* name)
{
  lua_pushlightuserdata(L, const_cast<void*>(classKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1))
    return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushboolean(L, 1);
  rawsetKey(L, Keys::identityKey());
  lua_pushlightuserdata(L, const_cast<void*>(classKey));
  rawsetKey(L, Keys::classTagKey());
  lua_pushliteral(L, "__gc");
  lua_pushcfunction(L, &CFunc::gcMetaMethod);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__type");
  lua_pushstring(L, name);
  lua_rawset(L, -3);
  lua_pushlightuserdata(L, const_cast<void*>(classKey));
  // The registry store consumes this copy, so the metatable itself stays on top, as on the cached
  // path.
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

bool is(lua_State* L, int index, const void* classKey)
{
  // lua_getmetatable pushes nothing when it fails, so this return leaves the stack balanced.
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
    return false;
  const bool tagged = hasTag(L, classKey);
  lua_pop(L, 1);
  return tagged;
}

void* check(lua_State* L, int index, const void* classKey, const char* name)
{
  if (lua_isnoneornil(L, index))
    luaL_error(L, "nil passed to reference");
  if (!is(L, index, classKey))
    luaL_error(L, "%s expected, got %s", name, luaL_typename(L, index));
  void* container = static_cast<Userdata*>(lua_touserdata(L, index))->getPointer();
  if (!container)
    Userdata::missingObjectError(L, index);
  return container;
}
}
}
