// Moving a value from another Lua state into the main state: the stand-in for
// the one service of Lua Lanes that the engine uses.
#include "script/LuaSystem.h"

#include "core/GameLog.h"
#include "luabridge/Keys.h"
#include "luabridge/Userdata.h"

#include "reflection/ClassInfo.h"
#include "reflection/Data.h"

#include <lua.hpp>

#include <mutex>
#include <string>

namespace
{
// Tables nested deeper than this are not copied: each level takes stack
// slots of both states, and Lua's stacks end at a few thousand slots.
constexpr int kMaxDepth = 1000;

class DeepCopy
{
public:
  DeepCopy(lua_State* from, lua_State* to) : m_From(from), m_To(to)
  {
    // Tables already copied, by their address in the source state.
    lua_newtable(m_To);
    m_Seen = lua_gettop(m_To);
  }
  ~DeepCopy() { lua_remove(m_To, m_Seen); }

  // Whether tables nested deeper than kMaxDepth were left out (as nil).
  bool WasCut() const { return m_Cut; }

  // Pushes onto the target a copy of the source value at the index.  Never
  // raises a Lua error: it would leave the target state (not the script's)
  // unprotected and any lock held; what cannot be copied arrives as nil.
  void Push(int index)
  {
    if (index < 0 && index > LUA_REGISTRYINDEX)
      index = lua_gettop(m_From) + 1 + index;
    switch (lua_type(m_From, index))
    {
    case LUA_TBOOLEAN: lua_pushboolean(m_To, lua_toboolean(m_From, index)); break;
    case LUA_TNUMBER: lua_pushnumber(m_To, lua_tonumber(m_From, index)); break;
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(m_From, index, &length);
      lua_pushlstring(m_To, text, length);
      break;
    }
    case LUA_TLIGHTUSERDATA: lua_pushlightuserdata(m_To, lua_touserdata(m_From, index)); break;
    case LUA_TTABLE: PushTable(index); break;
    case LUA_TUSERDATA: PushObject(index); break;
    default:
      // nil, functions and threads do not cross.
      lua_pushnil(m_To);
      break;
    }
  }

private:
  void PushTable(int index)
  {
    if (m_Depth >= kMaxDepth || !lua_checkstack(m_To, 4) || !lua_checkstack(m_From, 3))
    {
      m_Cut = true;
      lua_pushnil(m_To);
      return;
    }
    const void* address = lua_topointer(m_From, index);
    lua_pushlightuserdata(m_To, const_cast<void*>(address));
    lua_rawget(m_To, m_Seen);
    if (lua_istable(m_To, -1))
      return;
    lua_pop(m_To, 1);

    lua_newtable(m_To);
    lua_pushlightuserdata(m_To, const_cast<void*>(address));
    lua_pushvalue(m_To, -2);
    lua_rawset(m_To, m_Seen);

    ++m_Depth;
    lua_pushnil(m_From);
    while (lua_next(m_From, index) != 0)
    {
      Push(-2);
      Push(-1);
      if (lua_isnil(m_To, -2) || lua_isnil(m_To, -1))
        lua_pop(m_To, 2);
      else
        lua_rawset(m_To, -3);
      lua_pop(m_From, 1);
    }
    --m_Depth;
  }

  // Bound objects: engine objects are pushed again by address; values are
  // copied through their type record.
  void PushObject(int index)
  {
    luabridge::Userdata* ud = luabridge::Userdata::getUserdata(m_From, index);
    if (!ud || !ud->getPointer())
    {
      lua_pushnil(m_To);
      return;
    }
    lua_getmetatable(m_From, index);
    lua_pushlightuserdata(m_From, const_cast<void*>(luabridge::Keys::classTagKey()));
    lua_rawget(m_From, -2);
    const void* classKey = lua_touserdata(m_From, -1);
    lua_pop(m_From, 1);
    lua_pushliteral(m_From, "__type");
    lua_rawget(m_From, -2);
    std::string type = lua_isstring(m_From, -1) ? lua_tostring(m_From, -1) : "";
    lua_pop(m_From, 2);

    if (auto* pointer = dynamic_cast<luabridge::UserdataPtr*>(ud))
    {
      luabridge::UserdataPtr::push(m_To, ud->getPointer(), classKey);
      // A reference into an object (one of its members) ends with it, here too.
      luabridge::UserdataPtr::keepAlongside(m_To, -1, *pointer);
      return;
    }
    const Meta::Data* record = Meta::Data::Find(type);
    const Meta::ClassInfo* info = record ? record->GetClassInfo() : nullptr;
    const int top = lua_gettop(m_To);
    if (info && info->IsCopyable())
      info->PushLua(m_To, ud->getPointer());
    lua_settop(m_To, top + 1);
  }

  lua_State* m_From;
  lua_State* m_To;
  int m_Seen;
  int m_Depth = 0;
  bool m_Cut = false;
};

// Pushes onto `to` the value at the index of `from`: as it is when both
// belong to one universe, else as a deep copy, made holding `mutex` when
// one is given.
void Move(lua_State* from, int index, lua_State* to, std::mutex* mutex)
{
  if (!to || !from)
    return;
  if (index < 0 && index > LUA_REGISTRYINDEX)
    index = lua_gettop(from) + 1 + index;
  if (from == to)
  {
    lua_pushvalue(to, index);
    return;
  }
  if (LuaSystem::SameUniverse(from, to))
  {
    lua_pushvalue(from, index);
    lua_xmove(from, to, 1);
    return;
  }
  bool cut = false;
  {
    std::unique_lock<std::mutex> lock;
    if (mutex)
      lock = std::unique_lock<std::mutex>(*mutex);
    DeepCopy copy(from, to);
    copy.Push(index);
    cut = copy.WasCut();
  }
  if (cut)
  {
    luaL_where(from, 1);
    const std::string where = lua_tostring(from, -1);
    lua_pop(from, 1);
    EH_ERROR(where + "a value moved from another Lua state is too deeply nested: tables deeper "
                     "than " +
             std::to_string(kMaxDepth) + " levels were left out");
  }
}
}

void LuaSystem::MoveValue(lua_State* from, int index)
{
  Move(from, index, m_State, m_MainMutex.get());
}

void LuaSystem::MoveValueLocked(lua_State* from, int index)
{
  Move(from, index, m_State, nullptr);
}

bool LuaSystem::SameUniverse(lua_State* a, lua_State* b)
{
  lua_pushvalue(a, LUA_REGISTRYINDEX);
  const void* registryA = lua_topointer(a, -1);
  lua_pop(a, 1);
  lua_pushvalue(b, LUA_REGISTRYINDEX);
  const void* registryB = lua_topointer(b, -1);
  lua_pop(b, 1);
  return registryA == registryB;
}
