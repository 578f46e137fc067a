#pragma once
// Helpers of the script tests: the engine's Lua state, captured output and
// scratch script files.
#include "script/LuaSystem.h"
#include "support/LuaEval.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace ScriptTest
{
inline lua_State* State()
{
  return LuaSystem::Get().GetState();
}

// Runs a chunk in the global environment; "" or the error message.
inline std::string RunLua(const std::string& code)
{
  return TestSupport::RunLua(State(), code);
}

// The string form of an expression, or "error: " and the message.
inline std::string EvalLua(const std::string& expression)
{
  return TestSupport::EvalLua(State(), expression);
}

// Standard output written while the function runs.
template <class F>
std::string Capture(F&& function)
{
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  function();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

inline int CountOf(const std::string& text, const std::string& part)
{
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}
}
