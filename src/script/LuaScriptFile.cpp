#include "script/LuaScriptFile.h"

#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "script/LuaSystem.h"

#include <lua.hpp>

#include <algorithm>

int LoadScriptChunk(lua_State* L, const std::string& path, Util::ReadFailure* failure)
{
  std::string text;
  Util::ReadFailure failed;
  const bool read = Util::ReadFileBytes(path, text, &failed);
  if (failure)
    *failure = failed;
  if (!read)
  {
    lua_pushfstring(L, "cannot open %s: %s", path.c_str(), failed.Reason().c_str());
    return LUA_ERRFILE;
  }
  Util::DropByteOrderMark(text);
  // An interpreter line ("#!...") is no Lua; its line end stays, so that
  // the lines keep their numbers.
  if (!text.empty() && text.front() == '#')
    text.erase(0, std::min(text.find('\n'), text.size()));
  const std::string chunkName = "@" + path;
  return luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str());
}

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
  Util::ReadFailure failure;
  const int status = LoadScriptChunk(m_L, m_Path, &failure);
  if (status != 0)
  {
    // A script that is there but cannot be read is named with the system's
    // reason, as every data file is; the chunk read before stays.  (Lua's
    // own message covers a missing one.)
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
