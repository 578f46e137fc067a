#pragma once
#include <lua.hpp>

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace luabridge
{
// A native callable (or any object) kept in a full userdata, typically the
// upvalue of a C closure.  The userdata's own metatable destroys the object
// when Lua collects it, so closures release what they hold.
template <class F>
struct Callable
{
  // Pushes a userdata holding the object.
  static F& push(lua_State* L, F value)
  {
    void* block = lua_newuserdata(L, kSize);
    F* object = new (room(block)) F(std::move(value));
    pushMetatable(L);
    lua_setmetatable(L, -2);
    return *object;
  }

  // The object in the userdata at the index (an upvalue index too).
  static F& get(lua_State* L, int index)
  {
    return *static_cast<F*>(room(lua_touserdata(L, index)));
  }

private:
  static constexpr std::size_t kSize = sizeof(F) + alignof(F) - 1;

  static void* room(void* block)
  {
    std::size_t space = kSize;
    void* p = block;
    return std::align(alignof(F), sizeof(F), p, space);
  }

  static int destroy(lua_State* L)
  {
    get(L, 1).~F();
    return 0;
  }

  static void pushMetatable(lua_State* L)
  {
    static char key = 0;
    lua_pushlightuserdata(L, &key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
      return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushliteral(L, "__gc");
    lua_pushcfunction(L, &destroy);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__metatable");
    lua_pushboolean(L, 0);
    lua_rawset(L, -3);
    lua_pushlightuserdata(L, &key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
};
}
