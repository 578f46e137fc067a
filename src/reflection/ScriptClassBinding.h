#pragma once
#include "luabridge/Callable.h"
#include "luabridge/Namespace.h"
#include "luabridge/Stack.h"

#include <lua.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The class binders and script constructors that class registrations hand to
// the installed script binding (Meta::ScriptBinding), which binds them to Lua.
// This header is reached from the registration hooks, so it depends on no
// other reflection header: the binders see the type record through the few
// functions below.

namespace Meta
{
class Data;

// What the Lua-bind operation of a record entry gets: the open class builder
// (its const table, class table and static metatable on top of the stack)
// and the record being bound.
struct ScriptClass
{
  luabridge::Namespace::ClassBase& builder;
  const Data& record;
};

class ScriptConstructor;
using ScriptConstructorList = std::vector<std::shared_ptr<ScriptConstructor>>;

// -------------------------------------------------------------- class binders

// Turns one type record into a Lua class: opens the class's tables, lets every
// data member, method, overload and property bind itself, binds the script
// constructors of the constructor list and closes the class again.
class ScriptClassBinder
{
public:
  explicit ScriptClassBinder(bool derived) : m_Derived(derived) {}
  virtual ~ScriptClassBinder() = default;
  ScriptClassBinder(const ScriptClassBinder&) = delete;
  ScriptClassBinder& operator=(const ScriptClassBinder&) = delete;

  // Binds the record's class, with the script constructors of the list,
  // inside the namespace of the handle, which hands its stack values over for
  // the duration; returns the handle that owns them again.
  virtual luabridge::Namespace BindClass(Data& record, luabridge::Namespace& ns,
                                         const ScriptConstructorList& constructors) = 0;

  // True for binders that bind the class together with its base.
  bool IsDerived() const { return m_Derived; }

protected:
  // The record's name: the name of the class in scripts.
  static const char* ClassName(const Data& record);
  // The entries and constructors: everything between opening and closing.
  static void BindEntries(Data& record, luabridge::Namespace::ClassBase& builder,
                          const ScriptConstructorList& constructors);
  // "__towatch" in the const and class tables: a table of every data member
  // of the record (its own, as it is now) with the values of the object.
  static void AddWatchFunction(const Data& record, luabridge::Namespace::ClassBase& builder);

private:
  bool m_Derived;
};

template <class T>
class ScriptClassBinderOf : public ScriptClassBinder
{
public:
  ScriptClassBinderOf() : ScriptClassBinder(false) {}
  luabridge::Namespace BindClass(Data& record, luabridge::Namespace& ns,
                                 const ScriptConstructorList& constructors) override
  {
    luabridge::Namespace::Class<T> builder = ns.beginClass<T>(ClassName(record));
    BindEntries(record, builder, constructors);
    AddWatchFunction(record, builder);
    return builder.endClass();
  }
};

template <class T, class Base>
class DerivedScriptClassBinder : public ScriptClassBinder
{
public:
  DerivedScriptClassBinder() : ScriptClassBinder(true) {}
  luabridge::Namespace BindClass(Data& record, luabridge::Namespace& ns,
                                 const ScriptConstructorList& constructors) override
  {
    luabridge::Namespace::Class<T> builder = ns.deriveClass<T, Base>(ClassName(record));
    BindEntries(record, builder, constructors);
    return builder.endClass();
  }
};

// -------------------------------------------------------------- constructors

// One script constructor of a class: binding it adds its candidate to the
// class's candidate list and makes the class callable ("__call").
class ScriptConstructor
{
public:
  virtual ~ScriptConstructor() = default;
  // The class builder's static metatable is on top of the stack.
  virtual void BindLua(luabridge::Namespace::ClassBase& builder) = 0;
};

namespace LuaConstruction
{
// A candidate: 1 when it accepted the arguments and pushed the new value,
// -1 when it declined (nothing pushed).  Index 1 is the called static table.
using Candidate = int (*)(lua_State* L);

// The candidates of T, in binding order; one list per class for the whole run.
template <class T>
std::vector<Candidate>& Candidates()
{
  static std::vector<Candidate> candidates;
  return candidates;
}

// Tries T's candidates in order; a call none accepts raises an error naming
// the class.
template <class T>
int Dispatch(lua_State* L)
{
  for (const Candidate candidate : Candidates<T>())
  {
    const int results = candidate(L);
    if (results >= 0)
      return results;
  }
  return luaL_error(L, "no constructor of %s takes these arguments",
                    luabridge::Userdata::className(L, luabridge::ClassKey<T>::classKey()));
}

// Whether the argument at the position fits a constructor parameter: a
// number (or numeric string) for numbers, a string for strings, a boolean for
// bool, and an object of exactly the class for class references.
template <class P>
bool Fits(lua_State* L, int index)
{
  using Bare = std::remove_cv_t<std::remove_reference_t<P>>;
  if constexpr (std::is_same_v<Bare, bool>)
    return lua_isboolean(L, index);
  else if constexpr (std::is_arithmetic_v<Bare> || std::is_enum_v<Bare>)
    return lua_isnumber(L, index) != 0;
  else if constexpr (std::is_same_v<Bare, std::string>)
    return lua_isstring(L, index) != 0;
  else
    return lua_isuserdata(L, index) &&
           luabridge::Userdata::isInstance(L, index, luabridge::ClassKey<Bare>::classKey());
}

template <class P>
decltype(auto) Read(lua_State* L, int index)
{
  using Bare = std::remove_cv_t<std::remove_reference_t<P>>;
  if constexpr (std::is_floating_point_v<Bare>)
    return static_cast<Bare>(luaL_checknumber(L, index));
  else if constexpr (std::is_integral_v<Bare> && !std::is_same_v<Bare, bool>)
    return static_cast<Bare>(luaL_checkinteger(L, index));
  else
    return luabridge::StackOf<P>::get(L, index);
}

template <class T, class... Args, std::size_t... I>
int TryConstruct(lua_State* L, std::index_sequence<I...>)
{
  if constexpr (sizeof...(Args) == 0)
  {
    if (lua_gettop(L) > 1)
      return -1;
    luabridge::UserdataValue<T>::emplace(L);
    return 1;
  }
  else
  {
    if (!(Fits<Args>(L, static_cast<int>(I) + 2) && ...))
      return -1;
    // Read the arguments before the new value is pushed: positions stay put.
    std::tuple<std::remove_cv_t<std::remove_reference_t<decltype(Read<Args>(L, 0))>>...> values(
      Read<Args>(L, static_cast<int>(I) + 2)...);
    luabridge::UserdataValue<T>::emplace(L, std::get<I>(values)...);
    return 1;
  }
}

template <class T, class... Args>
int TryConstruct(lua_State* L)
{
  return TryConstruct<T, Args...>(L, std::index_sequence_for<Args...>());
}
}

template <class T, class... Args>
class ScriptConstructorOf : public ScriptConstructor
{
public:
  void BindLua(luabridge::Namespace::ClassBase& builder) override
  {
    LuaConstruction::Candidates<T>().push_back(&LuaConstruction::TryConstruct<T, Args...>);
    lua_State* L = builder.state();
    lua_pushliteral(L, "__call");
    lua_pushcfunction(L, &LuaConstruction::Dispatch<T>);
    lua_rawset(L, -3);
  }
};
}
