#pragma once
#include "luabridge/Keys.h"

#include <lua.hpp>

#include <cstdint>
#include <new>
#include <type_traits>

// The getters and setters of data members and of properties through member
// functions, kept as data: what the closure does, so that the class tables'
// "__index" and "__newindex" can run it on an object they have already
// checked, without a Lua call.  The access lives in a full userdata without a
// metatable, upvalue 1 of its closure; upvalue 2 is Keys::directAccessKey(),
// which tells these closures from any other.
namespace luabridge
{
struct MemberAccess
{
  // A getter pushes the member of the object; a setter stores the value at
  // the stack index `value` into it.
  using Run = void (*)(lua_State* L, const MemberAccess& access, void* object, int value);
  // A setter of a floating-point value may also store a number at once (as
  // its run would store that number), without reading the stack.
  using StoreNumber = void (*)(const MemberAccess& access, void* object, lua_Number value);

  Run run = nullptr;
  StoreNumber storeNumber = nullptr;
  // For a getter of a plain float member, the member's byte offset, so that
  // "__index" can push it at once without calling run; -1 otherwise.
  std::int32_t floatOffset = -1;
  // The class whose objects hold the member.
  const void* classKey = nullptr;
  // True for getters: read-only objects are accepted.
  bool isGetter = false;

  // The access of the closure at the (absolute) index when it is one of
  // these closures, else null; the stack is kept.
  static const MemberAccess* of(lua_State* L, int closure);
};

// An access with what its run needs: a byte offset, a member function.
template <class Data>
struct MemberAccessOf : MemberAccess
{
  Data data{};

  static const Data& dataOf(const MemberAccess& access)
  {
    return static_cast<const MemberAccessOf<Data>&>(access).data;
  }
};

namespace CFunc
{
// The closure of every access: the receiver at 1 checked as an object of the
// access's class (read-only allowed for getters), a setter's value at 2.
int runMemberAccess(lua_State* L);
}

// Pushes the closure of a new access.
template <class Data>
void PushAccessClosure(lua_State* L, MemberAccess::Run run, const void* classKey, bool isGetter,
                       const Data& data, MemberAccess::StoreNumber storeNumber = nullptr,
                       std::int32_t floatOffset = -1)
{
  // Lua frees the block without running a destructor.
  static_assert(std::is_trivially_destructible_v<Data>);
  auto* access = new (lua_newuserdata(L, sizeof(MemberAccessOf<Data>))) MemberAccessOf<Data>();
  access->run = run;
  access->storeNumber = storeNumber;
  access->floatOffset = floatOffset;
  access->classKey = classKey;
  access->isGetter = isGetter;
  access->data = data;
  lua_pushlightuserdata(L, const_cast<void*>(Keys::directAccessKey()));
  lua_pushcclosure(L, &CFunc::runMemberAccess, 2);
}
}
