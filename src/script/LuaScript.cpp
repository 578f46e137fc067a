/*
 * Runs a cached script chunk in an environment table of its own and keeps registry references to
 * functions found there. Load comes first, since it picks the file; Run then executes the chunk,
 * and RegisterFunction looks in the environment that chunk last received. A reload of the file
 * returns through the callback Load registered, which leads to Run and then to the owner's
 * callback. Each registry slot belongs to one object, so copying takes new slots and destruction
 * releases them.
 */
#include "script/LuaScript.h"

#include "script/LuaScriptFile.h"
#include "script/LuaSystem.h"

#include <lua.hpp>

namespace
{
int CopyRef(lua_State* L, int ref)
{
  if (!L || ref == LUA_REFNIL || ref == LUA_NOREF)
    return LUA_REFNIL;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  // luaL_ref pops the value and gives it a second slot, so the original and the copy can each
  // release their own.
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void ReleaseRef(lua_State* L, int ref)
{
  if (ref != LUA_REFNIL && ref != LUA_NOREF)
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}
}

LuaScript::LuaScript(const LuaScript& other)
{
  CopyFrom(other);
}

LuaScript& LuaScript::operator=(const LuaScript& other)
{
  if (this != &other)
  {
    // Unbind must precede CopyFrom, which resets m_WatchedFile to -1: the old file would otherwise
    // keep a callback to this object. The function list is emptied first because CopyFrom appends
    // to it.
    Unbind();
    ReleaseFunctions();
    m_Values.clear();
    CopyFrom(other);
  }
  return *this;
}

LuaScript::~LuaScript()
{
  Unbind();
  ReleaseFunctions();
}

void LuaScript::CopyFrom(const LuaScript& other)
{
  lua_State* L = LuaSystem::Get().GetState();
  for (const Function& function : other.m_Functions)
    m_Functions.push_back(Function{function.name, CopyRef(L, function.ref)});
  m_Values = other.m_Values;
  m_Setup = other.m_Setup;
  m_FileIndex = other.m_FileIndex;
  m_OnReload = other.m_OnReload;
  // A copy is not registered for reloads until it is loaded itself.
  m_WatchedFile = -1;
}

const Meta::Data* LuaScript::GetType() const
{
  return LuaSystem::FindType("LuaScript");
}

void LuaScript::Unbind()
{
  if (m_WatchedFile < 0 || !LuaSystem::Exists())
    return;
  if (LuaScriptFile* file = LuaSystem::Get().GetScriptFile(m_WatchedFile))
    file->RemoveReloadCallbacks(this);
  m_WatchedFile = -1;
}

void LuaScript::ReleaseFunctions()
{
  // Exists is tested first because Get would create the system. Once the state is closed its
  // registry is gone, so the entries are dropped without luaL_unref.
  if (!LuaSystem::Exists() || !LuaSystem::Get().GetState())
  {
    m_Functions.clear();
    return;
  }
  lua_State* L = LuaSystem::Get().GetState();
  for (Function& function : m_Functions)
    ReleaseRef(L, function.ref);
  m_Functions.clear();
}

void LuaScript::Load(const std::string& path, EnvironmentSetup setup)
{
  m_Setup = std::move(setup);
  // A script bound again leaves the reloads of its earlier file.
  Unbind();
  LuaSystem& system = LuaSystem::Get();
  // A new file gets its first load inside LoadScript, before the callback below exists, so that
  // load does not trigger Reload.
  m_FileIndex = system.LoadScript(path);
  if (LuaScriptFile* file = system.GetScriptFile(m_FileIndex))
  {
    file->AddReloadCallback(this, [this] { Reload(); });
    m_WatchedFile = m_FileIndex;
  }
}

void LuaScript::Run()
{
  LuaSystem& system = LuaSystem::Get();
  LuaScriptFile* file = system.GetScriptFile(m_FileIndex);
  if (!file || !file->HasChunk())
    return;
  lua_State* L = system.GetState();
  const int top = lua_gettop(L);
  file->PushChunk(L);
  // The environment is set on the shared chunk itself and replaces the one from the previous run.
  // Functions created by the run keep this table even after another script runs the same chunk.
  CreateEnvironment(L);
  const int status = lua_pcall(L, 0, LUA_MULTRET, 0);
  LuaSystem::ReportError(L, status);
  lua_settop(L, top);
}

void LuaScript::CreateEnvironment(lua_State* L)
{
  lua_newtable(L);
  lua_newtable(L);
  // The globals table itself, whatever scripts did to "_G".
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  if (m_Setup)
  {
    const int top = lua_gettop(L);
    m_Setup(L);
    // Drops whatever the setup left above the environment, which lua_setfenv needs on top with the
    // chunk right below it.
    lua_settop(L, top);
  }
  lua_setfenv(L, -2);
}

void LuaScript::RegisterFunction(const std::string& name)
{
  LuaSystem& system = LuaSystem::Get();
  lua_State* L = system.GetState();
  int ref = LUA_REFNIL;
  LuaScriptFile* file = system.GetScriptFile(m_FileIndex);
  if (file && file->HasChunk())
  {
    const int top = lua_gettop(L);
    file->PushChunk(L);
    // This is the environment of the chunk's most recent run by whichever script, so register
    // names before another script runs the same file.
    lua_getfenv(L, -1);
    if (lua_istable(L, -1))
    {
      lua_pushstring(L, name.c_str());
      // A raw read skips the __index fallback, so a global of the same name is not found. For a
      // missing name it pushes nil, which luaL_ref turns into LUA_REFNIL.
      lua_rawget(L, -2);
      ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
  }
  RegisterFunction(name, ref);
}

void LuaScript::RegisterFunction(const std::string& name, int ref)
{
  lua_State* L = LuaSystem::Get().GetState();
  for (Function& function : m_Functions)
  {
    if (function.name == name)
    {
      ReleaseRef(L, function.ref);
      function.ref = ref;
      return;
    }
  }
  m_Functions.push_back(Function{name, ref});
}

LuaScript::FunctionList::const_iterator LuaScript::FindFunction(const std::string& name) const
{
  for (auto it = m_Functions.begin(); it != m_Functions.end(); ++it)
    if (it->name == name)
      return it;
  return m_Functions.end();
}

int LuaScript::GetFunction(const std::string& name) const
{
  const auto it = FindFunction(name);
  return it == m_Functions.end() ? LUA_REFNIL : it->ref;
}

void LuaScript::Reload()
{
  Run();
  // Values the rerun itself added go too. The function references still point to the previous run
  // until the names are registered again.
  m_Values.clear();
  if (m_OnReload)
  {
    // The local copy keeps the running function alive if it calls SetReloadCallback on this
    // script.
    const ReloadCallback callback = m_OnReload;
    callback();
  }
}

bool LuaScript::FindProperty(const std::string& name) const
{
  for (const auto& value : m_Values)
    if (value.first == name)
      return true;
  return false;
}

int LuaScript::GetProperty(lua_State* L, const char* name) const
{
  for (const auto& value : m_Values)
  {
    if (value.first == name)
    {
      value.second.push(L);
      return 1;
    }
  }
  return 0;
}

void LuaScript::SetProperty(const std::string& name, lua_State* L)
{
  LuaSystem& system = LuaSystem::Get();
  lua_State* main = system.GetState();
  // The value arrives in the main state, whichever state assigned it.
  system.MoveValue(L, 3);
  luabridge::LuaRef value(main, -1, luabridge::FromStack());
  lua_pop(main, 1);
  for (auto& entry : m_Values)
  {
    if (entry.first == name)
    {
      entry.second = std::move(value);
      return;
    }
  }
  // Nil gets no special treatment: a name assigned nil keeps its entry, and FindProperty still
  // reports it.
  m_Values.emplace_back(name, std::move(value));
}
