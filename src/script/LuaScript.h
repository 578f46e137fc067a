#pragma once
#include "luabridge/LifeTracking.h"
#include "luabridge/LuaRef.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct lua_State;
namespace Meta
{
class Data;
}

// One use of a script file: the shared chunk runs in an environment table of
// this script's own, whose reads fall back to the globals.  The script keeps
// references to the functions its latest run defined (found by name) and to
// the values scripts added to its owner, and reruns itself when its file is
// reloaded.
class LuaScript
{
public:
  // Called with the state while the new environment is on top of the stack;
  // owners store their entries in it (such as "this").
  using EnvironmentSetup = std::function<void(lua_State*)>;
  using ReloadCallback = std::function<void()>;

  struct Function
  {
    std::string name;
    int ref; // LUA_REFNIL (-1): the script does not define the name
  };
  using FunctionList = std::vector<Function>;

  LuaScript() = default;
  LuaScript(const LuaScript& other);
  LuaScript& operator=(const LuaScript& other);
  virtual ~LuaScript();

  virtual const Meta::Data* GetType() const;

  // Binds the script to the cached file of the path (loading it when new) and
  // registers for its reloads.  Does not run it.
  void Load(const std::string& path, EnvironmentSetup setup = EnvironmentSetup());
  // Runs the file's chunk in a fresh environment; nothing when the file has
  // never compiled.
  void Run();
  // Keeps a reference to the function of that name that the latest run
  // defined in its own environment (not the globals); -1 when there is none.
  void RegisterFunction(const std::string& name);
  // Registers the name with a registry reference the caller made (LUA_REFNIL
  // for none); the script owns the reference from now on and releases the
  // one the name had before.
  void RegisterFunction(const std::string& name, int ref);
  // The entry of the name, or end().
  FunctionList::const_iterator FindFunction(const std::string& name) const;
  FunctionList::const_iterator end() const { return m_Functions.end(); }
  // The function's registry reference, or -1 when it is not registered or not defined.
  int GetFunction(const std::string& name) const;

  // Runs after every reload of the file (after the rerun): owners register
  // their entry points again there.
  void SetReloadCallback(ReloadCallback callback) { m_OnReload = std::move(callback); }
  // The file's reload: rerun, forget the added values, then the owner's callback.
  void Reload();

  // The values scripts add to the owner (the fallback of "Lua_NewProperty").
  // GetProperty pushes the value of the name and returns 1, or returns 0.
  int GetProperty(lua_State* L, const char* name) const;
  // Stores the third argument of the running function (the value of a
  // "__newindex" call) under the name, moving it to the main state.
  void SetProperty(const std::string& name, lua_State* L);
  bool FindProperty(const std::string& name) const;

  int GetFileIndex() const { return m_FileIndex; }
  const FunctionList& GetFunctions() const { return m_Functions; }

private:
  // With the chunk on top: gives it a new environment (metatable __index = _G),
  // filled by the setup callback.
  void CreateEnvironment(lua_State* L);
  void Unbind();
  void CopyFrom(const LuaScript& other);
  void ReleaseFunctions();

  FunctionList m_Functions;
  std::vector<std::pair<std::string, luabridge::LuaRef>> m_Values;
  EnvironmentSetup m_Setup;
  int m_FileIndex = -1;
  ReloadCallback m_OnReload;
  // The file this script registered its reload callback with; -1 for none.
  int m_WatchedFile = -1;
};

// Results of GameState::GetScript are bound where this class is only declared
// (engine/GameState.h): it keeps no script references of its own.
static_assert(!luabridge::HasObjectLife<LuaScript>::value);
