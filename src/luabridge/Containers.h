#pragma once
#include <lua.hpp>

#include <deque>
#include <list>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Standard containers in scripts.  No script class is ever bound for a
// container type, so they get two small metatables of their own, made on
// first use in each Lua state:
// - the value metatable, kept in the registry under the type's class key, on
//   the value userdata that hold a copy of a container (property and method
//   results, copies of references): a finaliser and the type's tag, nothing
//   a script can call;
// - the reference metatable of data members (see MemberReference.h).
// Vectors travel by value as tables instead (Stack.h).
namespace luabridge
{
template <class T>
struct ContainerTraits
{
  static constexpr bool isContainer = false;
  static constexpr bool isVector = false;
  static constexpr const char* name = "";
};

#define LUABRIDGE_CONTAINER(Template, Name, Vector)                                                \
  template <class... A>                                                                            \
  struct ContainerTraits<Template<A...>>                                                           \
  {                                                                                                \
    static constexpr bool isContainer = true;                                                      \
    static constexpr bool isVector = Vector;                                                       \
    static constexpr const char* name = Name;                                                      \
  };

LUABRIDGE_CONTAINER(std::vector, "vector", true)
LUABRIDGE_CONTAINER(std::list, "list", false)
LUABRIDGE_CONTAINER(std::deque, "deque", false)
LUABRIDGE_CONTAINER(std::pair, "pair", false)
LUABRIDGE_CONTAINER(std::tuple, "tuple", false)
LUABRIDGE_CONTAINER(std::map, "map", false)
LUABRIDGE_CONTAINER(std::multimap, "multimap", false)
LUABRIDGE_CONTAINER(std::unordered_map, "unordered_map", false)
LUABRIDGE_CONTAINER(std::unordered_multimap, "unordered_multimap", false)
LUABRIDGE_CONTAINER(std::set, "set", false)
LUABRIDGE_CONTAINER(std::multiset, "multiset", false)
LUABRIDGE_CONTAINER(std::unordered_set, "unordered_set", false)
LUABRIDGE_CONTAINER(std::unordered_multiset, "unordered_multiset", false)
#undef LUABRIDGE_CONTAINER

template <class T>
constexpr bool IsContainer = ContainerTraits<std::remove_cv_t<T>>::isContainer;
template <class T>
constexpr bool IsVector = ContainerTraits<std::remove_cv_t<T>>::isVector;

namespace Containers
{
// Pushes the value metatable of the container type with this class key,
// making it (and entering it in the registry) on first use.
void pushValueMetatable(lua_State* L, const void* classKey, const char* name);

// The container at the index: a value or reference userdata whose metatable
// carries this class key.  Anything else (nil, a table, another type) raises
// "<name> expected, got <type>"; an emptied userdata "nil passed to reference".
void* check(lua_State* L, int index, const void* classKey, const char* name);

// True when the value at the index is a userdata of the container type.
bool is(lua_State* L, int index, const void* classKey);
}
}
