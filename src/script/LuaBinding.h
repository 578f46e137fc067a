#pragma once
#include "script/LuaSystem.h"
#include "script/luabridge/Callable.h"
#include "script/luabridge/Namespace.h"
#include "script/luabridge/Stack.h"

#include <lua.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The class binders and script constructors that class registrations install
// in the Lua system.  This header is reached from the reflection layer's
// registration hooks, so it depends on no reflection header: the binders see
// the type record through the few functions below.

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
}

// -------------------------------------------------------------- class binders

// Turns one type record into a Lua class: opens the class's tables, lets every
// data member, method, overload and property bind itself, binds the script
// constructors of the constructor list and closes the class again.
class LuaSystem::ClassBase
{
public:
  explicit ClassBase(bool derived) : m_Derived(derived) {}
  virtual ~ClassBase() = default;
  ClassBase(const ClassBase&) = delete;
  ClassBase& operator=(const ClassBase&) = delete;

  // Binds the record's class inside the namespace of the handle, which hands
  // its stack values over for the duration; returns the handle that owns them again.
  virtual luabridge::Namespace BindClass(Meta::Data& record, luabridge::Namespace& ns) = 0;

  // True for binders that bind the class together with its base.
  bool IsDerived() const { return m_Derived; }

protected:
  // The record's name: the name of the class in scripts.
  static const char* ClassName(const Meta::Data& record);
  // The entries and constructors: everything between opening and closing.
  static void BindEntries(Meta::Data& record, luabridge::Namespace::ClassBase& builder);
  // "__towatch" in the const and class tables: a table of every data member
  // of the record (its own, as it is now) with the values of the object.
  static void AddWatchFunction(const Meta::Data& record, luabridge::Namespace::ClassBase& builder);

private:
  bool m_Derived;
};

template <class T>
class LuaSystem::Class : public LuaSystem::ClassBase
{
public:
  Class() : ClassBase(false) {}
  luabridge::Namespace BindClass(Meta::Data& record, luabridge::Namespace& ns) override
  {
    luabridge::Namespace::Class<T> builder = ns.beginClass<T>(ClassName(record));
    BindEntries(record, builder);
    AddWatchFunction(record, builder);
    return builder.endClass();
  }
};

template <class T, class Base>
class LuaSystem::DerivedClass : public LuaSystem::ClassBase
{
public:
  DerivedClass() : ClassBase(true) {}
  luabridge::Namespace BindClass(Meta::Data& record, luabridge::Namespace& ns) override
  {
    luabridge::Namespace::Class<T> builder = ns.deriveClass<T, Base>(ClassName(record));
    BindEntries(record, builder);
    return builder.endClass();
  }
};

// Calls the callable held by the full userdata in upvalue 1 and returns its
// result as the number of results.
int LuaSystem_CallStdFunction(lua_State* L);

// -------------------------------------------------------------- constructors

// One script constructor of a class: binding it adds its candidate to the
// class's candidate list and makes the class callable ("__call").
class LuaSystem::ConstructorBase
{
public:
  virtual ~ConstructorBase() = default;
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
class LuaSystem::Constructor : public LuaSystem::ConstructorBase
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

// ------------------------------------------------------- registration steps

template <class T>
void LuaSystem::SetClass()
{
  m_Binder = std::make_shared<Class<T>>();
}

template <class T, class Base>
void LuaSystem::SetDerivedClass()
{
  m_Binder = std::make_shared<DerivedClass<T, Base>>();
}

template <class T, class... Args>
void LuaSystem::AddConstructor()
{
  m_Constructors.push_back(std::make_shared<Constructor<T, Args...>>());
}
