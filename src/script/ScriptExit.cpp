#include "script/ScriptExit.h"

#include "core/GameLog.h"
#include "engine/GameStateManager.h"
#include "engine/Manager.h"

#include <lua.hpp>

#include <cstdlib>

namespace ScriptExit
{
const char* const kMessage = "The game is ending: the script called os.exit.";

namespace
{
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
  Engine::Manager::Get().SetExitStatus(status);
  GameStateManager::SetNext(GameStateManager::Quit);
  return luaL_error(L, "%s", kMessage);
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
}

bool IsExitMessage(const std::string& message)
{
  return message.find(kMessage) != std::string::npos;
}
}
