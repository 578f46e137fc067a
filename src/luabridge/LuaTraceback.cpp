/*
 * Builds the trace as strings on L's stack while walking the call levels of L1. The depth is
 * counted first, because whether levels must be left out has to be known before the walk reaches
 * the gap. Everything pushed above the starting top is joined, so exactly one string remains
 * there.
 */
#include "luabridge/LuaTraceback.h"

#include <cstring>

namespace
{
constexpr int kLevelsFirst = 12; // levels shown before the gap
constexpr int kLevelsLast = 11;  // levels shown after the gap

int countLevels(lua_State* L1)
{
  lua_Debug ar;
  int level = 0;
  while (lua_getstack(L1, level, &ar))
    ++level;
  return level;
}

void pushFunctionName(lua_State* L, const lua_Debug& ar)
{
  // An empty namewhat means Lua found no name for the call, so the kind of function decides the
  // text.
  if (ar.namewhat && *ar.namewhat != '\0')
    lua_pushfstring(L, "function '%s'", ar.name ? ar.name : "?");
  else if (*ar.what == 'm')
    lua_pushliteral(L, "main chunk");
  else if (*ar.what == 'C')
    lua_pushliteral(L, "?");
  else
    lua_pushfstring(L, "function <%s:%d>", ar.short_src, ar.linedefined);
}
}

void luaL_traceback(lua_State* L, lua_State* L1, const char* msg, int level)
{
  const int top = lua_gettop(L);
  const int last = countLevels(L1);
  // From level 1 with 40 levels, 39 exceeds 23: levels 1 to 12 are shown, then 29 to 39.
  const bool gap = last - level > kLevelsFirst + kLevelsLast;
  if (msg)
    lua_pushfstring(L, "%s\n", msg);
  lua_pushliteral(L, "stack traceback:");

  lua_Debug ar;
  int shownFirst = 0;
  while (lua_getstack(L1, level, &ar))
  {
    if (gap && shownFirst == kLevelsFirst)
    {
      lua_pushliteral(L, "\n\t...");
      level = last - kLevelsLast;
      // One past the limit, so the gap test cannot match again.
      shownFirst = kLevelsFirst + 1;
      continue;
    }
    ++level;
    ++shownFirst;
    lua_getinfo(L1, "Sln", &ar);
    if (std::strcmp(ar.what, "tail") == 0)
    {
      lua_pushliteral(L, "\n\t(...tail calls...)");
    }
    else
    {
      lua_pushfstring(L, "\n\t%s:", ar.short_src);
      if (ar.currentline > 0)
        lua_pushfstring(L, "%d:", ar.currentline);
      lua_pushliteral(L, " in ");
      pushFunctionName(L, ar);
    }
    // Keep the stack short on deep traces.
    lua_concat(L, lua_gettop(L) - top);
  }
  lua_concat(L, lua_gettop(L) - top);
}
