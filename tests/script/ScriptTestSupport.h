#pragma once
// Helpers of the script tests: the engine's Lua state, captured output and
// scratch script files.
#include "script/LuaSystem.h"
#include "support/LuaEval.h"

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

// A folder of scratch files, removed afterwards.
class ScratchFolder
{
public:
  explicit ScratchFolder(const std::string& name)
  {
    m_Path = std::filesystem::temp_directory_path() /
             ("eh-script-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_Path);
    std::filesystem::create_directories(m_Path);
  }
  ~ScratchFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
  }
  // Writes the file (folders created) and returns its path.
  std::string Write(const std::string& relative, const std::string& text) const
  {
    const std::filesystem::path path = m_Path / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
    return path.string();
  }
  std::string Path() const { return m_Path.string() + "/"; }

private:
  std::filesystem::path m_Path;
};

inline int CountOf(const std::string& text, const std::string& part)
{
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}
}
