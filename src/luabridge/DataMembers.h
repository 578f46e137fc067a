#pragma once
#include "luabridge/CFunctions.h"
#include "luabridge/Containers.h"
#include "luabridge/Keys.h"
#include "luabridge/MemberAccess.h"
#include "luabridge/Stack.h"
#include "luabridge/Userdata.h"

#include <lua.hpp>

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

// The closures of data members: the getter and the setter of a member of
// type T in objects of class C (DataMember::PushGetter, PushSetter: accesses
// holding the member's byte offset, see MemberAccess.h), the property
// reference (CFunc::getPropertyRef, over one upvalue, a userdata holding the
// offset); and the two operations of member references
// (CFunc::copyPropertyRef, assignPropertyRef).
//
// What the getter gives a script:
// - numbers, booleans, characters and strings: the value (a string member
//   reads as its text);
// - enumeration values: a value userdata holding a copy;
// - pointers to objects: a pointer userdata, nil for null;
// - objects of a bound class: a reference to the member inside its object,
//   so that changing a field of it changes the object;
// - containers (and objects of classes without a script class): a member
//   reference (below).
// The setter takes the value at position 2 by the readers of Stack.h:
// objects and containers are copied into the member, which keeps its own
// identity; a table is no container.
//
// A member reference is a full userdata pointing at the member, with a
// metatable of its own per member type: "__copy" gives the member's current
// value by value (a vector as a table), "assign" stores its argument 2 into
// the member, and nothing else answers.
//
// A reference into an object (a member, a member reference) ends with the
// object it was read from, at any depth: using it afterwards raises
// "attempt to use a destroyed <class>" ("reference" for member references).
// One read from a value that Lua holds keeps that value alive instead
// (UserdataPtr::followHolder).
namespace luabridge
{
namespace DataMember
{
template <class T>
struct ReferenceKey
{
  static inline char key = 0;
};

template <class T>
constexpr bool IsCopyable = std::is_copy_constructible_v<T>&& std::is_copy_assignable_v<T>;

// The member inside an object.
template <class T>
T& At(void* object, std::uint32_t offset)
{
  return *reinterpret_cast<T*>(static_cast<unsigned char*>(object) + offset);
}

inline std::uint32_t Offset(lua_State* L)
{
  return *static_cast<const std::uint32_t*>(lua_touserdata(L, lua_upvalueindex(1)));
}

inline void PushOffset(lua_State* L, std::uint32_t offset)
{
  *static_cast<std::uint32_t*>(lua_newuserdata(L, sizeof(offset))) = offset;
}

// Pushes the value of a T by value (a copy that belongs to the script).
template <class T>
void PushCopy(lua_State* L, const T& value)
{
  if constexpr (std::is_pointer_v<T>)
    Stack<T>::push(L, value);
  else if constexpr (std::is_copy_constructible_v<T>)
    Stack<T>::push(L, value);
  else
    luaL_error(L, "a value of this member type cannot be copied");
}

// Stores the value at the index into the member.
template <class T>
void Assign(lua_State* L, T& member, int index)
{
  if constexpr (std::is_pointer_v<T>)
    member = Stack<T>::get(L, index);
  else if constexpr (Detail::IsObject<T> && IsCopyable<T>)
    member = Stack<const T&>::get(L, index);
  else if constexpr (IsContainer<T> && IsCopyable<T>)
    member = Stack<const T&>::get(L, index);
  else if constexpr (IsCopyable<T>)
    member = Stack<T>::get(L, index);
  else
    luaL_error(L, "a member of this type cannot be assigned");
}

}

namespace CFunc
{
template <class T>
int copyPropertyRef(lua_State* L);
template <class T>
int assignPropertyRef(lua_State* L);
}

namespace DataMember
{

// Pushes the reference metatable of members of type T (made once per state).
template <class T>
void PushReferenceMetatable(lua_State* L)
{
  lua_pushlightuserdata(L, &ReferenceKey<T>::key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1))
    return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushlightuserdata(L, const_cast<void*>(Keys::identityKey()));
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pushlightuserdata(L, const_cast<void*>(Keys::classTagKey()));
  lua_pushlightuserdata(L, const_cast<void*>(ClassKey<T>::classKey()));
  lua_rawset(L, -3);
  lua_pushliteral(L, "__type");
  lua_pushliteral(L, "reference");
  lua_rawset(L, -3);
  lua_pushliteral(L, "__copy");
  lua_pushcfunction(L, &CFunc::copyPropertyRef<T>);
  lua_rawset(L, -3);
  lua_pushliteral(L, "assign");
  lua_pushcfunction(L, &CFunc::assignPropertyRef<T>);
  lua_rawset(L, -3);
  lua_pushliteral(L, "__index");
  lua_pushcfunction(L, &CFunc::indexMetaMethod);
  lua_rawset(L, -3);
  lua_pushlightuserdata(L, &ReferenceKey<T>::key);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes a member reference to the member at the address (nil for null).
template <class T>
void PushReference(lua_State* L, T* member)
{
  if (!member)
  {
    lua_pushnil(L);
    return;
  }
  new (lua_newuserdata(L, sizeof(UserdataPtr))) UserdataPtr(member);
  PushReferenceMetatable<T>(L);
  lua_setmetatable(L, -2);
}

// The member that the reference at position 1 stands for; anything that is
// not a reference of this member type raises an error.
template <class T>
T& Referenced(lua_State* L)
{
  bool matches = false;
  if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1))
  {
    PushReferenceMetatable<T>(L);
    matches = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
  }
  if (!matches)
    luaL_error(L, "member reference expected, got %s", luaL_typename(L, 1));
  void* member = static_cast<Userdata*>(lua_touserdata(L, 1))->getPointer();
  if (!member)
    Userdata::missingObjectError(L, 1);
  return *static_cast<T*>(member);
}

// True when a script class is bound under the key.
inline bool IsBound(lua_State* L, const void* classKey)
{
  lua_pushlightuserdata(L, const_cast<void*>(classKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool bound = lua_istable(L, -1);
  lua_pop(L, 1);
  return bound;
}

// What the getter pushes for the member (see the top of this file).
template <class T>
void PushMember(lua_State* L, T& member)
{
  if constexpr (std::is_pointer_v<T>)
    Stack<T>::push(L, member);
  else if constexpr (IsContainer<T>)
    PushReference<T>(L, &member);
  else if constexpr (Detail::IsObject<T>)
  {
    if (IsBound(L, ClassKey<T>::classKey()))
      UserdataPtr::push(L, static_cast<void*>(&member), ClassKey<T>::classKey());
    else
      PushReference<T>(L, &member);
  }
  else
    Stack<T>::push(L, member);
}

// Members whose getter hands scripts a reference into the object (objects
// of bound classes, containers): the reference ends with the object it was
// read from (UserdataPtr::followHolder), by the object's own life in classes
// whose objects hand out their life.
template <class T>
constexpr bool RefersIntoObject = !std::is_pointer_v<T> && (Detail::IsObject<T> || IsContainer<T>);

template <class C, class T>
constexpr bool RefersIntoTrackedObject = HasObjectLife<C>::value&& RefersIntoObject<T>;

template <class C, class T>
void ReadTracked(lua_State* L, const MemberAccess& access, void* object, int)
{
  PushMember<T>(L, At<T>(object, MemberAccessOf<std::uint32_t>::dataOf(access)));
  UserdataPtr::followHolder(L, 1, LifeOf(static_cast<const C*>(object)));
}

template <class C, class T>
void PushTrackedGetter(lua_State* L, std::uint32_t offset)
{
  PushAccessClosure(L, &ReadTracked<C, T>, ClassKey<C>::classKey(), true, offset);
}

// The receiver of a member closure: an object of C or of a derived class.
template <class C>
void* Object(lua_State* L, bool canBeConst)
{
  return Userdata::getClass(L, 1, ClassKey<C>::classKey(), canBeConst);
}

// The getter and setter of the member at the offset, as accesses
// (MemberAccess.h) run by their closures and by the class tables.
template <class T>
void Read(lua_State* L, const MemberAccess& access, void* object, int)
{
  PushMember<T>(L, At<T>(object, MemberAccessOf<std::uint32_t>::dataOf(access)));
  if constexpr (RefersIntoObject<T>)
    UserdataPtr::followHolder(L, 1, Util::LifeHandle());
}

template <class T>
void Write(lua_State* L, const MemberAccess& access, void* object, int value)
{
  Assign<T>(L, At<T>(object, MemberAccessOf<std::uint32_t>::dataOf(access)), value);
}

template <class T>
void StoreNumber(const MemberAccess& access, void* object, lua_Number value)
{
  At<T>(object, MemberAccessOf<std::uint32_t>::dataOf(access)) = static_cast<T>(value);
}

template <class C, class T>
void PushGetter(lua_State* L, std::uint32_t offset)
{
  std::int32_t floatOffset = -1;
  if constexpr (std::is_same_v<T, float>)
    floatOffset = static_cast<std::int32_t>(offset);
  PushAccessClosure(L, &Read<T>, ClassKey<C>::classKey(), true, offset, nullptr, floatOffset);
}

template <class C, class T>
void PushSetter(lua_State* L, std::uint32_t offset)
{
  MemberAccess::StoreNumber store = nullptr;
  if constexpr (std::is_floating_point_v<T>)
    store = &StoreNumber<T>;
  PushAccessClosure(L, &Write<T>, ClassKey<C>::classKey(), false, offset, store);
}
}

namespace CFunc
{
// The property reference: a member reference to the member, which ends with
// the object it was taken from.
template <class C, class T>
int getPropertyRef(lua_State* L)
{
  using namespace DataMember;
  void* object = Object<C>(L, false);
  PushReference<T>(L, &At<T>(object, Offset(L)));
  UserdataPtr::followHolder(L, 1, LifeOf(static_cast<const C*>(object)));
  return 1;
}

// "__copy" of a member reference: the member's current value by value.
template <class T>
int copyPropertyRef(lua_State* L)
{
  DataMember::PushCopy<T>(L, DataMember::Referenced<T>(L));
  return 1;
}

// "assign" of a member reference: the value at position 2 into the member.
template <class T>
int assignPropertyRef(lua_State* L)
{
  DataMember::Assign<T>(L, DataMember::Referenced<T>(L), 2);
  return 0;
}
}
}
