#pragma once
// The typed registration steps of the Lua system: class binders and script
// constructors made for a class and installed as the current ones.
#include "reflection/ScriptClassBinding.h"
#include "script/LuaSystem.h"

#include <memory>

template <class T>
void LuaSystem::SetClass()
{
  SetClassBinder(std::make_shared<Class<T>>());
}

template <class T, class Base>
void LuaSystem::SetDerivedClass()
{
  SetClassBinder(std::make_shared<DerivedClass<T, Base>>());
}

template <class T, class... Args>
void LuaSystem::AddConstructor()
{
  AddConstructor(std::make_shared<Constructor<T, Args...>>());
}
