#include "script/GameStateScripts.h"

#include "luabridge/Keys.h"
#include "luabridge/Userdata.h"
#include "script/LuaScript.h"
#include "script/LuaSystem.h"

#include "core/Files.h"
#include "engine/Event.h"
#include "engine/GameState.h"
#include "engine/GameStateManager.h"
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"

#include <lua.hpp>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const kHooks[] = {"Load", "Initialize", "Update", "Uninitialize", "Unload"};

// The class key under which an event reaches scripts: its own class's.
const void* EventClassKey(const Event* event)
{
  const Meta::Data* type = event ? event->GetType() : nullptr;
  const Meta::ClassInfo* info = type ? type->GetClassInfo() : nullptr;
  return info ? info->GetLuaClassKey() : luabridge::ClassKey<Event>::classKey();
}

// The script side of one game state: its script, run afresh on every "Load"
// in an environment where "this" is the state.
class GameStateScript
{
public:
  GameStateScript(GameState& state, const std::string& path) : m_State(state)
  {
    GameState* self = &state;
    m_Script.Load(path, [self](lua_State* L) {
      luabridge::UserdataPtr::push(L, self, luabridge::ClassKey<GameState>::classKey());
      lua_setfield(L, -2, "this");
    });
    m_Script.SetReloadCallback([this] {
      if (m_State.IsLoaded())
        RegisterHooks();
    });
  }

  void RunHook(const std::string& hook, float dt)
  {
    if (hook == "Load")
    {
      m_Script.Run();
      RegisterHooks();
    }
    const int ref = m_Script.GetFunction(hook);
    if (ref == LUA_REFNIL)
      return;
    if (hook == "Update")
      LuaSystem::Get().CallFunctionWithNumber(ref, dt);
    else
      LuaSystem::Get().CallFunction(ref);
  }

  void CallEventHandler(const std::string& handler, Event* event)
  {
    if (m_Script.FindFunction(handler) == m_Script.end())
      m_Script.RegisterFunction(handler);
    const int ref = m_Script.GetFunction(handler);
    if (ref != LUA_REFNIL)
      LuaSystem::Get().CallFunctionWithObject(ref, event, EventClassKey(event));
  }

  // Looks the hooks up in the script's present run, and the event handlers
  // looked up before: an event after a new load (or a reload) runs the
  // handler of this run, whose locals are the ones in use, not the handler
  // of the run that first received such an event.
  void RegisterHooks()
  {
    std::vector<std::string> names(std::begin(kHooks), std::end(kHooks));
    for (const LuaScript::Function& function : m_Script.GetFunctions())
      if (std::find(names.begin(), names.end(), function.name) == names.end())
        names.push_back(function.name);
    for (const std::string& name : names)
      m_Script.RegisterFunction(name);
  }

  LuaScript& GetScript() { return m_Script; }

private:
  GameState& m_State;
  LuaScript m_Script;
};

}

namespace GameStateScripts
{
void InstallScriptValueAccess()
{
  GameState::SetScriptValueAccess(
    [](LuaScript& script, lua_State* L, const char* name) { return script.GetProperty(L, name); },
    [](LuaScript& script, const char* name, lua_State* L) { script.SetProperty(name, L); });
}

void RegisterGameStates()
{
  const std::string folder = Util::File::GetDataDirectory() + "LuaScripts/GameStates/";
  std::vector<std::string> files;
  Util::GetDataFilesRecursive(folder, files, "game-state script", ".lua");

  GameStateManager& manager = GameStateManager::Get();
  for (const std::string& path : files)
  {
    GameState& state = manager.AddGameState(Util::GetFileName(path));
    state.SetScriptPath(path);
    auto script = std::make_shared<GameStateScript>(state, path);
    state.SetScript(&script->GetScript());
    state.SetScriptHandler(
      [script](GameState&, const std::string& hook, float dt) { script->RunHook(hook, dt); });
    state.SetEventHandler([script](GameState&, const std::string& handler, Event* event) {
      script->CallEventHandler(handler, event);
    });
  }
}
}
