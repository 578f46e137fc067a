#include "script/LuaGlobals.h"

#include "luabridge/Debug.h"
#include "luabridge/Userdata.h"
#include "script/Coroutine.h"
#include "script/LuaScriptFile.h"
#include "script/LuaSystem.h"

#include "core/Debugger.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace LuaGlobals
{
namespace
{
// The text of the value at the index, for messages.
std::string TextOf(lua_State* L, int index)
{
  if (lua_isstring(L, index))
    return lua_tostring(L, index);
  if (lua_isnone(L, index))
    return "(no message)";
  return std::string("(") + luaL_typename(L, index) + ")";
}

// fatal(message): a FATAL report; Ignore silences it for the rest of the run.
int l_fatal(lua_State* L)
{
  EH_FATAL(TextOf(L, lua_gettop(L)));
  return 0;
}

// print(...): every argument as the debugging functions show values, with
// nothing between them, then a line end.
int l_print(lua_State* L)
{
  const int count = lua_gettop(L);
  for (int i = 1; i <= count; ++i)
    luabridge::Lua_PrintIndex(L, i);
  std::cout << std::endl;
  return 0;
}

int l_nothing(lua_State*)
{
  return 0;
}

// Traps into a debugger when one is attached; a no-op otherwise.
int l_debug_break(lua_State*)
{
  if (Platform::DebuggerAttached())
    Platform::BreakIntoDebugger();
  return 0;
}

int l_stackDump(lua_State* L)
{
  luabridge::Lua_stackDump(L);
  return 0;
}

// Pushes a plain copy of the bound object at the index; 1 when pushed.
int PushPlainObject(lua_State* L, int index)
{
  luabridge::Userdata* ud = luabridge::Userdata::getUserdata(L, index);
  if (ud && ud->isReleased())
    return luabridge::Userdata::missingObjectError(L, index);
  if (!ud || !ud->getPointer())
    return 0;
  lua_getmetatable(L, index);
  lua_pushliteral(L, "__type");
  lua_rawget(L, -2);
  const std::string name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 2);
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, "Enum") == 0)
  {
    lua_pushinteger(L, *static_cast<const int*>(ud->getPointer()));
    return 1;
  }
  const Meta::Data* record = Meta::Data::Find(name);
  const Meta::ClassInfo* info = record ? record->GetClassInfo() : nullptr;
  if (!info || !info->IsCopyable())
    return 0;
  const int top = lua_gettop(L);
  info->PushLua(L, ud->getPointer());
  return lua_gettop(L) > top ? 1 : 0;
}

// Value(v): a plain value: copies of bound objects, the number of an
// enumeration value, the referenced value of a property reference.
int l_Value(lua_State* L)
{
  const int index = lua_gettop(L);
  if (index == 0)
    return 0;
  switch (lua_type(L, index))
  {
  case LUA_TUSERDATA: return PushPlainObject(L, index);
  case LUA_TTABLE: {
    lua_pushliteral(L, "__copy");
    lua_rawget(L, index);
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    if (lua_type(L, -1) == LUA_TUSERDATA)
      return PushPlainObject(L, lua_gettop(L));
    return 1;
  }
  case LUA_TFUNCTION:
  case LUA_TTHREAD:
  case LUA_TLIGHTUSERDATA: return 0;
  default: lua_pushvalue(L, index); return 1;
  }
}

// loadfile(path): the cached chunk of the file (loaded when new), in the
// global environment; when the file changes, Global.lua runs again.
int l_loadfile(lua_State* L)
{
  const std::string path = luaL_checkstring(L, 1);
  LuaSystem& system = LuaSystem::Get();
  // A script may write either separator; the file is known by its "/" path.
  LuaScriptFile* file = system.GetScriptFile(system.LoadScript(Util::NormalizePath(path)));
  if (!file)
    return luaL_error(L, "cannot load %s", path.c_str());
  if (!file->HasReloadCallback(nullptr))
    file->AddReloadCallback(nullptr, [] { LuaSystem::Get().ReloadGlobals(); });
  if (!file->HasChunk())
  {
    lua_pushnil(L);
    lua_pushfstring(L, "cannot load %s", path.c_str());
    return 2;
  }
  file->PushChunk(L);
  return 1;
}

// CheckIfPtr(v): true for a bound object that refers to an engine object.
int l_CheckIfPtr(lua_State* L)
{
  luabridge::Userdata* ud = luabridge::Userdata::getUserdata(L, lua_gettop(L));
  lua_pushboolean(L, dynamic_cast<luabridge::UserdataPtr*>(ud) != nullptr);
  return 1;
}

const luaL_Reg s_Functions[] = {
  {"fatal", &l_fatal},
  {"print", &l_print},
  {"info", &l_nothing},
  {"log", &l_nothing},
  {"debug_break", &l_debug_break},
  {"__debugbreak", &l_debug_break},
  {"stackDump", &l_stackDump},
  {"MakeCoroutine", &Coroutine::MakeCoroutine},
  {"Value", &l_Value},
  {"loadfile", &l_loadfile},
  {"CheckIfPtr", &l_CheckIfPtr},
  {nullptr, nullptr},
};
}

const luaL_Reg* Functions()
{
  return s_Functions;
}

int Panic(lua_State* L)
{
  LuaSystem::PrintError(lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)");
  EH_FATAL("OH GOD LUA DIED.");
  return 0;
}
}
