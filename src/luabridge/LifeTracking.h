#pragma once
#include "core/ObjectLife.h"

#include <type_traits>
#include <utility>

namespace luabridge
{
// Objects that scripts may keep beyond their own life (game objects,
// components, spaces, events...) hand out their life (Util::ObjectLife)
// through a public `GetObjectLife()`.  Every pointer userdata pushed of such
// an object, and every one that refers into it (a member, what one of its
// methods returned), keeps the object's life handle and asks it before each
// use: once the object has ended, its address reads as null and the userdata
// as released, so a script that uses it gets a Lua error ("attempt to use a
// destroyed ...") instead of reaching freed memory.

// True for classes whose objects hand out their life: T has a public
// `GetObjectLife()` that returns a const Util::ObjectLife&.
template <class T, class = void>
struct HasObjectLife : std::false_type
{
};
template <class T>
struct HasObjectLife<T, std::void_t<decltype(std::declval<const T&>().GetObjectLife())>>
  : std::is_same<decltype(std::declval<const T&>().GetObjectLife()), const Util::ObjectLife&>
{
};

// The object's life handle, or an empty one for an object of a class that
// hands out none.
template <class T>
Util::LifeHandle LifeOf(const T* object)
{
  if constexpr (HasObjectLife<T>::value)
    return object->GetObjectLife().Handle();
  else
    return {};
}

// Whether a class hands out its life must be told the same way wherever it
// is bound, so the binding wants the class complete where it asks.  A
// library that binds a result of a class of a library above it, which it
// can only declare, states here that the class hands out none (and the
// class's own header asserts that it stays so).
template <class T>
struct DeclaredWithoutObjectLife : std::false_type
{
};
}
