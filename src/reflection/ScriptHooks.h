#pragma once
#include "luabridge/Keys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The seams between the reflection layer and the script binding.
//
// Registration routines run the whole registration sequence now; the steps that
// concern scripts call the hooks below.  The templated hooks stand where the
// script binding needs the class's type (its class binder, its constructors,
// its value handler, pushing a copy of a value); they make the typed objects
// (ScriptClassBinding.h) and hand them to Meta::ScriptBinding, an interface
// the Lua system installs when it is created (tests install a recording one).
// Until one is installed the script steps do nothing.

struct lua_State;

namespace Meta
{
class Data;
class ScriptClassBinder;
class ScriptConstructor;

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
  // Step 3 (and the base class): the class binder of the registration in
  // progress, replacing the current one.
  virtual void SetClass(std::shared_ptr<ScriptClassBinder> binder) {}
  // A script constructor, appended to the constructor list.
  virtual void AddConstructor(std::shared_ptr<ScriptConstructor> constructor) {}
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

// The Lua-bind operations of the entry families (their BindLua calls the
// one that fits, only when the entry is exposed).  Each stores closures
// into the tables of the class being bound.
//
// A data member of type T at the byte offset in objects of C.
template <class C, class T>
void BindData(ScriptClass& scriptClass, const std::string& name, std::uint32_t offset,
              bool writable);
// A property through a getter and (unless null) a setter member function.
template <class C, class G, class S>
void BindProperty(ScriptClass& scriptClass, const std::string& name, G (C::*getter)() const,
                  void (C::*setter)(S));
// A read-only property through a getter member function.
template <class C, class G>
void BindProperty(ScriptClass& scriptClass, const std::string& name, G (C::*getter)() const);
// A read-only property through a function object.
template <class C, class T>
void BindFunctionProperty(ScriptClass& scriptClass, const std::string& name,
                          const std::function<T(const C&)>& getter);
// A property whose function objects move the value through the Lua stack.
template <class C>
void BindRawProperty(ScriptClass& scriptClass, const std::string& name,
                     const std::function<int(const C&, lua_State*)>& getter,
                     const std::function<int(C&, lua_State*)>& setter);
// A static property; an empty setter makes it read-only.
template <class G, class S>
void BindStaticProperty(ScriptClass& scriptClass, const std::string& name,
                        const std::function<G()>& getter, const std::function<void(S)>& setter);
// The handlers of names a class does not bind (script-added values).
using NewPropertyGetter = std::function<int(void* object, const char* key, lua_State* state)>;
using NewPropertySetter = std::function<void(void* object, const char* key, lua_State* state)>;
void BindNewPropertyHandler(ScriptClass& scriptClass, NewPropertyGetter getter,
                            NewPropertySetter setter);
// A method: a member function (constant or not) or a static function.  A raw
// method (which takes the Lua state and returns its result count) is bound
// as such when its signature allows it.
template <class Function>
void BindMethod(ScriptClass& scriptClass, const std::string& name, Function function, bool raw);
// One candidate of the overload group of the name.
template <class Function>
void BindOverload(ScriptClass& scriptClass, const std::string& name, Function function);
}
}

// The bodies of the hooks above.
#include "reflection/ScriptEntryBinding.h"
#include "reflection/ScriptHookBodies.h"
