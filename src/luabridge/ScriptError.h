#pragma once
#include <lua.hpp>

#include <stdexcept>

namespace luabridge
{
// Thrown by a native function that scripts call, to refuse the call with a
// message: the thunk that called it turns it into a Lua error with that
// message, as it does for arguments of the wrong type, so that the calling
// script can catch it (pcall) and the game goes on.  A native caller of such
// a function gets the exception itself.
class ScriptError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// Runs `call`, which returns a result count; a ScriptError it throws is
// raised as a Lua error (the call's frames are gone by then; the Lua error
// unwinds from here as any other).
template <class Call>
int RaisingScriptErrors(lua_State* L, Call&& call)
{
  try
  {
    return call();
  }
  catch (const ScriptError& error)
  {
    return luaL_error(L, "%s", error.what());
  }
}
}
