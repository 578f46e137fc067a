#include "script/ScriptExit.h"

#include "core/GameLog.h"
#include "engine/Manager.h"
#include "script/ScriptInterrupt.h"

#include <lua.hpp>

#include <cstdlib>

namespace ScriptExit
{
const char* const kMessage = "The game is ending: the script called os.exit.";

namespace
{
bool EndIsPending()
{
  return Engine::Manager::Exists() && Engine::Manager::Get().IsEndPending();
}

// os.exit([code]): a number is the exit status; true and false (as later
// versions of Lua take them) stand for success and failure.
int Exit(lua_State* L)
{
  int status = EXIT_SUCCESS;
  if (lua_isboolean(L, 1))
    status = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
  else
    status = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
  GameLog::Get().Write("INFO",
                       "A script called os.exit(" + std::to_string(status) +
                         "): the game ends through its shutdown.",
                       nullptr, nullptr, 0);
  Engine::Manager::Get().EndWithStatus(status);
  // Nothing after the call runs, also when a pcall catches the error below,
  // until the frame loop has taken the end: the shutdown's scripts (the
  // state's end, the closing script) run as after Quit.
  ScriptInterrupt::EndAllScripts(L, kMessage, &EndIsPending);
  return luaL_error(L, "%s", kMessage);
}

// The message handler of xpcall: the script's handler (upvalue 1) with the
// error, unless no script may run any more.  A Lua handler would otherwise
// run for the error of os.exit: Lua calls a message handler for an error
// raised by a hook with every hook off.
int MessageHandler(lua_State* L)
{
  if (ScriptInterrupt::AllScriptsEnded())
    return 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

// xpcall(f, handler) as Lua's own, with the handler behind MessageHandler.
int ProtectedCall(lua_State* L)
{
  luaL_checkany(L, 2);
  lua_settop(L, 2);
  lua_pushcclosure(L, &MessageHandler, 1);
  lua_insert(L, 1);
  const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
  lua_pushboolean(L, status == 0);
  lua_replace(L, 1);
  return lua_gettop(L);
}
}

void Install(lua_State* L)
{
  lua_getglobal(L, "os");
  if (lua_istable(L, -1))
  {
    lua_pushcfunction(L, &Exit);
    lua_setfield(L, -2, "exit");
  }
  lua_pop(L, 1);
  lua_pushcfunction(L, &ProtectedCall);
  lua_setglobal(L, "xpcall");
}

bool IsExitMessage(const std::string& message)
{
  return message.find(kMessage) != std::string::npos;
}
}
