/*
 * Passes each reflected entry on to the class builder held by ScriptClass. The C++ type of the
 * entry picks the builder call at compile time; where the type does not settle it, a null setter
 * or the raw flag decides at run time. Nothing is kept here between calls, so a hook can run only
 * while that builder is alive.
 */
#pragma once
// The bodies of the entry-binding hooks (reflection/ScriptHooks.h): what the
// Lua-bind operation of each kind of reflected entry stores into the tables
// of the class being bound.  The closures themselves are the binding
// library's (luabridge/FunctionThunks.h, DataMembers.h, Overloads.h).
#include "reflection/ScriptClassBinding.h"
#include "reflection/ScriptHooks.h"
#include "luabridge/Namespace.h"

#include <lua.hpp>

#include <type_traits>
#include <utility>

namespace Meta
{
namespace ScriptHooks
{
template <class C, class T>
void BindData(ScriptClass& scriptClass, const std::string& name, std::uint32_t offset,
              bool writable)
{
  // C and T are spelled out because a byte offset carries no type to deduce them from.
  scriptClass.builder.template addData<C, T>(name.c_str(), offset, writable);
}

template <class C, class G, class S>
void BindProperty(ScriptClass& scriptClass, const std::string& name, G (C::*getter)() const,
                  void (C::*setter)(S))
{
  // A null setter still has a type, so this overload is chosen and the test must happen at run
  // time.
  if (setter)
    scriptClass.builder.addProperty(name.c_str(), getter, setter);
  else
    scriptClass.builder.addProperty(name.c_str(), getter);
}

// Needed for entries without a setter: S cannot be deduced from a plain nullptr in the overload
// above.
template <class C, class G>
void BindProperty(ScriptClass& scriptClass, const std::string& name, G (C::*getter)() const)
{
  scriptClass.builder.addProperty(name.c_str(), getter);
}

template <class C, class T>
void BindFunctionProperty(ScriptClass& scriptClass, const std::string& name,
                          const std::function<T(const C&)>& getter)
{
  scriptClass.builder.template addProperty<C, T>(name.c_str(), getter);
}

template <class C>
void BindRawProperty(ScriptClass& scriptClass, const std::string& name,
                     const std::function<int(const C&, lua_State*)>& getter,
                     const std::function<int(C&, lua_State*)>& setter)
{
  scriptClass.builder.template addRawProperty<C>(name.c_str(), getter, setter);
}

template <class G, class S>
void BindStaticProperty(ScriptClass& scriptClass, const std::string& name,
                        const std::function<G()>& getter, const std::function<void(S)>& setter)
{
  // Unlike in BindProperty, an empty setter is passed on as it is.
  scriptClass.builder.template addStaticProperty<G, S>(name.c_str(), getter, setter);
}

// Not a template, so it must be inline to be defined in a header that several source files
// include.
inline void BindNewPropertyHandler(ScriptClass& scriptClass, NewPropertyGetter getter,
                                   NewPropertySetter setter)
{
  scriptClass.builder.addNewPropertyHandler(std::move(getter), std::move(setter));
}

namespace Detail
{
// Matches the exact signature int(lua_State*): rawMember for a non-const member function,
// rawStatic for a plain function pointer. Any other type, a const member function included, leaves
// both false.
template <class Function>
struct MethodShape
{
  static constexpr bool rawMember = false;
  static constexpr bool rawStatic = false;
};
template <class C>
struct MethodShape<int (C::*)(lua_State*)>
{
  static constexpr bool rawMember = true;
  static constexpr bool rawStatic = false;
};
template <>
struct MethodShape<int (*)(lua_State*)>
{
  static constexpr bool rawMember = false;
  static constexpr bool rawStatic = true;
};
}

template <class Function>
void BindMethod(ScriptClass& scriptClass, const std::string& name, Function function, bool raw)
{
  luabridge::Namespace::ClassBase& builder = scriptClass.builder;
  // The raw calls are compiled only for signatures that fit them. A void (C::*)(float) with raw
  // set therefore ignores the flag and is bound as an ordinary method below.
  if constexpr (Detail::MethodShape<Function>::rawMember)
  {
    if (raw)
    {
      builder.addRawFunction(name.c_str(), function);
      return;
    }
  }
  else if constexpr (Detail::MethodShape<Function>::rawStatic)
  {
    if (raw)
    {
      builder.addRawStaticFunction(name.c_str(), function);
      return;
    }
  }
  // Also reached by an int (C::*)(lua_State*) whose raw flag is false.
  if constexpr (std::is_member_function_pointer_v<Function>)
    builder.addFunction(name.c_str(), function);
  else
    builder.addStaticFunction(name.c_str(), function);
}

template <class Function>
void BindOverload(ScriptClass& scriptClass, const std::string& name, Function function)
{
  // There is no raw choice here: an int(lua_State*) candidate is added like any other signature.
  scriptClass.builder.addOverload(name.c_str(), function);
}
}
}
