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
// their own on it.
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

  static std::string BaseName(const std::string& scriptPath);
  // Every script system alive, in construction order.
  static const std::vector<VirtualSystem*>& GetSystems();
  // The script interface: the space properties named after the systems and
  // the script-added values of the systems.  Run once the classes are bound.
  static void BindScriptInterface();

private:
  void SetupEnvironment(lua_State* L);

  LuaScript m_Script;
  std::string m_ScriptPath;
  std::string m_Name;
};
