#include "script/LuaComponent.h"

#include "luabridge/Keys.h"
#include "luabridge/LuaRef.h"
#include "luabridge/Namespace.h"
#include "luabridge/Userdata.h"
#include "script/CrossCallMethod.h"
#include "script/LuaBinding.h"
#include "script/LuaScriptFile.h"
#include "script/LuaSystem.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/Immortal.h"
#include "engine/Event.h"
#include "engine/EventManager.h"
#include "engine/Space.h"
#include "reflection/LuaProperty.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"

#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <mutex>

namespace
{
const char* const kEntryPoints[] = {"Initialize", "PostInitialize", "Destroy", "DisplayToEditor"};

const std::string& AnyVariableName(const std::string& typeName, std::uint32_t key);

// ---- the component whose script is running --------------------------------------------

// The open scopes, innermost last; a component that died is null in it.
// Never destroyed: components may die during the process's exit.
std::vector<LuaComponent*>& Loading()
{
  static Meta::Immortal<std::vector<LuaComponent*>> loading;
  return loading.Get();
}

void PublishCurrent()
{
  if (LuaSystem::Exists())
    LuaSystem::Get().SetComponentBeingLoaded(LuaComponent::Current());
}

// ---- per-type tables -------------------------------------------------------------------

struct TypeTables
{
  std::unordered_map<std::string, LuaComponent::VariableTable> variables;
  std::unordered_map<std::string, std::unordered_map<std::uint32_t, std::string>> names;
};

TypeTables& Types()
{
  static Meta::Immortal<TypeTables> tables;
  return tables.Get();
}

// ---- binding entries added after their class was bound ---------------------------------

template <class T, class Entry>
void BindIfBound(Meta::Data& record, const Entry& entry)
{
  if (!LuaSystem::Exists() || !LuaSystem::Get().IsBound(&record))
    return;
  lua_State* L = LuaSystem::Get().GetState();
  const int top = lua_gettop(L);
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    luabridge::Namespace::Class<T> builder = global.beginClass<T>(record.GetName().c_str());
    Meta::ScriptClass scriptClass{builder, record};
    entry.BindLua(scriptClass);
    builder.endClass();
  }
  lua_settop(L, top);
}

// Stores the value on top (popped) under the name in the sub-table `subKey`
// of the table at the absolute index.
void StoreInSubTable(lua_State* L, int table, const void* subKey, const char* name)
{
  lua_pushlightuserdata(L, const_cast<void*>(subKey));
  lua_rawget(L, table);
  lua_pushstring(L, name);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

// ---- the variable properties -------------------------------------------------------------

using VariablePropertyBase =
  Meta::Property_class_func<LuaComponent, luabridge::LuaRef, luabridge::LuaRef>;

int GetVariableThunk(lua_State* L)
{
  const auto key = static_cast<std::uint32_t>(lua_tonumber(L, lua_upvalueindex(1)));
  const auto* component = static_cast<const LuaComponent*>(
    luabridge::Userdata::getClass(L, 1, luabridge::ClassKey<LuaComponent>::classKey(), true));
  return component->GetVariable(L, key);
}

int SetVariableThunk(lua_State* L)
{
  const auto key = static_cast<std::uint32_t>(lua_tonumber(L, lua_upvalueindex(1)));
  auto* component = static_cast<LuaComponent*>(
    luabridge::Userdata::getClass(L, 1, luabridge::ClassKey<LuaComponent>::classKey(), false));
  lua_settop(L, 2);
  return component->SetVariable(L, key);
}

// One property per variable name, shared by every component type that
// declares the name; each object finds the value through its own type's
// table.  Scripts read and assign it through the closures below; files and
// reflection through the value operations.
class VariableProperty : public VariablePropertyBase
{
public:
  VariableProperty(const std::string& name, std::uint32_t key)
    : VariablePropertyBase(name, Getter(key), Setter(key), Operations(key)), m_Key(key)
  {
  }

  // The setter answers false for a component whose type lacks the variable,
  // which hands the assignment on to the component's script-added values.
  void BindLua(Meta::ScriptClass& scriptClass) const override
  {
    if (!IsExposed())
      return;
    lua_State* L = scriptClass.builder.state();
    const int top = lua_gettop(L);
    const int constTable = top - 2;
    const int classTable = top - 1;
    lua_pushnumber(L, static_cast<lua_Number>(m_Key));
    lua_pushcclosure(L, &GetVariableThunk, 1);
    lua_pushvalue(L, -1);
    StoreInSubTable(L, constTable, luabridge::Keys::getterKey(), GetName().c_str());
    StoreInSubTable(L, classTable, luabridge::Keys::getterKey(), GetName().c_str());
    lua_pushnumber(L, static_cast<lua_Number>(m_Key));
    lua_pushcclosure(L, &SetVariableThunk, 1);
    StoreInSubTable(L, classTable, luabridge::Keys::setterKey(), GetName().c_str());
  }

private:
  static GetterFunction Getter(std::uint32_t key)
  {
    return
      [key](const LuaComponent& component, lua_State* L) { return component.GetVariable(L, key); };
  }
  static SetterFunction Setter(std::uint32_t key)
  {
    return [key](LuaComponent& component, lua_State* L) { return component.SetVariable(L, key); };
  }
  static ValueOperations Operations(std::uint32_t key)
  {
    ValueOperations operations;
    operations.get = [key](LuaComponent& component) {
      return static_cast<const LuaComponent&>(component).GetAny(key);
    };
    operations.set = [key](LuaComponent& component, const void* value) {
      const LuaComponent::VariableTable* table = component.GetVariableTable();
      const LuaComponent::VariableInfo* info = table ? table->Find(key) : nullptr;
      if (info && info->handler && component.HasVariable(key))
        info->handler->Set(component.GetAny(key), value);
    };
    operations.serialize = [key](LuaComponent& component, Util::Serializer& serializer) {
      const LuaComponent::VariableTable* table = component.GetVariableTable();
      const LuaComponent::VariableInfo* info = table ? table->Find(key) : nullptr;
      if (info && info->handler && component.HasVariable(key))
        info->handler->Write(serializer, component.GetAny(key));
    };
    operations.deserialize = [key](LuaComponent& component, Util::Serializer& serializer) {
      const LuaComponent::VariableTable* table = component.GetVariableTable();
      const LuaComponent::VariableInfo* info = table ? table->Find(key) : nullptr;
      if (info && info->handler && component.HasVariable(key))
      {
        info->handler->Read(serializer, component.GetAny(key));
        return;
      }
      // A variable of another component type: reported with the file and
      // line, and its value is passed over so that the lines after it are read.
      const std::string typeName = component.GetTypeName();
      serializer.ReportReadError(typeName + " does not have a variable named: " +
                                 AnyVariableName(typeName, key) + "\nThe entry is passed over.");
      serializer.SkipValue();
    };
    return operations;
  }

  std::uint32_t m_Key;
};

// ---- the global script ("LuaScripts/Globals/Global.lua") -----------------------------------

// The functions the engine asks about Lua component variables:
// "CompareProperties"(a, b, name) and "SetProperty"(target, source, name).
// Made on first use, run once in an environment of its own, and kept.
LuaScript& GlobalScript()
{
  static std::unique_ptr<LuaScript> script;
  if (!script)
  {
    script = std::make_unique<LuaScript>();
    LuaScript* self = script.get();
    script->Load(Util::File::GetDataDirectory() + "LuaScripts/Globals/Global.lua");
    script->SetReloadCallback([self] {
      self->RegisterFunction("CompareProperties");
      self->RegisterFunction("SetProperty");
    });
    script->Run();
    script->RegisterFunction("CompareProperties");
    script->RegisterFunction("SetProperty");
  }
  return *script;
}

void PushComponent(lua_State* L, const LuaComponent& component)
{
  luabridge::UserdataPtr::push(L, static_cast<const void*>(&component),
                               luabridge::ClassKey<LuaComponent>::constKey());
}

void PushComponent(lua_State* L, LuaComponent& component)
{
  luabridge::UserdataPtr::push(L, static_cast<void*>(&component),
                               luabridge::ClassKey<LuaComponent>::classKey());
}

// "CompareProperties"(a, b, name): true only when the global script answers
// true.  A missing or failing function, or one that answers nothing, counts
// as "different", so that edits are never lost when components are written.
template <class A>
bool SameValue(A& a, const LuaComponent& b, const std::string& name)
{
  lua_State* L = LuaSystem::Get().GetState();
  const int ref = GlobalScript().GetFunction("CompareProperties");
  if (!L || ref == LUA_REFNIL)
    return false;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  PushComponent(L, a);
  PushComponent(L, b);
  lua_pushstring(L, name.c_str());
  bool same = false;
  if (LuaSystem::CallProtected(L, 3, "the engine comparing Lua component variables") &&
      lua_gettop(L) > top)
    same = lua_toboolean(L, -1) != 0;
  lua_settop(L, top);
  return same;
}

// "SetProperty"(target, source, name); its results are not read.
void CopyValue(LuaComponent& target, const LuaComponent& source, const std::string& name)
{
  lua_State* L = LuaSystem::Get().GetState();
  const int ref = GlobalScript().GetFunction("SetProperty");
  if (!L || ref == LUA_REFNIL)
    return;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  PushComponent(L, target);
  PushComponent(L, source);
  lua_pushstring(L, name.c_str());
  LuaSystem::CallProtected(L, 3, "the engine copying a Lua component variable");
  lua_settop(L, top);
}

// ---- converting script values into variables ---------------------------------------------

struct Conversion
{
  const LuaProperty* handler;
  Any* target;
};

// Converts the closure's upvalue through the handler of the conversion (a
// light userdata at index 1).
int ConvertTop(lua_State* L)
{
  auto* conversion = static_cast<Conversion*>(lua_touserdata(L, 1));
  conversion->handler->FromLua(luabridge::LuaRef(L, lua_upvalueindex(1), luabridge::FromStack()),
                               *conversion->target);
  return 0;
}

// Converts the main state's top value into the target under a protected
// call; the error message of a failed conversion, or an empty text.
std::string ConvertProtected(lua_State* main, const LuaProperty& handler, Any& target)
{
  Conversion conversion{&handler, &target};
  // The value becomes the upvalue of a closure, so the function reads it
  // without knowing where on the stack it stood.
  lua_pushvalue(main, -1);
  lua_pushcclosure(main, &ConvertTop, 1);
  lua_pushlightuserdata(main, &conversion);
  const int status = lua_pcall(main, 1, 0, 0);
  if (status == 0)
    return std::string();
  std::string message = lua_isstring(main, -1) ? lua_tostring(main, -1) : "conversion failed";
  lua_pop(main, 1);
  return message;
}

// ---- events registered by component scripts ------------------------------------------------

// A handler of a Lua component's script: keyed by the component, so that the
// object's sends find it and removing the component disconnects it.
class ComponentEventBind : public Engine::EventManager::EventBind
{
public:
  ComponentEventBind(LuaComponent* component, std::string functionName)
    : EventBind(static_cast<const Component*>(component)), m_Component(component),
      m_FunctionName(std::move(functionName))
  {
  }
  void Call(Event* event) override
  {
    LuaComponent* component = m_Component;
    const std::string functionName = m_FunctionName;
    if (!event)
      return;
    LuaComponent::Scope scope(component);
    event->CallScriptFunction(&component->GetScript(), functionName);
  }

private:
  LuaComponent* m_Component;
  std::string m_FunctionName;
};

void RegisterComponentEvent(Engine::EventManager& events, const std::string& eventName,
                            const std::string& functionName)
{
  LuaComponent* component = LuaComponent::Current();
  if (!component)
  {
    EH_ERROR("RegisterEvent(\"" + eventName +
             "\") was called while no Lua component script was running; nothing is connected.");
    return;
  }
  component->RegisterScriptFunction(functionName);
  events.AddBind(eventName, std::make_unique<ComponentEventBind>(component, functionName));
}

// ---- the object's property of each component type -----------------------------------------

using ComponentProperty = Meta::Property_get_class_func<GameObject, LuaComponent*>;

// The object's component of the type, found by the type id of the type's
// current prototype (a second script of the same name replaces it).
LuaComponent* ComponentOfType(const GameObject& object, const std::string& typeName,
                              unsigned typeId)
{
  if (LuaSystem::Exists())
    if (const Component* prototype = LuaSystem::Get().GetLuaComponentPrototype(typeName))
      typeId = prototype->GetId();
  Component* component = object.GetComponent(typeId);
  if (!component || component->GetType() != &Meta::TypeOf<LuaComponent>())
    return nullptr;
  return static_cast<LuaComponent*>(component);
}

void RegisterLuaComponentName(const std::string& typeName, unsigned typeId)
{
  Meta::Data& record = Meta::TypeOf<GameObject>();
  if (record.GetProperty(typeName))
    return;
  Meta::Property& property = record.AddProperty(
    ComponentProperty::Create(typeName, [typeName, typeId](const GameObject& object) {
      return ComponentOfType(object, typeName, typeId);
    }));
  property.SetExpose();
  BindIfBound<GameObject>(record, property);
}
}

// ==== VariableTable ===========================================================================

const LuaComponent::VariableInfo* LuaComponent::VariableTable::Find(std::uint32_t key) const
{
  const auto it = m_Entries.find(key);
  return it == m_Entries.end() ? nullptr : &it->second;
}

void LuaComponent::VariableTable::Set(std::uint32_t key, VariableInfo info)
{
  if (m_Entries.count(key) != 0)
    m_Order.erase(std::remove(m_Order.begin(), m_Order.end(), key), m_Order.end());
  m_Entries[key] = std::move(info);
  m_Order.push_back(key);
}

void LuaComponent::VariableTable::Clear()
{
  m_Entries.clear();
  m_Order.clear();
}

// ==== Scope ===================================================================================

LuaComponent::Scope::Scope(LuaComponent* component) : m_Depth(Loading().size())
{
  Loading().push_back(component);
  PublishCurrent();
}

LuaComponent::Scope::~Scope()
{
  Loading().resize(m_Depth);
  PublishCurrent();
}

bool LuaComponent::Scope::Alive() const
{
  const std::vector<LuaComponent*>& loading = Loading();
  return m_Depth < loading.size() && loading[m_Depth] != nullptr;
}

LuaComponent* LuaComponent::Current()
{
  const std::vector<LuaComponent*>& loading = Loading();
  return loading.empty() ? nullptr : loading.back();
}

// ==== the component =============================================================================

std::uint32_t LuaComponent::VariableKey(const std::string& name)
{
  return Engine::EventManager::HashName(name);
}

LuaComponent::LuaComponent(const LuaComponent& other)
  : Component(other), m_ScriptName(other.m_ScriptName), m_TypeName(other.m_TypeName),
    m_TypeId(other.m_TypeId), m_Values(other.m_Values), m_Variables(other.m_Variables),
    m_Script(other.m_Script)
{
  // The copy is nobody's reload target until it is initialised itself.
  m_Script.SetReloadCallback(LuaScript::ReloadCallback());
}

LuaComponent::~LuaComponent()
{
  std::vector<LuaComponent*>& loading = Loading();
  std::replace(loading.begin(), loading.end(), this, static_cast<LuaComponent*>(nullptr));
  PublishCurrent();
}

const Meta::Data* LuaComponent::GetType() const
{
  return &Meta::TypeOf<LuaComponent>();
}

std::string LuaComponent::GetTypeName() const
{
  return m_TypeName;
}

unsigned LuaComponent::GetId() const
{
  return m_TypeId;
}

std::unique_ptr<Component> LuaComponent::Clone() const
{
  return std::make_unique<LuaComponent>(*this);
}

Any& LuaComponent::AppendValue()
{
  m_Values.emplace_back();
  return m_Values.back();
}

// ---- life cycle -----------------------------------------------------------------------------

void LuaComponent::Initialize()
{
  if (m_ScriptName.empty() || !LuaSystem::Exists() || LuaSystem::Get().IsClosed())
    return;
  m_Script.Load(m_ScriptName, [this](lua_State* L) { SetupEnvironment(L); });
  // A reload of the file runs as this component's script from its first
  // line on, so that "RegisterFunction" at the top level finds it.
  if (LuaScriptFile* file = LuaSystem::Get().GetScriptFile(m_Script.GetFileIndex()))
  {
    file->RemoveReloadCallbacks(&m_Script);
    file->AddReloadCallback(&m_Script, [this] {
      Scope scope(this);
      m_Script.Reload();
    });
  }
  m_Script.SetReloadCallback([this] { OnScriptLoaded(); });
  OnScriptLoaded();
}

void LuaComponent::SetupEnvironment(lua_State* L)
{
  if (GameObject* owner = GetOwner())
  {
    luabridge::UserdataPtr::push(L, static_cast<void*>(owner),
                                 luabridge::ClassKey<GameObject>::classKey());
    lua_setfield(L, -2, "owner");
  }
  luabridge::UserdataPtr::push(L, static_cast<void*>(this),
                               luabridge::ClassKey<LuaComponent>::classKey());
  lua_setfield(L, -2, "this");
  lua_pushcfunction(L, &LuaComponent::RegisterFunction);
  lua_setfield(L, -2, "RegisterFunction");
  m_Environment = luabridge::LuaRef(L, -1, luabridge::FromStack());
}

void LuaComponent::RegisterScriptFunction(const std::string& name)
{
  lua_State* L = LuaSystem::Exists() ? LuaSystem::Get().GetState() : nullptr;
  if (!L)
    return;
  int ref = LUA_REFNIL;
  const int top = lua_gettop(L);
  m_Environment.push(L);
  if (lua_istable(L, -1))
  {
    lua_pushstring(L, name.c_str());
    lua_rawget(L, -2);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_settop(L, top);
  m_Script.RegisterFunction(name, ref);
}

void LuaComponent::OnScriptLoaded()
{
  Scope scope(this);
  m_Script.Run();
  for (const char* name : kEntryPoints)
    RegisterScriptFunction(name);

  const int initialize = m_Script.GetFunction("Initialize");
  if (initialize != LUA_REFNIL)
    LuaSystem::Get().CallFunction(initialize);
  if (!scope.Alive())
    return;
  const GameObject* owner = GetOwner();
  if (owner && owner->IsStarted())
    CallRegistered("PostInitialize");
}

void LuaComponent::CallRegistered(const char* name)
{
  const int ref = m_Script.GetFunction(name);
  if (ref == LUA_REFNIL || !LuaSystem::Exists())
    return;
  Scope scope(this);
  LuaSystem::Get().CallFunction(ref);
}

void LuaComponent::PostInitialize()
{
  CallRegistered("PostInitialize");
}

void LuaComponent::Uninitialize()
{
  CallRegistered("Destroy");
}

int LuaComponent::RegisterFunction(lua_State* L)
{
  const std::string name = luaL_checkstring(L, 1);
  LuaComponent* component = Current();
  if (!component)
    return luaL_error(L, "RegisterFunction('%s'): no Lua component script is running",
                      name.c_str());
  component->RegisterScriptFunction(name);
  return 0;
}

int LuaComponent::CallScriptFunction(lua_State* L, const std::string& name)
{
  const int n = lua_gettop(L);
  const auto entry = m_Script.FindFunction(name);
  if (entry == m_Script.end())
    return 0;
  Scope scope(this);
  lua_rawgeti(L, LUA_REGISTRYINDEX, entry->ref);
  for (int i = 2; i <= n; ++i)
    lua_pushvalue(L, i);
  lua_pcall(L, n > 0 ? n - 1 : 0, LUA_MULTRET, 0);
  const int results = lua_gettop(L) - n;
  return results > 0 ? results : 0;
}

// ---- variables ------------------------------------------------------------------------------

const LuaComponent::VariableInfo* LuaComponent::FindVariable(std::uint32_t key) const
{
  return m_Variables ? m_Variables->Find(key) : nullptr;
}

Any* LuaComponent::FindValue(std::uint32_t key)
{
  const VariableInfo* info = FindVariable(key);
  if (!info || info->index < 0 || static_cast<std::size_t>(info->index) >= m_Values.size())
    return nullptr;
  return &m_Values[static_cast<std::size_t>(info->index)];
}

const Any* LuaComponent::FindValue(std::uint32_t key) const
{
  return const_cast<LuaComponent*>(this)->FindValue(key);
}

bool LuaComponent::HasVariable(std::uint32_t key) const
{
  return FindValue(key) != nullptr;
}

Any& LuaComponent::GetAny(std::uint32_t key)
{
  if (Any* value = FindValue(key))
    return *value;
  EH_ERROR(m_TypeName + " does not have a variable named: " + AnyVariableName(m_TypeName, key));
  // Nothing that exists: a scratch value that nobody else sees.
  m_Missing = Any();
  return m_Missing;
}

Any LuaComponent::GetAny(std::uint32_t key) const
{
  if (const Any* value = FindValue(key))
    return *value;
  EH_ERROR(m_TypeName + " does not have a variable named: " + AnyVariableName(m_TypeName, key));
  return Any();
}

int LuaComponent::GetVariable(lua_State* L, std::uint32_t key) const
{
  const VariableInfo* info = FindVariable(key);
  const Any* value = FindValue(key);
  if (!info || !value || !info->handler)
  {
    lua_pushnil(L);
    return 1;
  }
  info->handler->PushLua(L, *value);
  // A variable of a class type reaches the script as a reference to the
  // value this component holds: it ends with the component.
  luabridge::UserdataPtr::keepWith(L, -1, GetObjectLife().Handle());
  return 1;
}

int LuaComponent::SetVariable(lua_State* L, std::uint32_t key)
{
  const VariableInfo* info = FindVariable(key);
  Any* value = FindValue(key);
  if (!info || !value || !info->handler)
  {
    lua_pushboolean(L, 0);
    return 1;
  }
  LuaSystem& system = LuaSystem::Get();
  lua_State* main = system.GetState();
  if (!main || L == main || LuaSystem::SameUniverse(L, main))
  {
    // The main state or one of its threads: the value is converted where
    // it stands, and a conversion error is the script's own error.
    info->handler->FromLua(luabridge::LuaRef(L, -1, luabridge::FromStack()), *value);
    return 0;
  }

  // Another Lua state (another thread of the program): the value is brought
  // into the main state and converted there under the main-state mutex, held
  // until the main state's stack is back as it was.
  std::unique_lock<std::mutex> lock;
  if (system.GetMainMutex())
    lock = std::unique_lock<std::mutex>(*system.GetMainMutex());
  const int top = lua_gettop(main);
  system.MoveValueLocked(L, -1);
  const std::string error = ConvertProtected(main, *info->handler, *value);
  lua_settop(main, top);
  if (lock.owns_lock())
    lock.unlock();
  if (!error.empty())
    return luaL_error(L, "%s", error.c_str());
  return 0;
}

int LuaComponent::GetProperty(lua_State* L, const char* name)
{
  return m_Script.GetProperty(L, name);
}

void LuaComponent::SetProperty(const char* name, lua_State* L)
{
  m_Script.SetProperty(name, L);
}

// ---- editor, files and comparisons ----------------------------------------------------------------

bool LuaComponent::DisplayToEditor()
{
  if (!m_Variables || !LuaSystem::Exists())
    return false;
  lua_State* L = LuaSystem::Get().GetState();

  // The script runs once more in an environment that holds only "this", so
  // that its "DisplayToEditor" may draw a variable's widget itself.  Its
  // registrations go nowhere.
  LuaScript editor;
  int displayRef = LUA_REFNIL;
  if (L && !m_ScriptName.empty())
  {
    editor.Load(m_ScriptName, [this](lua_State* state) {
      luabridge::UserdataPtr::push(state, static_cast<void*>(this),
                                   luabridge::ClassKey<LuaComponent>::classKey());
      lua_setfield(state, -2, "this");
      lua_pushcfunction(state, [](lua_State*) { return 0; });
      lua_setfield(state, -2, "RegisterFunction");
    });
    editor.Run();
    editor.RegisterFunction("DisplayToEditor");
    displayRef = editor.GetFunction("DisplayToEditor");
  }

  bool changed = false;
  // A copy: a script may add variables while its panel is drawn.
  const std::vector<std::uint32_t> keys = m_Variables->Keys();
  for (const std::uint32_t key : keys)
  {
    const VariableInfo* info = FindVariable(key);
    if (!info || !info->handler || !FindValue(key))
      continue;
    const std::string& name = GetVariableName(m_TypeName, key);
    bool showDefault = true;
    if (displayRef != LUA_REFNIL)
    {
      // The script answers (applied, show the default widget, new value).
      // A failing call, or one with fewer answers, shows the default widget.
      const int top = lua_gettop(L);
      lua_rawgeti(L, LUA_REGISTRYINDEX, displayRef);
      lua_pushstring(L, name.c_str());
      if (LuaSystem::CallProtected(L, 1, "the editor drawing a Lua component's variables") &&
          lua_gettop(L) - top >= 3)
      {
        const bool applied = lua_toboolean(L, -3) != 0;
        showDefault = lua_toboolean(L, -2) != 0;
        if (applied && !lua_isnil(L, -1))
        {
          // The new value goes through the variable's own handler, so the
          // variable keeps its declared type.
          const std::string error = ConvertProtected(L, *info->handler, *FindValue(key));
          if (!error.empty())
            LuaSystem::PrintError(name + ": " + error);
          else
            changed = true;
        }
      }
      lua_settop(L, top);
    }
    if (showDefault)
    {
      if (Any* value = FindValue(key))
        changed = info->handler->Edit(name, *value) || changed;
    }
  }
  return changed;
}

void LuaComponent::WriteStream(Util::Serializer& serializer, const Component& reference,
                               bool forceA, bool forceB) const
{
  const auto* other = dynamic_cast<const LuaComponent*>(&reference);
  std::vector<std::uint32_t> differing;
  if (m_Variables)
  {
    for (const std::uint32_t key : m_Variables->Keys())
    {
      if (!FindValue(key))
        continue;
      const std::string& name = GetVariableName(m_TypeName, key);
      if (!other || States(name) || !SameValue(*this, *other, name))
        differing.push_back(key);
    }
  }
  if (!forceA && !forceB && differing.empty())
    return;

  serializer.Indent();
  serializer.stream << m_TypeName << "\n";
  serializer.Indent();
  serializer.stream << "{\n";
  ++serializer.depth;
  for (const std::uint32_t key : differing)
  {
    const VariableInfo* info = FindVariable(key);
    if (info && info->handler)
      info->handler->Serialize(serializer, GetVariableName(m_TypeName, key), *FindValue(key));
  }
  --serializer.depth;
  serializer.Indent();
  serializer.stream << "}\n";
}

bool LuaComponent::Compare(const Component& other) const
{
  const auto* theirs = dynamic_cast<const LuaComponent*>(&other);
  if (!theirs)
    return false;
  if (!m_Variables)
    return true;
  for (const std::uint32_t key : m_Variables->Keys())
    if (FindValue(key) && !SameValue(*this, *theirs, GetVariableName(m_TypeName, key)))
      return false;
  return true;
}

void LuaComponent::GetDifferences(GameObject::ComponentDiff& diff, const Component& reference) const
{
  if (!m_Variables)
    return;
  const auto* other = dynamic_cast<const LuaComponent*>(&reference);
  const Meta::Data& record = Meta::TypeOf<LuaComponent>();
  for (const std::uint32_t key : m_Variables->Keys())
  {
    if (!FindValue(key))
      continue;
    const std::string& name = GetVariableName(m_TypeName, key);
    if (other && SameValue(*this, *other, name))
      continue;
    if (Meta::Property* property = record.GetProperty(name))
      diff.changedProperties.push_back(property);
  }
}

void LuaComponent::ApplyDifferences(const GameObject::ComponentDiff& diff,
                                    const Component& oldArchetype, const Component& newArchetype)
{
  const auto* before = dynamic_cast<const LuaComponent*>(&oldArchetype);
  const auto* after = dynamic_cast<const LuaComponent*>(&newArchetype);
  if (!before || !after)
    return;
  for (const Meta::Property* property : diff.changedProperties)
  {
    const std::string& name = property->GetName();
    if (!HasVariable(VariableKey(name)) || States(name))
      continue;
    if (SameValue(*this, *before, name))
      CopyValue(*this, *after, name);
  }
}

// ---- component types ------------------------------------------------------------------------------

LuaComponent::VariableTable& LuaComponent::GetVariableTable(const std::string& typeName)
{
  return Types().variables[typeName];
}

const std::string& LuaComponent::GetVariableName(const std::string& typeName, std::uint32_t key)
{
  static const std::string none;
  const auto type = Types().names.find(typeName);
  if (type == Types().names.end())
    return none;
  const auto name = type->second.find(key);
  return name == type->second.end() ? none : name->second;
}

namespace
{
// The name of a variable key as any component type declares it (reports of
// a variable that the component's own type lacks).
const std::string& AnyVariableName(const std::string& typeName, std::uint32_t key)
{
  const std::string& own = LuaComponent::GetVariableName(typeName, key);
  if (!own.empty())
    return own;
  for (const auto& type : Types().names)
  {
    const auto name = type.second.find(key);
    if (name != type.second.end())
      return name->second;
  }
  return own;
}
}

void LuaComponent::ResetVariables(const std::string& typeName)
{
  Types().variables[typeName].Clear();
  Types().names[typeName].clear();
}

bool LuaComponent::AddScriptVariable(const std::string& typeName, const std::string& dataType,
                                     const std::string& name, int index)
{
  VariableTable& table = GetVariableTable(typeName);
  std::shared_ptr<LuaProperty> handler = LuaSystem::FindLuaProperty(dataType);
  if (!handler)
    return false;
  const std::uint32_t key = VariableKey(name);
  Meta::Data& record = Meta::TypeOf<LuaComponent>();
  // The property is looked up under the name it is entered with, which the
  // name cut ("m_Speed" is "Speed") or a NUL in the word can shorten: a
  // property that is there already is not made again (a second one would be
  // refused by the record and kept among its dropped entries, every time the
  // header is read).
  auto made = std::make_shared<VariableProperty>(name, key);
  if (!record.GetProperty(made->GetName()))
  {
    Meta::Property& property = record.AddProperty(std::move(made));
    property.SetSerialize();
    property.SetExpose();
    BindIfBound<LuaComponent>(record, property);
  }
  table.Set(key, VariableInfo{index, std::move(handler)});
  Types().names[typeName][key] = name;
  return true;
}

void LuaComponent::AddScriptFunction(const std::string& name)
{
  using CrossCall = Meta::MethodD_crosscall<int, LuaComponent, lua_State*>;
  Meta::Data& record = Meta::TypeOf<LuaComponent>();
  if (record.GetMethod(name))
    return;
  Meta::Method& method =
    record.AddMethod(CrossCall::Create(name, [name](LuaComponent* component, lua_State* L) {
      return component->CallScriptFunction(L, name);
    }));
  method.SetRawLua(true);
  method.SetExpose();
  BindIfBound<LuaComponent>(record, method);
}

// ==== registration ================================================================================

template <>
void Meta::Register<LuaComponent>(Meta::Data& record)
{
  Meta::Registrar<LuaComponent> r(record, "LuaComponent");
  r.Parent<Component>();
  // The script's path: neither scripts, files nor the editor see it.
  r.AddMember("m_ScriptName", &LuaComponent::m_ScriptName);
  // Names that are neither variables nor methods are the component's
  // script-added values.
  r.AddProperty(Meta::Property_class_new<LuaComponent>::Create(
                  "Lua_NewProperty", &LuaComponent::GetProperty, &LuaComponent::SetProperty))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Script);

  Component::RegisterComponentType("LuaComponent", &record);
  Component::SetScriptComponentMaker(&record, [](const std::string& name) {
    return LuaSystem::Exists() ? LuaSystem::Get().CreateLuaComponent(name) : nullptr;
  });
  GameObject::SetScriptDiffRoutines(
    &record,
    [](const Component& component, const Component* other, GameObject::ComponentDiff& diff) {
      if (other)
        static_cast<const LuaComponent&>(component).GetDifferences(diff, *other);
    },
    [](Component& component, const GameObject::ComponentDiff& diff, const Component& before,
       const Component& after) {
      static_cast<LuaComponent&>(component).ApplyDifferences(diff, before, after);
    });
  GameObject::SetLuaComponentNameRegistrar(&RegisterLuaComponentName);
  Engine::Space::SetScriptEventRegistrar(&RegisterComponentEvent);
}
