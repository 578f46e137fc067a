#pragma once
#include "engine/System.h"
#include "script/LuaScript.h"

#include <string>
#include <vector>

// A script system: a space system whose whole per-frame work is a Lua script.
// It runs the script once in an environment of its own ("this" is the
// system), calls the script's "Initialize" once and its "Update" with dt
// every frame in which its space runs its logic.  Scripts reach it as a
// read-only property of every space named after the script's base name
// ("Actions" for "LuaScripts/Systems/Actions.lua"), and may store values of
// their own on it.  When the script file changes, the new chunk runs and the
// system calls the new "Initialize" and "Update" from then on ("Initialize"
// is not called again: the values scripts stored on the system are gone).
class VirtualSystem : public System
{
public:
  explicit VirtualSystem(std::string scriptPath);
  ~VirtualSystem() override;

  void Update(float dt) override;
  void Initialize() override;
  const Meta::Data* GetType() const override;

  const std::string& GetScriptPath() const { return m_ScriptPath; }
  // The base name of the script path: the text after the last "/" up to the
  // first "." after it.
  const std::string& GetName() const { return m_Name; }
  LuaScript& GetScript() { return m_Script; }

  // The values scripts store on the system (the class's fallback handler).
  int GetProperty(lua_State* L, const char* name);
  void SetProperty(const char* name, lua_State* L);

  static std::string BaseName(const std::string& scriptPath);
  // Every script system alive, in construction order.
  static const std::vector<VirtualSystem*>& GetSystems();
  // The latest script system alive with the base name, or null.
  static VirtualSystem* Find(const std::string& name);

private:
  void SetupEnvironment(lua_State* L);
  void RegisterFunctions();
  // Adds the space property of the base name (once per name) and, when the
  // space class is bound already, binds it at once.
  void AddSpaceProperty() const;

  LuaScript m_Script;
  std::string m_ScriptPath;
  std::string m_Name;
};
