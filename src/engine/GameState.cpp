/*
 * Passes a state's life cycle, events and script values on to routines installed from outside. The
 * life-cycle calls go through RunHook to the state's own handler, and bound events reach the
 * script side by handler name. Script values take another path, through function pointers that all
 * states share.
 */
#include "engine/GameState.h"

#include "engine/EventManager.h"
#include "engine/Manager.h"
#include "engine/TypeRecord.h"

namespace
{
GameState::ScriptValueGetter g_ScriptValueGetter = nullptr;
GameState::ScriptValueSetter g_ScriptValueSetter = nullptr;
}

GameState::GameState(std::string name, int index) : m_Name(std::move(name)), m_Index(index) {}

const Meta::Data* GameState::GetType() const
{
  return &Meta::TypeOf<GameState>();
}

void GameState::RunHook(const std::string& hook, float dt)
{
  // Calling an empty std::function throws, so a state without a handler skips the hook.
  if (m_ScriptHandler)
    m_ScriptHandler(*this, hook, dt);
}

void GameState::Load()
{
  // Set before the hook and cleared after the one in Unload, so IsLoaded() is true during both.
  m_Loaded = true;
  RunHook("Load", 0.0f);
}

void GameState::Initialize()
{
  RunHook("Initialize", 0.0f);
}

void GameState::Update(float dt)
{
  RunHook("Update", dt);
}

void GameState::Uninitialize()
{
  RunHook("Uninitialize", 0.0f);
}

void GameState::Unload()
{
  RunHook("Unload", 0.0f);
  // Follows the hook, so a binding made during "Unload" is dropped too.
  Engine::Manager::Get().GetEventManager().DisconnectAll(this);
  m_Loaded = false;
}

void GameState::RegisterEvent(const std::string& eventName)
{
  // For example, "Hit" is bound to the handler "HitEvent".
  RegisterEvent(eventName, eventName + "Event");
}

void GameState::RegisterEvent(const std::string& eventName, const std::string& handlerName)
{
  Engine::Manager::Get().GetEventManager().ConnectGameState(this, eventName, handlerName);
}

void GameState::CallEventHandler(const std::string& handlerName, Event* event)
{
  if (m_EventHandler)
    m_EventHandler(*this, handlerName, event);
}

void GameState::SetScriptValueAccess(ScriptValueGetter getter, ScriptValueSetter setter)
{
  g_ScriptValueGetter = getter;
  g_ScriptValueSetter = setter;
}

int GameState::GetScriptValue(lua_State* state, const char* name)
{
  // The 0 means nothing was pushed: the stack is untouched.
  return m_Script && g_ScriptValueGetter ? g_ScriptValueGetter(*m_Script, state, name) : 0;
}

void GameState::SetScriptValue(const char* name, lua_State* state)
{
  if (m_Script && g_ScriptValueSetter)
    g_ScriptValueSetter(*m_Script, name, state);
}
