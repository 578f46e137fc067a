#include "script/GameStateScripts.h"

#include "script/LuaScript.h"
#include "script/LuaSystem.h"
#include "script/luabridge/Keys.h"
#include "script/luabridge/Namespace.h"
#include "script/luabridge/Userdata.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "engine/Event.h"
#include "engine/GameState.h"
#include "engine/GameStateManager.h"
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"

#include <lua.hpp>

#include <map>
#include <unordered_map>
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

  void RegisterHooks()
  {
    for (const char* hook : kHooks)
      m_Script.RegisterFunction(hook);
  }

  LuaScript& GetScript() { return m_Script; }

private:
  GameState& m_State;
  LuaScript m_Script;
};

// The script of every state, for the values scripts add to states.
std::unordered_map<const GameState*, std::weak_ptr<GameStateScript>>& Scripts()
{
  static std::unordered_map<const GameState*, std::weak_ptr<GameStateScript>> scripts;
  return scripts;
}

std::shared_ptr<GameStateScript> ScriptOf(const void* state)
{
  const auto it = Scripts().find(static_cast<const GameState*>(state));
  return it == Scripts().end() ? nullptr : it->second.lock();
}
}

namespace
{
// The name of every state by index, as the registration gave them out.
std::map<int, std::string>& StateNames()
{
  static std::map<int, std::string> names;
  return names;
}

void SetNext(int index)
{
  if (index == GameStateManager::Restart)
  {
    // The state entered again is the current one.
    if (GameState* current = GameStateManager::GetCurrentState())
      GameStateManager::SetNextState(current->GetName());
  }
  else if (index >= 0)
  {
    const auto it = StateNames().find(index);
    if (it != StateNames().end() && GameStateManager::GetGameState(it->second) &&
        GameStateManager::GetGameState(it->second)->GetIndex() == index)
    {
      GameStateManager::SetNextState(it->second);
      return;
    }
  }
  GameStateManager::SetNext(index);
}

void SetInitialState(const std::string& name)
{
  if (!GameStateManager::GetGameState(name))
    EH_ERROR("SetInitialState: there is no game state named \"" + name + "\"");
  GameStateManager::SetInitialState(name);
}

int RegisterEvent(lua_State* L)
{
  GameState* state = static_cast<GameState*>(luabridge::Userdata::getClass(
    L, 1, luabridge::ClassKey<GameState>::classKey(), false));
  const std::string eventName = luaL_checkstring(L, 2);
  if (lua_gettop(L) >= 3 && !lua_isnil(L, 3))
    state->RegisterEvent(eventName, luaL_checkstring(L, 3));
  else
    state->RegisterEvent(eventName);
  return 0;
}
}

namespace GameStateScripts
{
void BindScriptInterface()
{
  lua_State* L = LuaSystem::Get().GetState();
  if (!L)
    return;
  luabridge::Namespace global = luabridge::getGlobalNamespace(L);
  global.beginClass<GameStateManager>("GameStateManager")
    .addStaticFunction("SetNextState", &GameStateManager::SetNextState)
    .addStaticFunction("SetInitialState", &SetInitialState)
    .addStaticFunction("GetGameState", &GameStateManager::GetGameState)
    .addStaticFunction("GetCurrentState", &GameStateManager::GetCurrentState)
    .addStaticProperty<int>("Invalid", [] { return GameStateManager::Invalid; })
    .addStaticProperty<int>("Quit", [] { return GameStateManager::Quit; })
    .addStaticProperty<int>("Restart", [] { return GameStateManager::Restart; })
    .addStaticProperty<int>("Next", [] { return GameStateManager::GetNext(); }, &SetNext)
    .endClass()
    .beginClass<GameState>("GameState")
    .addFunction("GetName", &GameState::GetName)
    .addCFunction("RegisterEvent", &RegisterEvent, false)
    .addNewPropertyHandler(
      [](void* state, const char* key, lua_State* L) {
        const std::shared_ptr<GameStateScript> script = ScriptOf(state);
        return script ? script->GetScript().GetProperty(L, key) : 0;
      },
      [](void* state, const char* key, lua_State* L) {
        if (const std::shared_ptr<GameStateScript> script = ScriptOf(state))
          script->GetScript().SetProperty(key, L);
      })
    .endClass();
}

void RegisterGameStates()
{
  const std::string folder = Util::File::GetDataDirectory() + "LuaScripts/GameStates/";
  std::vector<std::string> files;
  Util::GetFilesRecursive(folder, files);
  Util::FilterFiles(files, ".lua", files);

  GameStateManager& manager = GameStateManager::Get();
  for (const std::string& path : files)
  {
    GameState& state = manager.AddGameState(Util::GetFileName(path));
    StateNames()[state.GetIndex()] = state.GetName();
    state.SetScriptPath(path);
    auto script = std::make_shared<GameStateScript>(state, path);
    Scripts()[&state] = script;
    state.SetScriptHandler([script](GameState&, const std::string& hook, float dt) {
      script->RunHook(hook, dt);
    });
    state.SetEventHandler([script](GameState&, const std::string& handler, Event* event) {
      script->CallEventHandler(handler, event);
    });
  }
}
}
