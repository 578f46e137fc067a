#pragma once
#include "script/luabridge/Keys.h"

#include <string>

// The seams between the reflection layer and the script binding.
//
// Registration routines run the whole registration sequence now; the steps that
// concern scripts call the hooks below.  The templated hooks stand where the
// script binding needs the class's type (its class binder, its constructors,
// its value handler, pushing a copy of a value); their bodies do nothing until
// the Lua system fills them in.  The two steps that do not need the type go
// through Meta::ScriptBinding, an interface the Lua system installs when it is
// created (tests install a recording one).

struct lua_State;

namespace Meta
{
class Data;

// The class being bound: the binding library's view of the class tables that
// the Lua-bind operations of entries store into.  Defined by the script binding.
struct ScriptClass;

// The non-templated half of the script side of a registration.
class ScriptBinding
{
public:
  virtual ~ScriptBinding() = default;
  // Step 2 of every registration: make sure the Lua system exists and empty its
  // list of pending script constructors.
  virtual void BeginRegistration() {}
  // Last step: hand the finished record over with its order key.
  virtual void AddClass(Data& record, int orderKey) {}
};

// The installed binding (a do-nothing one until something is installed).
ScriptBinding& GetScriptBinding();
// Installs a binding (not owned; null restores the do-nothing one) and returns
// the previous one.
ScriptBinding* SetScriptBinding(ScriptBinding* binding);

namespace ScriptHooks
{
// A new class binder for T becomes the current one.
template <class T>
void SetClass();

// A class binder that binds T together with its base replaces the current one.
template <class T, class Base>
void SetDerivedClass();

// A script constructor of T taking Args is appended to the constructor list.
// (The constructor signature in T's record is appended by the registration.)
template <class T, class... Args>
void AddConstructor();

// Enters the script value handler of T in the value-handler registry under
// the name (defined with the registry, reflection/LuaProperty.h).
template <class T>
void RegisterValueHandler(const std::string& name);

// Pushes a copy of `value` onto the Lua stack as a value of T's script class.
template <class T>
void PushValue(lua_State* state, const T& value);

// The address that identifies T's class tables in the Lua registry: one
// distinct static key per type, the binding library's class key.
template <class T>
const void* ClassKey()
{
  return luabridge::ClassKey<T>::classKey();
}
}
}

// The Lua system supplies the bodies of the hooks above.
#include "script/ScriptHookBodies.h"
