#pragma once
// Helpers of the value tests: the engine's Lua system started once on the
// fixture data folder with the probe classes bound, and check scripts run
// through it.
#include "Probe.h"

#include "luabridge/Stack.h"
#include "script/LuaSystem.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace ValuesTest
{
inline lua_State* State()
{
  return LuaSystem::Get().GetState();
}

// Runs the check script Scripts/<file> after the harness; gives the failed
// checks one per line, or the error that stopped the script ("" when all
// held).  The stack is back at its height afterwards.
std::string RunChecks(const std::string& file);

// Runs a chunk in the global environment; "" or the error message.
std::string RunLua(const std::string& code);

// The string form of an expression, or "error: " and the message.
std::string EvalLua(const std::string& expression);

// Makes `value` the global `name` (by Stack<T>::push: pointers as references).
template <class T>
void SetGlobal(const char* name, T value)
{
  lua_State* L = State();
  luabridge::Stack<T>::push(L, value);
  lua_setglobal(L, name);
}
}
