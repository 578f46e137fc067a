#pragma once
#include <lua.hpp>

namespace luabridge
{
// Tag of the constructor that references a value on the stack.
struct FromStack
{
};

// A Lua value kept alive by a registry reference.  The reference LUA_REFNIL
// (-1) stands for nil.  Copies take a reference of their own; destruction
// releases it.
class LuaRef
{
public:
  LuaRef() = default;
  explicit LuaRef(lua_State* L) : m_L(L) {}
  // References (a copy of) the value at the index; the value stays there.
  LuaRef(lua_State* L, int index, FromStack);
  // Takes over a reference made by luaL_ref.
  static LuaRef adopt(lua_State* L, int ref);

  LuaRef(const LuaRef& other);
  LuaRef(LuaRef&& other) noexcept;
  LuaRef& operator=(const LuaRef& other);
  LuaRef& operator=(LuaRef&& other) noexcept;
  ~LuaRef();

  lua_State* state() const { return m_L; }
  int ref() const { return m_Ref; }
  bool isNil() const { return m_Ref == LUA_REFNIL || m_Ref == LUA_NOREF; }

  // Pushes the value (nil for no reference).
  void push() const;
  void push(lua_State* L) const;
  // The referenced value read as a T (Stack<T>::get: numbers, strings,
  // copies of objects of T's class); a value of another kind raises a Lua error.
  template <class T>
  T cast() const;

  // Gives the reference up without releasing it.
  int release();

  // A state that is closed: references into it are dropped without being
  // released.  The owner of a state calls this right before lua_close.
  static void markStateClosed(lua_State* L);

private:
  void reset();

  lua_State* m_L = nullptr;
  int m_Ref = LUA_REFNIL;
};
}

namespace luabridge
{
template <class T, class Enable>
struct Stack;

template <class T>
T LuaRef::cast() const
{
  push(m_L);
  struct Pop
  {
    lua_State* L;
    ~Pop() { lua_pop(L, 1); }
  } pop{m_L};
  return Stack<T, void>::get(m_L, -1);
}
}
