#pragma once
// The bodies of the reflection layer's registration hooks: a registration
// hands its class binder and script constructors to the installed script
// binding, and values of reflected classes are pushed into scripts as value
// userdata.
#include "reflection/ScriptClassBinding.h"
#include "reflection/ScriptHooks.h"

#include <memory>

namespace Meta
{
namespace ScriptHooks
{
template <class T>
void SetClass()
{
  GetScriptBinding().SetClass(std::make_shared<ScriptClassBinderOf<T>>());
}

template <class T, class Base>
void SetDerivedClass()
{
  GetScriptBinding().SetClass(std::make_shared<DerivedScriptClassBinder<T, Base>>());
}

template <class T, class... Args>
void AddConstructor()
{
  GetScriptBinding().AddConstructor(std::make_shared<ScriptConstructorOf<T, Args...>>());
}

template <class T>
void PushValue(lua_State* state, const T& value)
{
  luabridge::UserdataValue<T>::push(state, value);
}
}
}
