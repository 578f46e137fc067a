#include "script/Coroutine.h"

#include "luabridge/LuaTraceback.h"
#include "luabridge/Userdata.h"
#include "script/LuaSystem.h"
#include "script/ScriptInterrupt.h"

#include "reflection/Registrar.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

namespace
{
lua_State* MainState()
{
  return LuaSystem::Exists() ? LuaSystem::Get().GetState() : nullptr;
}

int CopyRef(lua_State* L, int ref)
{
  if (!L || ref == LUA_REFNIL || ref == LUA_NOREF)
    return LUA_REFNIL;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}
}

Coroutine::Coroutine(lua_State* L)
{
  LuaSystem& system = LuaSystem::Get();
  lua_State* main = system.GetState();
  if (!main || !L)
    return;
  // The function lives in the main state, whichever state made the coroutine.
  system.MoveValue(L, -1);
  m_Function = luaL_ref(main, LUA_REGISTRYINDEX);
  lua_pop(L, 1);

  lua_State* thread = lua_newthread(main);
  lua_rawgeti(thread, LUA_REGISTRYINDEX, m_Function);
  m_Thread = luaL_ref(main, LUA_REGISTRYINDEX);
}

Coroutine::Coroutine(const Coroutine& other)
{
  CopyFrom(other);
}

Coroutine& Coroutine::operator=(const Coroutine& other)
{
  if (this != &other)
  {
    Release();
    CopyFrom(other);
  }
  return *this;
}

Coroutine::~Coroutine()
{
  Release();
}

void Coroutine::CopyFrom(const Coroutine& other)
{
  lua_State* main = MainState();
  m_Thread = CopyRef(main, other.m_Thread);
  m_Function = CopyRef(main, other.m_Function);
  loop = other.loop;
  m_Dead = other.m_Dead;
}

void Coroutine::Release()
{
  lua_State* main = MainState();
  if (main)
  {
    luaL_unref(main, LUA_REGISTRYINDEX, m_Thread);
    luaL_unref(main, LUA_REGISTRYINDEX, m_Function);
  }
  m_Thread = LUA_REFNIL;
  m_Function = LUA_REFNIL;
}

const Meta::Data* Coroutine::GetMeta() const
{
  return &Meta::TypeOf<Coroutine>();
}

int Coroutine::resume(lua_State* L)
{
  if (m_Dead)
    return kDead;
  const int arguments = lua_gettop(L) - 1;

  // The registry is shared by every thread of the state, so the thread is
  // reached from the calling state itself: a resume from inside another
  // coroutine finds it too, and the main state's stack is never touched.
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_Thread);
  lua_State* thread = lua_tothread(L, -1);
  lua_pop(L, 1);
  if (!thread)
  {
    LuaSystem::PrintError("Coroutine does not exist!");
    return kFinished;
  }

  // A coroutine that is running (or waiting for one it resumed) cannot be
  // resumed; Lua would answer by cutting that thread's stack, so the call is
  // refused before it reaches Lua.  The coroutine itself goes on.
  lua_Debug active;
  if (lua_status(thread) == 0 && lua_getstack(thread, 0, &active))
  {
    LuaSystem::PrintError("cannot resume non-suspended coroutine");
    return LUA_ERRRUN;
  }

  // Only the value at index 1 stays: the function of a fresh (or restarted)
  // run; what a finished step left is dropped.
  while (lua_gettop(thread) >= 2)
    lua_remove(thread, 2);

  if (arguments > 0)
  {
    lua_checkstack(thread, arguments);
    for (int i = 2; i <= arguments + 1; ++i)
      lua_pushvalue(L, i);
    lua_xmove(L, thread, arguments);
  }
  int status = 0;
  {
    const ScriptInterrupt::RunningThread running(thread);
    status = lua_resume(thread, arguments);
  }

  if (status == 0)
  {
    lua_settop(thread, 0);
    if (loop)
      lua_rawgeti(thread, LUA_REGISTRYINDEX, m_Function);
    return kFinished;
  }
  if (status == LUA_YIELD)
    return kYielded;

  // The error value is described in the calling state: the dead thread
  // runs nothing more.
  lua_xmove(thread, L, 1);
  const std::string message = LuaSystem::ErrorText(L, -1);
  lua_pop(L, 1);
  const int top = lua_gettop(L);
  luaL_traceback(L, thread, message.c_str(), 0);
  LuaSystem::PrintError(lua_tostring(L, -1));
  lua_settop(L, top);
  m_Dead = true;
  return status;
}

int Coroutine::MakeCoroutine(lua_State* L)
{
  if (lua_gettop(L) == 0)
    lua_pushnil(L);
  lua_settop(L, 1);
  Coroutine coroutine(L);
  luabridge::UserdataValue<Coroutine>::push(L, coroutine);
  return 1;
}

template <>
void Meta::Register<Coroutine>(Meta::Data& record)
{
  Meta::Registrar<Coroutine> r(record, "Coroutine",
                               Meta::DerivedClassInfoNoConstructors<Coroutine>::Instance());
  r.ValueHandler();
  r.AddMethod("resume", &Coroutine::resume).SetExpose();
  r.AddMember("loop", &Coroutine::loop).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
