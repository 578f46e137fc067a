#pragma once
#include <lua.hpp>

#include <cstddef>

// Direct reads of Lua 5.1's own structures for the quick path of the class
// tables' "__index" and "__newindex": the arguments of the running C function
// (the stack slots between the state's base and top), the metatable of a full
// userdata, the text of a string and the upvalues of the running closure.
// Each read replaces a public API call that costs about as much as the whole
// rest of a cached member access.
//
// The layouts below are those of Lua 5.1.5 (lobject.h, lstate.h), which is
// frozen; only the leading fields that are read are declared.  Every
// collectable object starts with the same header: next, tt, marked.  They are
// trusted only after a check on the state itself: `Decide` runs a probe
// function whose direct reads are compared with what the public API says of
// the same values, and records the answer in the registry.  When the check
// fails (another build of Lua, another layout), every class table of that
// state uses the public API instead, with the same results.
namespace luabridge
{
namespace LuaInternals
{
#if LUA_VERSION_NUM == 501
constexpr bool kCompiled = true;
#else
constexpr bool kCompiled = false;
#endif

using Byte = unsigned char;

// A stack slot or an upvalue: the value and its type tag (LUA_T*).
struct Value
{
  union
  {
    void* gc;
    void* p;
    lua_Number n;
    int b;
  } value;
  int tt;
};

// The maximal alignment of Lua's objects (LUAI_USER_ALIGNMENT_T).
union MaxAlign
{
  double u;
  void* s;
  long l;
};

// A string: its text follows the header.
union String
{
  MaxAlign dummy;
  struct
  {
    void* next;
    Byte tt;
    Byte marked;
    Byte reserved;
    unsigned int hash;
    std::size_t len;
  } tsv;
};

// A full userdata: its block follows the header.
union Userdata
{
  MaxAlign dummy;
  struct
  {
    void* next;
    Byte tt;
    Byte marked;
    void* metatable;
    void* env;
    std::size_t len;
  } uv;
};

// A C closure with its upvalues.
struct CClosure
{
  void* next;
  Byte tt;
  Byte marked;
  Byte isC;
  Byte nupvalues;
  void* gclist;
  void* env;
  lua_CFunction f;
  Value upvalue[1];
};

// The call of the running function.
struct CallInfo
{
  Value* base;
  Value* func;
  Value* top;
  const void* savedpc;
  int nresults;
  int tailcalls;
};

// The leading fields of a thread.
struct State
{
  void* next;
  Byte tt;
  Byte marked;
  Byte status;
  Value* top;
  Value* base;
  void* l_G;
  CallInfo* ci;
};

// The argument slots of the running C function.
inline const Value* Base(lua_State* L)
{
  return reinterpret_cast<const State*>(L)->base;
}
inline std::ptrdiff_t ArgumentCount(lua_State* L)
{
  const State* state = reinterpret_cast<const State*>(L);
  return state->top - state->base;
}

// Upvalue i (from 1) of the running C closure, which Lua keeps in the slot
// just below the arguments (the function of the call, CallInfo::func).
inline const Value& Upvalue(lua_State* L, int i)
{
  const Value* function = reinterpret_cast<const State*>(L)->base - 1;
  return static_cast<const CClosure*>(function->value.gc)->upvalue[i - 1];
}

// The block of a full userdata (what lua_touserdata gives).
inline void* Block(const Value& userdata)
{
  return static_cast<Userdata*>(userdata.value.gc) + 1;
}
// The metatable of a full userdata (what lua_topointer gives for it).
inline const void* Metatable(const Value& userdata)
{
  return static_cast<const Userdata*>(userdata.value.gc)->uv.metatable;
}
// The text of a string (what lua_tostring gives for it).
inline const char* Text(const Value& string)
{
  return reinterpret_cast<const char*>(static_cast<const String*>(string.value.gc) + 1);
}

// True when the direct reads may be used on this state: the answer recorded
// by `Decide`, which runs first when nothing is recorded yet.
bool Usable(lua_State* L);

// Runs the check and records its answer for the state.  `skew` shifts the
// stack slots that the check reads by that many slots: any value but 0 makes
// the check fail, which is how tests make a state use the public API.
bool Decide(lua_State* L, int skew = 0);
}
}
