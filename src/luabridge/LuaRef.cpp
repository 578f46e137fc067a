/*
 * Keeps Lua values alive through registry slots. Copying takes a new slot, while moving hands the
 * slot over and leaves the source nil, so no slot is released twice. States marked closed go into
 * one mutex-guarded set shared by the whole process; copying and releasing consult it first, so a
 * reference that outlives its marked state makes no Lua call on it.
 */
#include "luabridge/LuaRef.h"

#include <mutex>
#include <unordered_set>
#include <utility>

namespace luabridge
{
namespace
{
std::mutex& ClosedMutex()
{
  static std::mutex mutex;
  return mutex;
}

std::unordered_set<const lua_State*>& ClosedStates()
{
  static std::unordered_set<const lua_State*> states;
  return states;
}

bool IsClosed(const lua_State* L)
{
  std::lock_guard<std::mutex> lock(ClosedMutex());
  return ClosedStates().count(L) != 0;
}
}

void LuaRef::markStateClosed(lua_State* L)
{
  std::lock_guard<std::mutex> lock(ClosedMutex());
  ClosedStates().insert(L);
}

LuaRef::LuaRef(lua_State* L, int index, FromStack) : m_L(L)
{
  lua_pushvalue(L, index);
  m_Ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRef LuaRef::adopt(lua_State* L, int ref)
{
  LuaRef result(L);
  result.m_Ref = ref;
  return result;
}

LuaRef::LuaRef(const LuaRef& other) : m_L(other.m_L)
{
  // A copy of a reference into a closed state keeps the state pointer but stays nil.
  if (m_L && !other.isNil() && !IsClosed(m_L))
  {
    other.push();
    m_Ref = luaL_ref(m_L, LUA_REGISTRYINDEX);
  }
}

LuaRef::LuaRef(LuaRef&& other) noexcept : m_L(other.m_L), m_Ref(other.m_Ref)
{
  other.m_Ref = LUA_REFNIL;
}

LuaRef& LuaRef::operator=(const LuaRef& other)
{
  if (this != &other)
  {
    LuaRef copy(other);
    *this = std::move(copy);
  }
  return *this;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept
{
  if (this != &other)
  {
    // Must run before m_L changes, since the old slot lies in the old state's registry.
    reset();
    m_L = other.m_L;
    m_Ref = other.m_Ref;
    other.m_Ref = LUA_REFNIL;
  }
  return *this;
}

LuaRef::~LuaRef()
{
  reset();
}

void LuaRef::reset()
{
  if (m_L && !isNil() && !IsClosed(m_L))
    luaL_unref(m_L, LUA_REGISTRYINDEX, m_Ref);
  m_Ref = LUA_REFNIL;
}

void LuaRef::push() const
{
  push(m_L);
}

void LuaRef::push(lua_State* L) const
{
  if (isNil())
    lua_pushnil(L);
  else
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
}

int LuaRef::release()
{
  const int ref = m_Ref;
  m_Ref = LUA_REFNIL;
  return ref;
}
}
