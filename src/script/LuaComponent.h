#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "reflection/Any.h"
#include "script/LuaScript.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct lua_State;
class LuaProperty;
namespace Meta
{
class Data;
template <class T>
void Register(Data& record);
}
namespace Util
{
class Serializer;
}

// A component whose behaviour is a Lua script.  Every ".lua" file below the
// data folder's "LuaScripts/Components/" is a component type of its own,
// named after the file; all of them share this class and its type record and
// differ by type name, type id, script, variables and prototype.  A new
// component is a clone of its type's prototype.
//
// The script runs in an environment of the component's own holding "owner"
// (the object), "this" (the component) and "RegisterFunction".  Its
// functions "Initialize" (after every load), "PostInitialize" (when the
// object starts, or at once on a started object), "Destroy" (when the
// component is stopped) and "DisplayToEditor" (the editor panel) are called
// by the engine; functions it registers by name are methods of every
// component and handlers of the events it registers.  The variables declared
// in the script's header live in the component, are properties of
// LuaComponent for scripts, files and the editor, and survive reloads of the
// script.
class LuaComponent : public Component
{
public:
  // Where a variable's value is and which handler converts it.
  struct VariableInfo
  {
    std::int32_t index = -1;
    std::shared_ptr<LuaProperty> handler;
  };

  // The variables of one component type by key, with the keys in
  // declaration order (a name declared again moves to its new place).
  class VariableTable
  {
  public:
    const VariableInfo* Find(std::uint32_t key) const;
    void Set(std::uint32_t key, VariableInfo info);
    void Clear();
    const std::vector<std::uint32_t>& Keys() const { return m_Order; }
    std::size_t Size() const { return m_Order.size(); }

  private:
    std::unordered_map<std::uint32_t, VariableInfo> m_Entries;
    std::vector<std::uint32_t> m_Order;
  };

  // Marks a component as the one whose script is running, for the time of
  // one call into its script ("RegisterFunction" and the spaces'
  // "RegisterEvent" act on it).  Scopes nest; a component that dies while a
  // scope of it is open is dropped from every open scope.
  class Scope
  {
  public:
    explicit Scope(LuaComponent* component);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // False once the component of this scope has died.
    bool Alive() const;

  private:
    std::size_t m_Depth;
  };

  // The 32-bit FNV-1a hash of a variable name.
  static std::uint32_t VariableKey(const std::string& name);

  LuaComponent() = default;
  // Copies every field; the copy's script is bound to no reload.
  LuaComponent(const LuaComponent& other);
  LuaComponent& operator=(const LuaComponent&) = delete;
  ~LuaComponent() override;

  void Initialize() override;
  void PostInitialize() override;
  std::unique_ptr<Component> Clone() const override;
  // The variables' widgets; the script's "DisplayToEditor" may take over any
  // of them.  True when a value changed.
  bool DisplayToEditor() override;
  std::string GetTypeName() const override;
  unsigned GetId() const override;
  // The component block with the variables that differ from the reference,
  // in declaration order; nothing when none differs and no flag is set.
  void WriteStream(Util::Serializer& serializer, const Component& reference, bool forceA,
                   bool forceB) const override;
  // True when "CompareProperties" of "Global.lua" finds every variable equal.
  bool Compare(const Component& other) const override;
  void Uninitialize() override;
  const Meta::Data* GetType() const override;

  unsigned GetLuaTypeId() const { return m_TypeId; }
  const std::string& GetScriptName() const { return m_ScriptName; }
  LuaScript& GetScript() { return m_Script; }
  const std::vector<Any>& GetValues() const { return m_Values; }
  const VariableTable* GetVariableTable() const { return m_Variables; }

  // Runs the script as this component's and calls its entry points; also
  // what a reload of the script file does.
  void OnScriptLoaded();
  // Fills the environment table on top of L's stack: "owner", "this",
  // "RegisterFunction".
  void SetupEnvironment(lua_State* L);
  // The script global "RegisterFunction(name)": registers the function of
  // that name of the calling script for the component whose script is
  // running.  A Lua error when no component script is running.
  static int RegisterFunction(lua_State* L);
  // The body of every script-function method: calls this component's
  // registered function of the name with the arguments from index 2 and
  // returns the number of results it left (its error message when it failed;
  // none when the name is not registered).
  int CallScriptFunction(lua_State* L, const std::string& name);
  // Registers the function of that name of the component's latest script
  // run (no function: registered without one).
  void RegisterScriptFunction(const std::string& name);

  // ---- variables ----------------------------------------------------------

  bool HasVariable(std::uint32_t key) const;
  // The value of the variable; a key the type lacks is reported (the
  // reference form then hands out an empty scratch value).
  Any& GetAny(std::uint32_t key);
  Any GetAny(std::uint32_t key) const;
  // Script getter: pushes the value (nil for a key the type lacks); 1.
  int GetVariable(lua_State* L, std::uint32_t key) const;
  // Script setter, the value on top of L: converts it into the variable
  // (from another Lua state under the main-state mutex); 0.  For a key the
  // type lacks it pushes false and returns 1, so the value goes on to the
  // component's script-added values.
  int SetVariable(lua_State* L, std::uint32_t key);
  // The properties of the variables that differ from the reference's.
  void GetDifferences(GameObject::ComponentDiff& diff, const Component& reference) const;
  // Takes the new archetype's value of every differing variable where this
  // component still holds the old archetype's.
  void ApplyDifferences(const GameObject::ComponentDiff& diff, const Component& oldArchetype,
                        const Component& newArchetype);

  // The script-added values (the class's fallback handler).
  int GetProperty(lua_State* L, const char* name);
  void SetProperty(const char* name, lua_State* L);

  // ---- component types -----------------------------------------------------

  // Enters one variable of a type: its property on the LuaComponent record
  // (once per name), its table entry and its name.  False, entering nothing,
  // when the data type has no value handler.
  static bool AddScriptVariable(const std::string& typeName, const std::string& dataType,
                                const std::string& name, int index);
  // The tables of a type, made empty on first use.
  static VariableTable& GetVariableTable(const std::string& typeName);
  static const std::string& GetVariableName(const std::string& typeName, std::uint32_t key);
  // Forgets a type's variables (a second script file of the same type name).
  static void ResetVariables(const std::string& typeName);
  // Adds a method to the LuaComponent record that calls the script function
  // of the name of whichever component it is called on.
  static void AddScriptFunction(const std::string& name);

  // The prototype's fields, set while the type is registered.
  void SetTypeName(const std::string& name) { m_TypeName = name; }
  void SetTypeId(unsigned id) { m_TypeId = id; }
  void SetScriptName(const std::string& path) { m_ScriptName = path; }
  void SetVariableTable(const VariableTable* table) { m_Variables = table; }
  // Appends an empty value and returns it.
  Any& AppendValue();

  // The component whose script is running, or null.
  static LuaComponent* Current();

private:
  template <class T>
  friend void Meta::Register(Meta::Data&);

  const VariableInfo* FindVariable(std::uint32_t key) const;
  Any* FindValue(std::uint32_t key);
  const Any* FindValue(std::uint32_t key) const;
  void CallRegistered(const char* name);

  std::string m_ScriptName;
  std::string m_TypeName;
  unsigned m_TypeId = 0;
  std::vector<Any> m_Values;
  const VariableTable* m_Variables = nullptr;
  LuaScript m_Script;
  // The environment of the latest run of the script.
  luabridge::LuaRef m_Environment;
  Any m_Missing;
};
