#pragma once
#include "script/luabridge/Keys.h"
#include "script/luabridge/LuaRef.h"
#include "script/luabridge/Userdata.h"

#include <lua.hpp>

#include <cstring>
#include <string>
#include <type_traits>

// How native values cross to and from the Lua stack.  Numbers, booleans and
// strings travel as Lua values; objects of bound classes travel as userdata:
// pointers and references as a pointer userdata of the object's class (nil
// for null), values as a value userdata holding a copy.  Readers check what
// they take: a class argument must be an object of that class or of a class
// derived from it.
namespace luabridge
{
template <class T, class Enable = void>
struct Stack;

// Numbers.
template <class T>
struct Stack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
{
  static void push(lua_State* L, T value)
  {
    if constexpr (std::is_floating_point_v<T>)
      lua_pushnumber(L, static_cast<lua_Number>(value));
    else
      lua_pushinteger(L, static_cast<lua_Integer>(value));
  }
  static T get(lua_State* L, int index)
  {
    if constexpr (std::is_floating_point_v<T>)
      return static_cast<T>(luaL_checknumber(L, index));
    else
      return static_cast<T>(luaL_checkinteger(L, index));
  }
  static bool is(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }
};

// Enumerations travel as their number.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>>
{
  static void push(lua_State* L, T value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }
  static T get(lua_State* L, int index) { return static_cast<T>(luaL_checkinteger(L, index)); }
  static bool is(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }
};

template <>
struct Stack<bool>
{
  static void push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
  static bool get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
  static bool is(lua_State* L, int index) { return lua_isboolean(L, index); }
};

template <>
struct Stack<std::string>
{
  static void push(lua_State* L, const std::string& value) { lua_pushstring(L, value.c_str()); }
  // Strings and numbers are accepted; the text ends at its first zero byte.
  static std::string get(lua_State* L, int index)
  {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return std::string(text, std::strlen(text));
  }
  static bool is(lua_State* L, int index) { return lua_isstring(L, index) != 0; }
};

template <>
struct Stack<const char*>
{
  static void push(lua_State* L, const char* value)
  {
    if (value)
      lua_pushstring(L, value);
    else
      lua_pushnil(L);
  }
  static const char* get(lua_State* L, int index) { return luaL_checkstring(L, index); }
  static bool is(lua_State* L, int index) { return lua_isstring(L, index) != 0; }
};

template <>
struct Stack<LuaRef>
{
  static void push(lua_State* L, const LuaRef& value) { value.push(L); }
  static LuaRef get(lua_State* L, int index) { return LuaRef(L, index, FromStack()); }
  static bool is(lua_State*, int) { return true; }
};

template <>
struct Stack<lua_State*>
{
  static lua_State* get(lua_State* L, int) { return L; }
};

// Pointers to objects: a pointer userdata of the class, nil for null.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>>
{
  static void push(lua_State* L, T* object)
  {
    if constexpr (std::is_const_v<T>)
      UserdataPtr::push(L, static_cast<const void*>(object), ClassKey<T>::constKey());
    else
      UserdataPtr::push(L, static_cast<void*>(object), ClassKey<T>::classKey());
  }
  static T* get(lua_State* L, int index)
  {
    if (lua_isnil(L, index))
      return nullptr;
    return static_cast<T*>(Userdata::getClass(L, index, ClassKey<T>::classKey(), std::is_const_v<T>));
  }
  static bool is(lua_State* L, int index)
  {
    return lua_isuserdata(L, index) && Userdata::isInstance(L, index, ClassKey<T>::classKey());
  }
};

// References to objects: as pointers, but a reference needs an object.
template <class T>
struct Stack<T&, std::enable_if_t<std::is_class_v<T>>>
{
  static void push(lua_State* L, T& object) { Stack<T*>::push(L, &object); }
  static T& get(lua_State* L, int index)
  {
    return *static_cast<T*>(Userdata::getClass(L, index, ClassKey<T>::classKey(), std::is_const_v<T>));
  }
  static bool is(lua_State* L, int index) { return Stack<T*>::is(L, index); }
};

// Objects by value: a copy in a value userdata; reading copies the object.
template <class T>
struct Stack<T, std::enable_if_t<std::is_class_v<T>>>
{
  static void push(lua_State* L, const T& value) { UserdataValue<T>::push(L, value); }
  static T get(lua_State* L, int index)
  {
    return *static_cast<T*>(Userdata::getClass(L, index, ClassKey<T>::classKey(), true));
  }
  static bool is(lua_State* L, int index) { return Stack<T*>::is(L, index); }
};

// Constant references to values read the same as the values.
template <>
struct Stack<const std::string&> : Stack<std::string>
{
};

// Strips references to arithmetic types and strings: they travel by value.
template <class T>
using StackOf = Stack<std::conditional_t<
  std::is_reference_v<T> && !std::is_class_v<std::remove_reference_t<T>>,
  std::remove_cv_t<std::remove_reference_t<T>>, T>>;
}
