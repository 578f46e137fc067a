#pragma once
// Shared by the Lua component tests.  The process starts scripting once, on a
// copy of the fixture data folder (Data/): the component types, the global
// script, the "Actions" script system in the "Level" space and the archetypes.
// Reports stay on (answer Retry) and the log echoes to standard output.
#include "script/LuaComponent.h"
#include "script/LuaSystem.h"
#include "script/VirtualSystem.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Engine
{
class Space;
}

namespace LuaComponentTest
{
// The data folder of this run (ending in "/").
const std::string& Data();
// What the start-up of scripting printed (reports included).
const std::string& StartupOutput();
// The "Actions" script system of the "Level" space.
VirtualSystem& Actions();
Engine::Space& Level();

// Times the probe handler ("ProbeFloat") converted a script value, and
// whether the main-state mutex was held during the latest conversion.
int ProbeConversions();
bool ProbeSawLock();

inline lua_State* State()
{
  return LuaSystem::Get().GetState();
}

// Runs a chunk in the global environment; "" or the error message.
std::string RunLua(const std::string& code);
// The string form of an expression, or "error: " and the message.
std::string EvalLua(const std::string& expression);
// Standard output written while the action runs.
std::string Capture(const std::function<void()>& action);
// A new component of the Lua type (a clone of its prototype).
std::unique_ptr<LuaComponent> MakeComponent(const std::string& typeName);
// The component as a script sees it, stored in the global of the name.
void SetGlobal(const std::string& name, LuaComponent& component);

int CountOf(const std::string& text, const std::string& part);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
}
