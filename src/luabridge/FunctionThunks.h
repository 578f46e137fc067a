#pragma once
#include "luabridge/Callable.h"
#include "luabridge/Keys.h"
#include "luabridge/MemberAccess.h"
#include "luabridge/ScriptError.h"
#include "luabridge/Stack.h"
#include "luabridge/Userdata.h"

#include <lua.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// The C functions through which scripts call native functions: arguments are
// read from the stack by their parameter types (Stack), the receiver of a
// member function is checked to be an object of its class or of a derived
// class, and the result is pushed by its type.  Function pointers are kept
// whole in a full userdata (upvalue 1), never cast through void*.
//
// Objects of exactly the expected class are told by their payload alone
// (Userdata::quickObject); any other value gets the full check of
// Userdata::getClass (objects of derived classes, read-only views, the
// errors).  A function refuses a call by throwing ScriptError, which its
// thunk raises as a Lua error.
namespace luabridge
{
namespace Thunk
{
// What a parameter holds while the call runs: references to objects and
// containers bind to the object itself; everything else is a value (strings
// and copies of objects are temporaries that live until the call returns).
template <class P>
using Held =
  std::conditional_t<std::is_reference_v<P> && std::is_class_v<std::remove_reference_t<P>> &&
                       !std::is_same_v<std::decay_t<P>, std::string>,
                     std::reference_wrapper<std::remove_reference_t<P>>,
                     std::decay_t<decltype(StackOf<P>::get(nullptr, 0))>>;

// The stack position of each parameter, the first at `first`; a lua_State*
// parameter takes no position.
template <class... Args>
constexpr std::array<int, sizeof...(Args) + 1> Positions(int first)
{
  std::array<int, sizeof...(Args) + 1> positions{};
  constexpr bool isState[] = {std::is_same_v<std::decay_t<Args>, lua_State*>..., false};
  int next = first;
  for (std::size_t i = 0; i < sizeof...(Args); ++i)
  {
    positions[i] = next;
    if (!isState[i])
      ++next;
  }
  positions[sizeof...(Args)] = next;
  return positions;
}

// The number of stack values the parameters take.
template <class... Args>
constexpr int StackCount()
{
  return (0 + ... + (std::is_same_v<std::decay_t<Args>, lua_State*> ? 0 : 1));
}

// Reads every parameter, the last one first (so of several bad arguments
// the last one is reported), and calls `call` with them.
template <class... Args, class Call, std::size_t... I>
decltype(auto) WithArguments(lua_State* L, int first, Call&& call, std::index_sequence<I...>)
{
  constexpr std::size_t N = sizeof...(Args);
  const auto positions = Positions<Args...>(first);
  std::tuple<std::optional<Held<Args>>...> values;
  auto read = [&](auto index) {
    constexpr std::size_t i = decltype(index)::value;
    using P = std::tuple_element_t<i, std::tuple<Args...>>;
    std::get<i>(values).emplace(StackOf<P>::get(L, positions[i]));
  };
  (read(std::integral_constant<std::size_t, N - 1 - I>()), ...);
  (void)read;
  (void)positions;
  return call(static_cast<Held<Args>&>(*std::get<I>(values))...);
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

// Results that refer into the object a member function or property getter
// ran on: a reference or pointer to an object of a bound class.  The
// receiver is taken as the owner of what it hands out (one of its members,
// or a part it owns), so the result ends with the receiver's object
// (UserdataPtr::followHolder): by the object's life when its class hands
// out its life (LifeTracking.h), else along the receiver's own userdata, which
// may itself refer into a tracked object or a value.  A result whose class
// hands out a life of its own (a game object, a component, a space) follows
// its own object and is left alone.
template <class R>
using Referred = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<R>>>;

template <class R>
constexpr bool IsObjectReference = Detail::IsObject<Referred<R>> &&
                                   (std::is_pointer_v<R> || std::is_reference_v<R>);

template <class R, class C>
constexpr bool IsReferenceResult =
  HasObjectLife<std::remove_cv_t<C>>::value ? IsObjectReference<R> : false;

template <class R, class C>
constexpr bool RefersIntoReceiver = [] {
  if constexpr (IsReferenceResult<R, C>)
  {
    // Whether the result class hands out its own life must be told the
    // same way wherever the function is bound.
    if constexpr (DeclaredWithoutObjectLife<Referred<R>>::value)
      return true;
    else
    {
      static_assert(sizeof(Referred<R>) > 0, "the result class must be complete");
      return !HasObjectLife<Referred<R>>::value;
    }
  }
  else
    // A receiver without a life of its own: whether the result follows
    // another object is told by the pushed userdata, which then keeps a
    // life already.
    return !HasObjectLife<std::remove_cv_t<C>>::value && IsObjectReference<R>;
}();

// Pushes the result of `call`, a function or getter of the receiver
// (position 1).  A result that refers into the receiver ends with it; the
// receiver's life is taken before the call, which may end the receiver (its
// life can no longer be read then).  A receiver that ended during the call
// (its userdata was released) took its parts with it: the result is released
// at once.
template <class R, class C, class Call>
void PushResultOf(lua_State* L, C* receiver, Call&& call)
{
  if constexpr (RefersIntoReceiver<R, C>)
  {
    const Util::LifeHandle life = LifeOf(static_cast<const std::remove_cv_t<C>*>(receiver));
    StackOf<R>::push(L, call());
    UserdataPtr::followHolder(L, 1, life);
  }
  else
    StackOf<R>::push(L, call());
}

template <class F>
F& Upvalue(lua_State* L)
{
  return Callable<F>::get(L, lua_upvalueindex(1));
}

// The receiver at position 1: an object of C or of a class derived from it;
// a read-only view only where the function is constant.
template <class C, bool IsConst>
std::conditional_t<IsConst, const C, C>* Receiver(lua_State* L)
{
  return static_cast<std::conditional_t<IsConst, const C, C>*>(
    Userdata::getObject<C>(L, 1, IsConst));
}

// Runs a member function on the receiver at position 1 with the arguments
// from position 2; returns the number of results.  A ScriptError the
// function throws is raised as a Lua error.
template <class R, class C, bool IsConst, class... Args>
int InvokeMember(lua_State* L,
                 std::conditional_t<IsConst, R (C::*)(Args...) const, R (C::*)(Args...)> function)
{
  auto* object = Receiver<C, IsConst>(L);
  auto call = [&]() -> R {
    return WithArguments<Args...>(
      L, 2, [&](auto&&... a) -> R { return (object->*function)(a...); },
      std::index_sequence_for<Args...>());
  };
  return RaisingScriptErrors(L, [&] {
    if constexpr (RefersIntoReceiver<R, C>)
    {
      PushResultOf<R>(L, object, call);
      return 1;
    }
    else
      return CallAndPush<R>(L, call);
  });
}

// Pushes the closure of a member function: the function is its upvalue.
template <class Function>
void PushMember(lua_State* L, lua_CFunction thunk, Function function)
{
  Callable<Function>::push(L, function);
  lua_pushcclosure(L, thunk, 1);
}

// A static (free) function; arguments from position 1.  A ScriptError the
// function throws is raised as a Lua error.
template <class R, class... Args>
int CallStatic(lua_State* L)
{
  const auto function = Upvalue<R (*)(Args...)>(L);
  return RaisingScriptErrors(L, [&] {
    return CallAndPush<R>(L, [&]() -> R {
      return WithArguments<Args...>(
        L, 1, [&](auto&&... a) -> R { return function(a...); }, std::index_sequence_for<Args...>());
    });
  });
}

// Pushes the closure of a static function.
template <class R, class... Args>
void PushStatic(lua_State* L, R (*function)(Args...))
{
  Callable<R (*)(Args...)>::push(L, function);
  lua_pushcclosure(L, &CallStatic<R, Args...>, 1);
}

// A member function; the receiver at position 1, arguments from position 2.
template <class R, class C, bool IsConst, class... Args>
int CallMember(lua_State* L)
{
  using Function = std::conditional_t<IsConst, R (C::*)(Args...) const, R (C::*)(Args...)>;
  return InvokeMember<R, C, IsConst, Args...>(L, Upvalue<Function>(L));
}

// A member function that is itself a Lua function: it gets the state and
// says how many results it left.
template <class C>
int CallRawMember(lua_State* L)
{
  using Function = int (C::*)(lua_State*);
  const Function function = Upvalue<Function>(L);
  C* object = Receiver<C, false>(L);
  return (object->*function)(L);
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
  Held<T> value = StackOf<T>::get(L, 1);
  setter(value);
  return 0;
}

// An instance property through member functions, as accesses
// (MemberAccess.h): the getter reads the object, the setter takes the value.
template <class C, class G>
void RunGetter(lua_State* L, const MemberAccess& access, void* object, int)
{
  const G getter = MemberAccessOf<G>::dataOf(access);
  const C* target = static_cast<const C*>(object);
  using R = decltype((target->*getter)());
  PushResultOf<R>(L, target, [&]() -> R { return (target->*getter)(); });
}

// A ScriptError the setter throws (a value it refuses) is raised as a Lua
// error.
template <class C, class V>
void RunSetter(lua_State* L, const MemberAccess& access, void* object, int value)
{
  using S = void (C::*)(V);
  const S setter = MemberAccessOf<S>::dataOf(access);
  RaisingScriptErrors(L, [&] {
    Held<V> held = StackOf<V>::get(L, value);
    (static_cast<C*>(object)->*setter)(held);
    return 0;
  });
}

template <class C, class V>
void StoreNumber(const MemberAccess& access, void* object, lua_Number value)
{
  using S = void (C::*)(V);
  const S setter = MemberAccessOf<S>::dataOf(access);
  const std::decay_t<V> held = static_cast<std::decay_t<V>>(value);
  (static_cast<C*>(object)->*setter)(held);
}

template <class C, class R>
void PushMemberGetter(lua_State* L, R (C::*getter)() const)
{
  PushAccessClosure(L, &RunGetter<C, R (C::*)() const>, ClassKey<C>::classKey(), true, getter);
}

template <class C, class V>
void PushMemberSetter(lua_State* L, void (C::*setter)(V))
{
  MemberAccess::StoreNumber store = nullptr;
  if constexpr (std::is_floating_point_v<std::decay_t<V>> &&
                (!std::is_reference_v<V> || std::is_const_v<std::remove_reference_t<V>>))
    store = &StoreNumber<C, V>;
  PushAccessClosure(L, &RunSetter<C, V>, ClassKey<C>::classKey(), false, setter, store);
}

// An instance property whose getter is a function object over the object.
template <class C, class T>
int GetMemberFunction(lua_State* L)
{
  const std::function<T(const C&)>& getter = Upvalue<std::function<T(const C&)>>(L);
  const C* object = Receiver<C, true>(L);
  PushResultOf<T>(L, object, [&]() -> T { return getter(*object); });
  return 1;
}

// A property whose getter and setter move the value through the stack
// themselves (script variables, settings): they return their result count.
template <class C>
int GetRawMember(lua_State* L)
{
  const auto& getter = Upvalue<std::function<int(const C&, lua_State*)>>(L);
  const C* object = Receiver<C, true>(L);
  return getter(*object, L);
}

template <class C>
int SetRawMember(lua_State* L)
{
  const auto& setter = Upvalue<std::function<int(C&, lua_State*)>>(L);
  C* object = Receiver<C, false>(L);
  setter(*object, L);
  return 0;
}
}
}
