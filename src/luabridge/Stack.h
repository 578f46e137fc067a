#pragma once
#include "luabridge/Containers.h"
#include "luabridge/Keys.h"
#include "luabridge/LuaRef.h"
#include "luabridge/Userdata.h"

#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// How native values cross to and from the Lua stack.
//
// Numbers, booleans and strings travel as Lua values.  Integers go through
// Lua's integer conversion; a 32-bit unsigned value is handed to scripts as
// the signed number with the same bits (2^32 - 1 arrives as -1) and read back
// to the same bits.  A char is a string of one character.
//
// Objects of bound classes travel as userdata: pointers and references as a
// pointer userdata of the object's class (nil for null), values as a value
// userdata holding a copy; constant references as a read-only view.
// Enumeration values are value userdata of the enumeration's class.
//
// Standard containers: a vector is pushed as a new table of its elements at
// the keys 1 to n; the other containers as a value userdata holding a copy,
// opaque to scripts.  Readers of containers take a userdata of exactly that
// container type (a value or a member reference); a table is refused.
//
// Readers check what they take: a class argument must be an object of that
// class or of a class derived from it, else a Lua error names the class
// expected ("nil passed to reference" for nil).
namespace luabridge
{
template <class T, class Enable = void>
struct Stack;

namespace Detail
{
template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// Classes that travel as userdata of a script class (not strings, not containers).
template <class T>
constexpr bool IsObject = std::is_class_v<T> && !std::is_same_v<std::remove_cv_t<T>, std::string> &&
                          !IsContainer<T> && !std::is_same_v<std::remove_cv_t<T>, LuaRef>;

// Integers other than bool and char.
template <class T>
constexpr bool IsInteger =
  std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

template <class T>
lua_Integer toLua(T value)
{
  if constexpr (std::is_unsigned_v<T> && sizeof(T) == sizeof(std::int32_t))
    return static_cast<lua_Integer>(static_cast<std::int32_t>(value));
  else
    return static_cast<lua_Integer>(value);
}

// luaL_checknumber and luaL_checkinteger written out: the same conversion
// and, for a value that is no number, the same error, without the extra call
// on the common path (numbers are read on every bound call and member write).
inline lua_Number checkNumber(lua_State* L, int index)
{
  const lua_Number value = lua_tonumber(L, index);
  if (value == 0 && !lua_isnumber(L, index))
    luaL_typerror(L, index, lua_typename(L, LUA_TNUMBER));
  return value;
}

inline lua_Integer checkInteger(lua_State* L, int index)
{
  const lua_Integer value = lua_tointeger(L, index);
  if (value == 0 && !lua_isnumber(L, index))
    luaL_typerror(L, index, lua_typename(L, LUA_TNUMBER));
  return value;
}
}

// Integers.
template <class T>
struct Stack<T, std::enable_if_t<Detail::IsInteger<T>>>
{
  static void push(lua_State* L, T value) { lua_pushinteger(L, Detail::toLua(value)); }
  static T get(lua_State* L, int index) { return static_cast<T>(Detail::checkInteger(L, index)); }
  static bool is(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }
};

// Floating-point numbers.
template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
  static void push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
  static T get(lua_State* L, int index) { return static_cast<T>(Detail::checkNumber(L, index)); }
  static bool is(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }
};

// One character: a string of that character (the NUL character is the empty
// string); reading takes the first byte of a string (NUL for the empty one).
template <>
struct Stack<char>
{
  static void push(lua_State* L, char value) { lua_pushlstring(L, &value, value == '\0' ? 0 : 1); }
  static char get(lua_State* L, int index)
  {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return length > 0 ? text[0] : '\0';
  }
  static bool is(lua_State* L, int index) { return lua_isstring(L, index) != 0; }
};

// Enumeration values: a value userdata of the enumeration's class; reading
// also takes a plain number.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>>
{
  static void push(lua_State* L, T value) { UserdataValue<T>::push(L, value); }
  static T get(lua_State* L, int index)
  {
    if (lua_type(L, index) == LUA_TNUMBER)
      return static_cast<T>(lua_tointeger(L, index));
    return *static_cast<const T*>(Userdata::getClass(L, index, ClassKey<T>::classKey(), true));
  }
  static bool is(lua_State* L, int index)
  {
    return lua_type(L, index) == LUA_TNUMBER ||
           (lua_isuserdata(L, index) && Userdata::isInstance(L, index, ClassKey<T>::classKey()));
  }
};

template <>
struct Stack<bool>
{
  static void push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
  // Every value but nil and false is true.
  static bool get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
  static bool is(lua_State* L, int index) { return lua_isboolean(L, index); }
};

// Strings cross whole, with their length: a zero byte inside one is a
// character like any other.
template <>
struct Stack<std::string>
{
  static void push(lua_State* L, const std::string& value)
  {
    lua_pushlstring(L, value.data(), value.size());
  }
  // Strings and numbers are accepted.
  static std::string get(lua_State* L, int index)
  {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return std::string(text, length);
  }
  static bool is(lua_State* L, int index) { return lua_isstring(L, index) != 0; }
};

// Constant references to strings read and push as strings.
template <>
struct Stack<const std::string&> : Stack<std::string>
{
};
template <>
struct Stack<std::string&> : Stack<std::string>
{
};

// Character pointers: nil gives a null pointer.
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
  static const char* get(lua_State* L, int index)
  {
    if (lua_isnoneornil(L, index))
      return nullptr;
    return luaL_checkstring(L, index);
  }
  static bool is(lua_State* L, int index) { return lua_isstring(L, index) != 0; }
};

template <>
struct Stack<LuaRef>
{
  static void push(lua_State* L, const LuaRef& value) { value.push(L); }
  static LuaRef get(lua_State* L, int index) { return LuaRef(L, index, FromStack()); }
  static bool is(lua_State*, int) { return true; }
};

// The calling state itself; no stack position is read.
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
    if (void* object = Userdata::quickObject<T>(L, index, std::is_const_v<T>))
      return static_cast<T*>(object);
    if (lua_isnil(L, index))
      return nullptr;
    return static_cast<T*>(
      Userdata::getClass(L, index, ClassKey<T>::classKey(), std::is_const_v<T>));
  }
  // Exactly the class (not a derived one), as overload selection wants it.
  static bool is(lua_State* L, int index)
  {
    return lua_isuserdata(L, index) && Userdata::isInstance(L, index, ClassKey<T>::classKey());
  }
};

// References to objects: as pointers, but a reference needs an object.
template <class T>
struct Stack<T&, std::enable_if_t<Detail::IsObject<T>>>
{
  static void push(lua_State* L, T& object) { Stack<T*>::push(L, &object); }
  static T& get(lua_State* L, int index)
  {
    return *static_cast<T*>(Userdata::getObject<T>(L, index, std::is_const_v<T>));
  }
  static bool is(lua_State* L, int index) { return Stack<T*>::is(L, index); }
};

// Objects by value: a copy in a value userdata; reading copies the object.
template <class T>
struct Stack<T, std::enable_if_t<Detail::IsObject<T>>>
{
  static void push(lua_State* L, const T& value) { UserdataValue<T>::push(L, value); }
  static T get(lua_State* L, int index) { return Stack<const T&>::get(L, index); }
  static bool is(lua_State* L, int index) { return Stack<T*>::is(L, index); }
};

// Containers by value.
template <class T>
struct Stack<T, std::enable_if_t<IsContainer<T>>>
{
  using Traits = ContainerTraits<T>;

  static void push(lua_State* L, const T& value)
  {
    if constexpr (Traits::isVector)
    {
      lua_newtable(L);
      int key = 0;
      for (const auto& element : value)
      {
        ++key;
        using E = std::remove_cv_t<std::remove_reference_t<decltype(element)>>;
        if constexpr (std::is_pointer_v<E>)
        {
          // A null element leaves its key absent.
          if (!element)
            continue;
        }
        Stack<E>::push(L, element);
        lua_rawseti(L, -2, key);
      }
    }
    else
    {
      Containers::pushValueMetatable(L, ClassKey<T>::classKey(), Traits::name);
      lua_pop(L, 1);
      UserdataValue<T>::push(L, value);
    }
  }
  static T get(lua_State* L, int index) { return Stack<const T&>::get(L, index); }
  static bool is(lua_State* L, int index)
  {
    return Containers::is(L, index, ClassKey<T>::classKey());
  }
};

// References to containers: pushed as values (a result by reference is a
// copy for scripts); read as the container the userdata holds or refers to.
template <class T>
struct Stack<T&, std::enable_if_t<IsContainer<T>>>
{
  using Bare = std::remove_cv_t<T>;
  static void push(lua_State* L, const T& value) { Stack<Bare>::push(L, value); }
  static T& get(lua_State* L, int index)
  {
    return *static_cast<Bare*>(
      Containers::check(L, index, ClassKey<Bare>::classKey(), ContainerTraits<Bare>::name));
  }
  static bool is(lua_State* L, int index) { return Stack<Bare>::is(L, index); }
};

// The stack rule of a declared parameter or result type: references to
// numbers, booleans and characters travel by value.
template <class T>
using StackOf =
  Stack<std::conditional_t<std::is_reference_v<T> && !std::is_class_v<std::remove_reference_t<T>>,
                           std::remove_cv_t<std::remove_reference_t<T>>, T>>;
}
