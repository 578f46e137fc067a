#include "script/LuaScriptFile.h"

#include "core/ReadFailure.h"
#include "script/LuaSystem.h"

#include <lua.hpp>

LuaScriptFile::LuaScriptFile(lua_State* L, std::string path)
  : m_L(L), m_Chunk(LUA_REFNIL), m_Path(std::move(path))
{
}

LuaScriptFile::~LuaScriptFile()
{
  if (HasChunk())
    luaL_unref(m_L, LUA_REGISTRYINDEX, m_Chunk);
}

bool LuaScriptFile::HasChunk() const
{
  return m_Chunk != LUA_REFNIL && m_Chunk != LUA_NOREF;
}

bool LuaScriptFile::Load()
{
  const int top = lua_gettop(m_L);
  const int status = luaL_loadfile(m_L, m_Path.c_str());
  if (status != 0)
  {
    // A script that is there but cannot be read is named with the system's
    // reason, as every data file is; the chunk read before stays.  (Lua's
    // own message covers a missing one.)
    const Util::ReadFailure failure =
      status == LUA_ERRFILE ? Util::ProbeRead(m_Path) : Util::ReadFailure();
    if (failure.Failed() && !failure.Missing())
      LuaSystem::PrintError(Util::CannotRead("script", m_Path, failure));
    else
      LuaSystem::ReportError(m_L, status);
    lua_settop(m_L, top);
    return false;
  }
  if (HasChunk())
    luaL_unref(m_L, LUA_REGISTRYINDEX, m_Chunk);
  m_Chunk = luaL_ref(m_L, LUA_REGISTRYINDEX);
  lua_settop(m_L, top);

  // A callback may add or remove callbacks of this file: run a snapshot and
  // skip the entries removed meanwhile.
  const std::vector<const void*> owners = [this] {
    std::vector<const void*> list;
    for (const Entry& entry : m_Callbacks)
      list.push_back(entry.owner);
    return list;
  }();
  for (const void* owner : owners)
  {
    for (const Entry& entry : m_Callbacks)
    {
      if (entry.owner != owner)
        continue;
      const Callback callback = entry.callback;
      callback();
      break;
    }
  }
  return true;
}

void LuaScriptFile::AddReloadCallback(const void* owner, Callback callback)
{
  if (HasReloadCallback(owner))
    return;
  m_Callbacks.push_back(Entry{owner, std::move(callback)});
}

void LuaScriptFile::RemoveReloadCallbacks(const void* owner)
{
  std::vector<Entry> kept;
  for (Entry& entry : m_Callbacks)
    if (entry.owner != owner)
      kept.push_back(std::move(entry));
  m_Callbacks = std::move(kept);
}

bool LuaScriptFile::HasReloadCallback(const void* owner) const
{
  for (const Entry& entry : m_Callbacks)
    if (entry.owner == owner)
      return true;
  return false;
}

void LuaScriptFile::PushChunk(lua_State* L) const
{
  if (HasChunk())
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Chunk);
  else
    lua_pushnil(L);
}
