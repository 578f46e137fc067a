/*
 * Hands the engine a factory for a debug script backed by Lua; the script loads and runs when the
 * factory is called, not at install.
 */
#include "script/DebugScript.h"

#include "script/LuaScript.h"
#include "script/LuaSystem.h"

#include "core/Files.h"
#include "engine/Manager.h"

#include <lua.hpp>

#include <memory>

namespace
{
class LuaDebugScript : public Engine::Manager::DebugScript
{
public:
  LuaDebugScript()
  {
    m_Script.Load(Util::File::GetDataDirectory() + "LuaScripts/DebugScript.lua");
    m_Script.SetReloadCallback([this] { m_Script.RegisterFunction("DebugUpdate"); });
    m_Script.Run();
    // Must follow the run, which is what defines the function being looked up.
    m_Script.RegisterFunction("DebugUpdate");
  }

  void DebugUpdate() override
  {
    const int ref = m_Script.GetFunction("DebugUpdate");
    // Without a registered function, the update does nothing.
    if (ref != LUA_REFNIL)
      LuaSystem::Get().CallFunction(ref);
  }

private:
  LuaScript m_Script;
};

std::unique_ptr<Engine::Manager::DebugScript> MakeDebugScript()
{
  return std::make_unique<LuaDebugScript>();
}
}

namespace DebugScript
{
void Install()
{
  Engine::Manager::SetDebugScriptFactory(&MakeDebugScript);
}
}
