#pragma once
// The bodies of the reflection layer's registration hooks: a registration
// installs its class binder and script constructors in the Lua system, and
// values of reflected classes are pushed into scripts as value userdata.
#include "reflection/ScriptHooks.h"
#include "script/LuaBinding.h"

namespace Meta
{
namespace ScriptHooks
{
template <class T>
void SetClass()
{
  LuaSystem::Get().SetClass<T>();
}

template <class T, class Base>
void SetDerivedClass()
{
  LuaSystem::Get().SetDerivedClass<T, Base>();
}

template <class T, class... Args>
void AddConstructor()
{
  LuaSystem::Get().AddConstructor<T, Args...>();
}

template <class T>
void PushValue(lua_State* state, const T& value)
{
  luabridge::UserdataValue<T>::push(state, value);
}
}
}
