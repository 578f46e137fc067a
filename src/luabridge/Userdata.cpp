#include "luabridge/Userdata.h"

#include "luabridge/CFunctions.h"

#include <cstring>

namespace luabridge
{
namespace
{
// Reads t[key] raw, t at the index; pushes the value.
void rawgetKey(lua_State* L, int index, const void* key)
{
  if (index < 0 && index > LUA_REGISTRYINDEX)
    index = lua_gettop(L) + 1 + index;
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, index);
}

// The class name of the value at the index as its metatable gives it (the
// "const " of a read-only view left out), or "object".  The name stays
// alive in the class table, which lives as long as the state.
const char* typeNameOf(lua_State* L, int index)
{
  const char* name = "object";
  if (lua_getmetatable(L, index))
  {
    lua_pushliteral(L, "__type");
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TSTRING)
    {
      name = lua_tostring(L, -1);
      if (std::strncmp(name, "const ", 6) == 0)
        name += 6;
    }
    lua_pop(L, 2);
  }
  return name;
}
}

int Userdata::missingObjectError(lua_State* L, int index)
{
  const Userdata* ud = getUserdata(L, index);
  if (!ud || !ud->isReleased())
    return luaL_error(L, "nil passed to reference");
  const char* name = typeNameOf(L, index);
  // The script line that used the object: the innermost Lua frame, which
  // may lie below a metamethod and the getter it called.
  lua_Debug frame;
  bool placed = false;
  for (int level = 1; !placed && lua_getstack(L, level, &frame); ++level)
  {
    lua_getinfo(L, "Sl", &frame);
    if (frame.currentline > 0)
    {
      lua_pushfstring(L, "%s:%d: ", frame.short_src, frame.currentline);
      placed = true;
    }
  }
  if (!placed)
    lua_pushliteral(L, "");
  lua_pushfstring(L, "attempt to use a destroyed %s", name);
  lua_concat(L, 2);
  return lua_error(L);
}

bool Userdata::isBound(lua_State* L, int index)
{
  if (lua_type(L, index) != LUA_TUSERDATA)
    return false;
  if (!lua_getmetatable(L, index))
    return false;
  rawgetKey(L, -1, Keys::identityKey());
  const bool marked = lua_toboolean(L, -1) != 0;
  lua_pop(L, 2);
  return marked;
}

Userdata* Userdata::getUserdata(lua_State* L, int index)
{
  if (!isBound(L, index))
    return nullptr;
  return static_cast<Userdata*>(lua_touserdata(L, index));
}

bool Userdata::isInstance(lua_State* L, int index, const void* classKey)
{
  if (!lua_getmetatable(L, index))
    return false;
  rawgetKey(L, -1, Keys::classTagKey());
  const bool same = lua_islightuserdata(L, -1) && lua_touserdata(L, -1) == classKey;
  lua_pop(L, 2);
  return same;
}

const char* Userdata::className(lua_State* L, const void* classKey)
{
  lua_pushlightuserdata(L, const_cast<void*>(classKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  const char* name = "?";
  if (lua_istable(L, -1))
  {
    lua_pushliteral(L, "__type");
    lua_rawget(L, -2);
    if (lua_isstring(L, -1))
    {
      // The string stays alive in the class table, which lives as long as the state.
      name = lua_tostring(L, -1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return name;
}

void* Userdata::getClass(lua_State* L, int index, const void* classKey, bool canBeConst)
{
  if (index < 0 && index > LUA_REGISTRYINDEX)
    index = lua_gettop(L) + 1 + index;

  // The common case first: an object of exactly the class (only the tables
  // of this library carry a class tag, so no other test is needed).
  if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index))
  {
    rawgetKey(L, -1, Keys::classTagKey());
    bool accepted = lua_touserdata(L, -1) == classKey;
    lua_pop(L, 1);
    if (accepted && !canBeConst)
    {
      // Of the class's two tables, only the class table (the modifiable
      // one, which links to the const table) is kept under the class key.
      lua_pushlightuserdata(L, const_cast<void*>(classKey));
      lua_rawget(L, LUA_REGISTRYINDEX);
      accepted = lua_rawequal(L, -1, -2) != 0;
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (accepted)
    {
      if (void* object = static_cast<Userdata*>(lua_touserdata(L, index))->getPointer())
        return object;
    }
  }
  if (lua_isnil(L, index) || lua_isnone(L, index))
    luaL_error(L, "nil passed to reference");

  Userdata* ud = getUserdata(L, index);
  if (!ud)
    luaL_error(L, "%s expected, got %s", className(L, classKey), luaL_typename(L, index));
  if (ud->isReleased())
    missingObjectError(L, index);

  lua_getmetatable(L, index);
  // A const table has "__class"; a class table has "__const".
  lua_pushliteral(L, "__const");
  lua_rawget(L, -2);
  const bool isConst = lua_isnil(L, -1);
  lua_pop(L, 1);

  bool found = false;
  for (;;)
  {
    rawgetKey(L, -1, Keys::classTagKey());
    found = lua_touserdata(L, -1) == classKey;
    lua_pop(L, 1);
    if (found)
      break;
    lua_pushliteral(L, "__parent");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_istable(L, -1))
      break;
  }
  lua_pop(L, 1);

  if (!found)
  {
    lua_getmetatable(L, index);
    lua_pushliteral(L, "__type");
    lua_rawget(L, -2);
    const char* actual = lua_isstring(L, -1) ? lua_tostring(L, -1) : "?";
    luaL_error(L, "%s expected, got %s", className(L, classKey), actual);
  }
  if (isConst && !canBeConst)
    luaL_error(L, "%s is read-only here", className(L, classKey));
  if (!ud->getPointer())
    missingObjectError(L, index);
  return ud->getPointer();
}

void Userdata::pushUnboundMetatable(lua_State* L)
{
  static char key = 0;
  lua_pushlightuserdata(L, &key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1))
    return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushlightuserdata(L, const_cast<void*>(Keys::identityKey()));
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__gc");
  lua_pushcfunction(L, &CFunc::gcMetaMethod);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__type");
  lua_pushliteral(L, "?");
  lua_rawset(L, -3);
  lua_pushlightuserdata(L, &key);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void UserdataPtr::push(lua_State* L, void* object, const void* classKey)
{
  if (!object)
  {
    lua_pushnil(L);
    return;
  }
  auto* ud = new (lua_newuserdata(L, sizeof(UserdataPtr))) UserdataPtr(object);
  lua_pushlightuserdata(L, const_cast<void*>(classKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1))
  {
    ud->m_Key = classKey;
    lua_setmetatable(L, -2);
    ud->m_Life = ClassKeyData::lifeOfObject(object, classKey);
    return;
  }
  // The class was never bound: the script gets the bare address.
  lua_pop(L, 2);
  lua_pushlightuserdata(L, object);
}

void UserdataPtr::push(lua_State* L, const void* object, const void* constKey)
{
  if (!object)
  {
    lua_pushnil(L);
    return;
  }
  auto* ud = new (lua_newuserdata(L, sizeof(UserdataPtr))) UserdataPtr(const_cast<void*>(object));
  lua_pushlightuserdata(L, const_cast<void*>(constKey));
  lua_gettable(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1))
  {
    ud->m_Key = constKey;
    lua_setmetatable(L, -2);
    ud->m_Life = ClassKeyData::lifeOfObject(object, constKey);
  }
  else
    lua_pop(L, 1);
}

void UserdataPtr::keepAlongside(lua_State* L, int index, const UserdataPtr& other)
{
  if (UserdataPtr* copy = pointerAt(L, index))
    copy->keepWith(other.m_Life);
}

namespace
{
// Marks the environment tables that keep the holder of a reference alive
// (UserdataPtr::followHolder); an environment without it is Lua's default.
const void* keeperKey()
{
  static const char key = 0;
  return &key;
}

// Gives the userdata on top the environment table of the userdata at the
// index when that table keeps a holder alive.
void shareKeeper(lua_State* L, int holder)
{
  lua_getfenv(L, holder);
  if (lua_istable(L, -1))
  {
    lua_pushlightuserdata(L, const_cast<void*>(keeperKey()));
    lua_rawget(L, -2);
    const bool keeps = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (keeps)
    {
      lua_setfenv(L, -2);
      return;
    }
  }
  lua_pop(L, 1);
}
}

void UserdataPtr::followHolder(lua_State* L, int holder, Util::LifeHandle life)
{
  UserdataPtr* result = pointerAt(L, -1);
  if (!result || !result->m_Life.IsEmpty() || result->m_Released ||
      lua_type(L, holder) != LUA_TUSERDATA || lua_objlen(L, holder) < sizeof(Userdata))
    return;
  auto* owner = static_cast<Userdata*>(lua_touserdata(L, holder));
  if (!owner->getPointer())
  {
    // The holder's object ended while the value was being found: so did
    // the value.
    result->release();
    return;
  }
  if (owner->isOwned())
  {
    // The environment of the result holds the holder: Lua keeps the object
    // alive as long as something inside it is in use.
    lua_createtable(L, 1, 1);
    lua_pushvalue(L, holder);
    lua_rawseti(L, -2, 1);
    lua_pushlightuserdata(L, const_cast<void*>(keeperKey()));
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_setfenv(L, -2);
    return;
  }
  if (!life.IsEmpty())
  {
    result->m_Life = life;
    return;
  }
  if (firstWord(owner) != dispatch() || lua_objlen(L, holder) < sizeof(UserdataPtr))
    return;
  const auto* pointer = static_cast<const UserdataPtr*>(owner);
  if (!pointer->m_Life.IsEmpty())
    result->m_Life = pointer->m_Life;
  else
    shareKeeper(L, holder);
}

void UserdataPtr::release()
{
  m_Object = nullptr;
  m_Released = true;
}
}
