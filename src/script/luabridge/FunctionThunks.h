#pragma once
#include "script/luabridge/Callable.h"
#include "script/luabridge/Keys.h"
#include "script/luabridge/MemberAccess.h"
#include "script/luabridge/Stack.h"
#include "script/luabridge/Userdata.h"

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
// The closures of bound functions carry, after upvalue 1, the class tables
// of the classes they take objects of: the receiver's class and const table
// (member functions), then the two tables of each object parameter's class.
// An object whose metatable is one of them is accepted by that one
// comparison; any other value gets the full check of Userdata::getClass
// (objects of derived classes, read-only views, the errors).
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

// What an object parameter takes: an object of bound class Class (a
// pointer also takes nil), read-only where canBeConst.  The cases are those
// of the object readers of Stack.h.
template <class P>
struct ObjectParameter
{
  static constexpr bool value = Detail::IsObject<P>;
  using Class = std::remove_cv_t<P>;
  static constexpr bool canBeConst = true;
};
template <class T>
struct ObjectParameter<T*>
{
  // The calling state is no object (it takes no stack position).
  static constexpr bool value =
    std::is_class_v<T> && !std::is_same_v<std::remove_cv_t<T>, lua_State>;
  using Class = std::remove_cv_t<T>;
  static constexpr bool canBeConst = std::is_const_v<T>;
};
template <class T>
struct ObjectParameter<T&>
{
  static constexpr bool value = Detail::IsObject<T>;
  using Class = std::remove_cv_t<T>;
  static constexpr bool canBeConst = std::is_const_v<T>;
};

// The upvalue of the class table of each object parameter, the first at
// `first`; the last entry is the first upvalue after them.
template <class... Args>
constexpr std::array<int, sizeof...(Args) + 1> Slots(int first)
{
  std::array<int, sizeof...(Args) + 1> slots{};
  constexpr bool isObject[] = {ObjectParameter<Args>::value..., false};
  int next = first;
  for (std::size_t i = 0; i < sizeof...(Args); ++i)
  {
    slots[i] = next;
    if (isObject[i])
      next += 2;
  }
  slots[sizeof...(Args)] = next;
  return slots;
}

// Whether the checks must pop the metatables they push: for functions that
// see the stack themselves, and for many object parameters (the stack room a
// C function is granted).
template <class... Args>
constexpr bool MustPop()
{
  constexpr int objects = (0 + ... + (ObjectParameter<Args>::value ? 1 : 0));
  return (false || ... || std::is_same_v<std::decay_t<Args>, lua_State*>) || objects > 8;
}

// Pushes the class table and const table of the class of the key (two nils
// when it is not bound yet).
template <class P>
void PushParameterTables(lua_State* L)
{
  if constexpr (ObjectParameter<P>::value)
    Userdata::pushClassTables(L, ClassKey<typename ObjectParameter<P>::Class>::classKey());
}

// What upvalue 1 of the closure of a bound function holds: the function and
// the addresses of the class tables in its upvalues from 2 on (tables[i] is
// upvalue i + 2; null while that upvalue is nil).  The upvalues keep the
// tables alive, so an address cannot be taken over by another table.
template <class Function, std::size_t Tables>
struct BoundFunction
{
  Function function;
  std::array<const void*, Tables> tables{};
};

// Gives the bound function of the closure about to be made (its upvalues
// pushed, the bound function's userdata below them) the addresses of the
// class tables.
template <class Bound>
void NoteTables(lua_State* L, Bound& bound)
{
  const int count = static_cast<int>(bound.tables.size());
  for (int i = 0; i < count; ++i)
    bound.tables[static_cast<std::size_t>(i)] = lua_topointer(L, i - count);
}

// The object at the index: accepted at once when its metatable is the class
// table of upvalue `slot` (address tables[0]) or, when a read-only view will
// do, the const table of `slot + 1` (tables[1]); otherwise checked in full
// by Userdata::getClass.  Upvalues still nil (the class was bound after the
// function) are filled on the way.  A nullable parameter takes nil as null.
// Unless Pop, the metatable of an accepted object stays on the stack (the
// thunks push their result above it).
template <bool Pop>
void* ObjectAt(lua_State* L, int index, const void** tables, int slot, const void* classKey,
               bool canBeConst, bool nullable)
{
  const int type = lua_type(L, index);
  if (type == LUA_TUSERDATA && lua_getmetatable(L, index))
  {
    const void* meta = lua_topointer(L, -1);
    if (meta == tables[0] || (canBeConst && meta == tables[1]))
    {
      if (Pop)
        lua_pop(L, 1);
      if (void* object = static_cast<Userdata*>(lua_touserdata(L, index))->getPointer())
        return object;
    }
    else
    {
      lua_pop(L, 1);
      if (!tables[0])
      {
        Userdata::fillClassTables(L, classKey, slot);
        tables[0] = lua_topointer(L, lua_upvalueindex(slot));
        tables[1] = lua_topointer(L, lua_upvalueindex(slot + 1));
      }
    }
  }
  else if (nullable && type == LUA_TNIL)
    return nullptr;
  return Userdata::getClass(L, index, classKey, canBeConst);
}

// Reads the parameter at the index as StackOf<P>::get does; an object
// through the class tables of upvalue `slot` (their addresses in
// bound[slot - 2]).
template <class P, bool Pop>
decltype(auto) ReadArgument(lua_State* L, int index, const void** bound, int slot)
{
  using Object = ObjectParameter<P>;
  if constexpr (Object::value)
  {
    using Class = typename Object::Class;
    void* object = ObjectAt<Pop>(L, index, bound + (slot - 2), slot, ClassKey<Class>::classKey(),
                                 Object::canBeConst, std::is_pointer_v<P>);
    if constexpr (std::is_pointer_v<P>)
      return static_cast<P>(object);
    else if constexpr (std::is_reference_v<P>)
      return static_cast<P>(*static_cast<std::remove_reference_t<P>*>(object));
    else
      return P(*static_cast<const P*>(object));
  }
  else
    return StackOf<P>::get(L, index);
}

// Reads every parameter, the last one first (so of several bad arguments
// the last one is reported), and calls `call` with them.  With FirstSlot 0
// the closure carries no class tables (`tables` is unused); otherwise the
// object parameters' tables are upvalues from FirstSlot, the address of
// upvalue s in tables[s - 2].
template <int FirstSlot, bool Pop, class... Args, class Call, std::size_t... I>
decltype(auto) WithArguments(lua_State* L, int first, const void** tables, Call&& call,
                             std::index_sequence<I...>)
{
  constexpr std::size_t N = sizeof...(Args);
  constexpr auto slots = Slots<Args...>(FirstSlot);
  const auto positions = Positions<Args...>(first);
  std::tuple<std::optional<Held<Args>>...> values;
  auto read = [&](auto index) {
    constexpr std::size_t i = decltype(index)::value;
    using P = std::tuple_element_t<i, std::tuple<Args...>>;
    if constexpr (FirstSlot > 0)
      std::get<i>(values).emplace(ReadArgument<P, Pop>(L, positions[i], tables, slots[i]));
    else
      std::get<i>(values).emplace(StackOf<P>::get(L, positions[i]));
  };
  (read(std::integral_constant<std::size_t, N - 1 - I>()), ...);
  (void)read;
  (void)positions;
  (void)slots;
  (void)tables;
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
    Userdata::getClass(L, 1, ClassKey<C>::classKey(), IsConst));
}

// Runs a member function on the receiver at position 1 with the arguments
// from position 2; returns the number of results.  With `tables`, the
// closure carries the class tables (upvalues 2 and 3 the receiver's).
template <class R, class C, bool IsConst, class... Args>
int InvokeMemberWith(
  lua_State* L, std::conditional_t<IsConst, R (C::*)(Args...) const, R (C::*)(Args...)> function,
  const void** tables)
{
  using Object = std::conditional_t<IsConst, const C, C>;
  constexpr bool pop = MustPop<Args...>();
  Object* object = nullptr;
  if (tables)
    object =
      static_cast<Object*>(ObjectAt<pop>(L, 1, tables, 2, ClassKey<C>::classKey(), IsConst, false));
  else
    object = Receiver<C, IsConst>(L);
  const auto call = [&](auto&&... a) -> R { return (object->*function)(a...); };
  return CallAndPush<R>(L, [&]() -> R {
    if (tables)
      return WithArguments<4, pop, Args...>(L, 2, tables, call, std::index_sequence_for<Args...>());
    return WithArguments<0, pop, Args...>(L, 2, tables, call, std::index_sequence_for<Args...>());
  });
}

template <class R, class C, bool IsConst, class... Args>
int InvokeMember(lua_State* L,
                 std::conditional_t<IsConst, R (C::*)(Args...) const, R (C::*)(Args...)> function)
{
  return InvokeMemberWith<R, C, IsConst, Args...>(L, function, nullptr);
}

// The bound function of a static function (IsMember false) or a member
// function, and the number of upvalues of its closure.
template <bool IsMember, class... Args>
constexpr int UpvalueCount()
{
  return Slots<Args...>(IsMember ? 4 : 2)[sizeof...(Args)] - 1;
}
template <class Function, bool IsMember, class... Args>
using BoundOf = BoundFunction<Function, UpvalueCount<IsMember, Args...>() - 1>;

// Pushes the closure of a member function: the function and the class
// tables the thunk compares objects with.
template <class Function, class C, class... Args>
void PushMember(lua_State* L, lua_CFunction thunk, Function function)
{
  using Bound = BoundOf<Function, true, Args...>;
  Bound& bound = Callable<Bound>::push(L, Bound{function});
  Userdata::pushClassTables(L, ClassKey<C>::classKey());
  (PushParameterTables<Args>(L), ...);
  NoteTables(L, bound);
  lua_pushcclosure(L, thunk, UpvalueCount<true, Args...>());
}

// A static (free) function; arguments from position 1.
template <class R, class... Args>
int CallStatic(lua_State* L)
{
  using Bound = BoundOf<R (*)(Args...), false, Args...>;
  Bound& bound = Upvalue<Bound>(L);
  const auto function = bound.function;
  return CallAndPush<R>(L, [&]() -> R {
    return WithArguments<2, MustPop<Args...>(), Args...>(
      L, 1, bound.tables.data(), [&](auto&&... a) -> R { return function(a...); },
      std::index_sequence_for<Args...>());
  });
}

// Pushes the closure of a static function (the function and the class
// tables of its object parameters).
template <class R, class... Args>
void PushStatic(lua_State* L, R (*function)(Args...))
{
  using Bound = BoundOf<R (*)(Args...), false, Args...>;
  Bound& bound = Callable<Bound>::push(L, Bound{function});
  (PushParameterTables<Args>(L), ...);
  NoteTables(L, bound);
  lua_pushcclosure(L, &CallStatic<R, Args...>, UpvalueCount<false, Args...>());
}

// A member function; the receiver at position 1, arguments from position 2.
template <class R, class C, bool IsConst, class... Args>
int CallMember(lua_State* L)
{
  using Function = std::conditional_t<IsConst, R (C::*)(Args...) const, R (C::*)(Args...)>;
  using Bound = BoundOf<Function, true, Args...>;
  Bound& bound = Upvalue<Bound>(L);
  return InvokeMemberWith<R, C, IsConst, Args...>(L, bound.function, bound.tables.data());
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
  StackOf<R>::push(L, (target->*getter)());
}

template <class C, class V>
void RunSetter(lua_State* L, const MemberAccess& access, void* object, int value)
{
  using S = void (C::*)(V);
  const S setter = MemberAccessOf<S>::dataOf(access);
  Held<V> held = StackOf<V>::get(L, value);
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
  PushAccessClosure(L, &RunSetter<C, V>, ClassKey<C>::classKey(), false, setter);
}

// An instance property whose getter is a function object over the object.
template <class C, class T>
int GetMemberFunction(lua_State* L)
{
  const std::function<T(const C&)>& getter = Upvalue<std::function<T(const C&)>>(L);
  const C* object = Receiver<C, true>(L);
  StackOf<T>::push(L, getter(*object));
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
