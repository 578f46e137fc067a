#pragma once
// How the getters of reflected entries hand a value to a script: numbers,
// truth values and strings as Lua values, objects of classes as value
// userdata holding a copy (pointers as references, nil for null), and a
// std::vector as a new table with its elements at the keys 1 to n.
#include "luabridge/Stack.h"

#include <lua.hpp>

#include <type_traits>
#include <vector>

namespace Meta
{
namespace ScriptValue
{
template <class T>
struct IsVector : std::false_type
{
};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type
{
};

template <class T>
void Push(lua_State* state, const T& value)
{
  if constexpr (IsVector<T>::value)
  {
    lua_createtable(state, static_cast<int>(value.size()), 0);
    int key = 1;
    for (const auto& element : value)
    {
      Push(state, element);
      lua_rawseti(state, -2, key++);
    }
  }
  else if constexpr (std::is_pointer_v<T>)
    luabridge::Stack<T>::push(state, value);
  else
    luabridge::StackOf<T>::push(state, value);
}

inline void PushNil(lua_State* state)
{
  lua_pushnil(state);
}
}
}
