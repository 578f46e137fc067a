#pragma once
#include "script/luabridge/Callable.h"
#include "script/luabridge/Keys.h"
#include "script/luabridge/Stack.h"
#include "script/luabridge/Userdata.h"

#include <lua.hpp>

#include <cstring>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// The C functions through which scripts call native functions: arguments are
// read from the stack by their parameter types (Stack), the receiver of a
// member function is checked to be an object of its class or of a derived
// class, and the result is pushed by its type.  Function pointers are kept
// whole in a full userdata (upvalue 1), never cast through void*.
namespace luabridge
{
namespace Thunk
{
// Reads the parameters from consecutive stack positions, the first at `first`.
template <class... Args, std::size_t... I>
std::tuple<std::decay_t<decltype(StackOf<Args>::get(nullptr, 0))>...> ReadArguments(
  lua_State* L, int first, std::index_sequence<I...>)
{
  return std::tuple<std::decay_t<decltype(StackOf<Args>::get(nullptr, 0))>...>(
    StackOf<Args>::get(L, first + static_cast<int>(I))...);
}

// Reference parameters of classes bind to the objects themselves.
template <class P>
using Held = std::conditional_t<std::is_reference_v<P> && std::is_class_v<std::remove_reference_t<P>> &&
                                  !std::is_same_v<std::decay_t<P>, std::string>,
                                std::reference_wrapper<std::remove_reference_t<P>>,
                                std::decay_t<decltype(StackOf<P>::get(nullptr, 0))>>;

template <class... Args, std::size_t... I>
std::tuple<Held<Args>...> Read(lua_State* L, int first, std::index_sequence<I...>)
{
  return std::tuple<Held<Args>...>(StackOf<Args>::get(L, first + static_cast<int>(I))...);
}

// Calls and pushes the result; returns the number of results.
template <class R, class Call>
int CallAndPush(lua_State* L, Call&& call)
{
  if constexpr (std::is_void_v<R>)
  {
    call();
    return 0;
  }
  else
  {
    StackOf<R>::push(L, call());
    return 1;
  }
}

template <class F>
F& Upvalue(lua_State* L)
{
  return Callable<F>::get(L, lua_upvalueindex(1));
}

// A static (free) function; arguments from position 1.
template <class R, class... Args>
int CallStatic(lua_State* L)
{
  using Function = R (*)(Args...);
  const Function function = Upvalue<Function>(L);
  auto arguments = Read<Args...>(L, 1, std::index_sequence_for<Args...>());
  return CallAndPush<R>(L, [&]() -> R { return std::apply(function, arguments); });
}

// A member function; the receiver at position 1, arguments from position 2.
template <class R, class C, bool IsConst, class... Args>
int CallMember(lua_State* L)
{
  using Function = std::conditional_t<IsConst, R (C::*)(Args...) const, R (C::*)(Args...)>;
  using Object = std::conditional_t<IsConst, const C, C>;
  const Function function = Upvalue<Function>(L);
  Object* object =
    static_cast<Object*>(Userdata::getClass(L, 1, ClassKey<C>::classKey(), IsConst));
  auto arguments = Read<Args...>(L, 2, std::index_sequence_for<Args...>());
  return CallAndPush<R>(L, [&]() -> R {
    return std::apply([&](auto&&... a) -> R { return (object->*function)(a...); }, arguments);
  });
}

// A static property: the getter takes no arguments (the namespace index
// passes the static table), the setter the value at position 1.
template <class T>
int GetStatic(lua_State* L)
{
  const std::function<T()>& getter = Upvalue<std::function<T()>>(L);
  StackOf<T>::push(L, getter());
  return 1;
}

template <class T>
int SetStatic(lua_State* L)
{
  const std::function<void(T)>& setter = Upvalue<std::function<void(T)>>(L);
  setter(StackOf<T>::get(L, 1));
  return 0;
}

// An instance property through member functions: the getter takes the
// object, the setter the object and the value.
template <class C, class G>
int GetMember(lua_State* L)
{
  const G getter = Upvalue<G>(L);
  const C* object = static_cast<const C*>(Userdata::getClass(L, 1, ClassKey<C>::classKey(), true));
  using R = decltype((object->*getter)());
  StackOf<R>::push(L, (object->*getter)());
  return 1;
}

template <class C, class S, class V>
int SetMember(lua_State* L)
{
  const S setter = Upvalue<S>(L);
  C* object = static_cast<C*>(Userdata::getClass(L, 1, ClassKey<C>::classKey(), false));
  Held<V> value = StackOf<V>::get(L, 2);
  (object->*setter)(value);
  return 0;
}
}
}
