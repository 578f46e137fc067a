/*
 * Tells member-access closures from other functions by the marker in their upvalue 2, and runs
 * them when Lua calls them, checking the receiver before the access uses it.
 */
#include "luabridge/MemberAccess.h"

#include "luabridge/Userdata.h"

namespace luabridge
{
const MemberAccess* MemberAccess::of(lua_State* L, int closure)
{
  // A failed lua_getupvalue pushes nothing, so this return needs no pop.
  if (!lua_iscfunction(L, closure) || !lua_getupvalue(L, closure, 2))
    return nullptr;
  const bool marked = lua_touserdata(L, -1) == Keys::directAccessKey();
  lua_pop(L, 1);
  if (!marked || !lua_getupvalue(L, closure, 1))
    return nullptr;
  const auto* access = static_cast<const MemberAccess*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return access;
}

namespace CFunc
{
int runMemberAccess(lua_State* L)
{
  const auto& access = *static_cast<const MemberAccess*>(lua_touserdata(L, lua_upvalueindex(1)));
  void* object = Userdata::getClass(L, 1, access.classKey, access.isGetter);
  access.run(L, access, object, 2);
  return access.isGetter ? 1 : 0;
}
}
}
