#pragma once
#include "luabridge/LifeTracking.h"

#include <functional>
#include <string>

namespace Meta
{
class Data;
}
class Event;
class LuaScript;

// The state's script (GetScript) belongs to the state; the script layer's
// class keeps no script references of its own.
namespace luabridge
{
template <>
struct DeclaredWithoutObjectLife<LuaScript> : std::true_type
{
};
}
struct lua_State;

// One game state: a name, its index among the states and the script that
// drives it.  The frame loop calls its hooks around the frames of the state.
//
// Until scripts are connected, the hooks go to an optional handler that the
// owner installs (SetScriptHandler); the scripting layer replaces it with the
// state's Lua script.
class GameState
{
public:
  // Called with the hook's name ("Load", "Initialize", "Update",
  // "Uninitialize", "Unload") and dt (0 for all but "Update").
  using ScriptHandler = std::function<void(GameState& state, const std::string& hook, float dt)>;
  // Called with the handler name and the event of a bound event.
  using EventHandler =
    std::function<void(GameState& state, const std::string& handlerName, Event* event)>;

  GameState(std::string name, int index);
  virtual ~GameState() = default;
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  virtual const Meta::Data* GetType() const;

  const std::string& GetName() const { return m_Name; }
  int GetIndex() const { return m_Index; }
  bool IsLoaded() const { return m_Loaded; }
  const std::string& GetScriptPath() const { return m_ScriptPath; }
  void SetScriptPath(const std::string& path) { m_ScriptPath = path; }

  void SetScriptHandler(ScriptHandler handler) { m_ScriptHandler = std::move(handler); }
  void SetEventHandler(EventHandler handler) { m_EventHandler = std::move(handler); }

  // Sets loaded, then runs the script's "Load".
  void Load();
  void Initialize();
  void Update(float dt);
  void Uninitialize();
  // Runs "Unload", drops this state's bindings on the engine's event manager
  // and clears loaded.
  void Unload();

  // Binds the handler "<eventName>Event" (or the given one) of this state to
  // the event name on the engine's event manager.
  void RegisterEvent(const std::string& eventName);
  void RegisterEvent(const std::string& eventName, const std::string& handlerName);

  // Delivery of an event bound with RegisterEvent.
  void CallEventHandler(const std::string& handlerName, Event* event);

  // The state's script (owned by the scripting layer, which sets it when it
  // binds the state's script file); null until then.
  LuaScript* GetScript() const { return m_Script; }
  void SetScript(LuaScript* script) { m_Script = script; }

  // The values a state's script adds to the state ("this.score = 3") live in
  // its script.  Reading pushes the value of the name and returns how many
  // values it pushed; writing stores the value at index 3 of the stack.  The
  // scripting layer installs how a script holds them (SetScriptValueAccess);
  // without it, or without a script, reading gives nothing and writing is
  // ignored.
  int GetScriptValue(lua_State* state, const char* name);
  void SetScriptValue(const char* name, lua_State* state);
  using ScriptValueGetter = int (*)(LuaScript& script, lua_State* state, const char* name);
  using ScriptValueSetter = void (*)(LuaScript& script, const char* name, lua_State* state);
  static void SetScriptValueAccess(ScriptValueGetter getter, ScriptValueSetter setter);

  // The state's life, which the references scripts hold of it ask (a state
  // registered again under its name replaces the old one).
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

private:
  void RunHook(const std::string& hook, float dt);

  // First, so that it ends last.
  Util::ObjectLife m_ObjectLife;
  std::string m_Name;
  int m_Index;
  std::string m_ScriptPath;
  bool m_Loaded = false;
  ScriptHandler m_ScriptHandler;
  EventHandler m_EventHandler;
  LuaScript* m_Script = nullptr;
};
