/*
 * Runs one Lua script as a system of a space and makes that system readable from scripts by name.
 * Construction enters the object in a process-wide list and adds a property to the space type;
 * reading the property searches that list through Find. Initialize must come before Update,
 * because it loads and runs the script and registers the functions that Update looks up. Values
 * that scripts store on the system pass through to m_Script.
 */
#include "script/VirtualSystem.h"

#include "script/LuaBinding.h"
#include "script/LuaSystem.h"
#include "luabridge/Namespace.h"
#include "luabridge/Userdata.h"

#include "core/Immortal.h"
#include "engine/Space.h"
#include "reflection/Registrar.h"

#include <lua.hpp>

#include <algorithm>

namespace
{
// Never destroyed: spaces may destroy their systems during the process's exit.
std::vector<VirtualSystem*>& Systems()
{
  static Meta::Immortal<std::vector<VirtualSystem*>> systems;
  return systems.Get();
}

using SpaceProperty = Meta::Property_get_class_func<Engine::Space, VirtualSystem*>;
}

// m_Name is computed from the member m_ScriptPath, since the parameter has been moved from by
// then. This relies on m_ScriptPath being declared before m_Name in the class.
VirtualSystem::VirtualSystem(std::string scriptPath)
  : m_ScriptPath(std::move(scriptPath)), m_Name(BaseName(m_ScriptPath))
{
  Systems().push_back(this);
  AddSpaceProperty();
}

VirtualSystem::~VirtualSystem()
{
  auto& systems = Systems();
  // Removal keeps the order of the remaining systems, which Find needs to tell the latest one.
  systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

std::string VirtualSystem::BaseName(const std::string& scriptPath)
{
  const std::size_t slash = scriptPath.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (slash == std::string::npos)
    return scriptPath;
  // The search starts after the slash, so dots in folder names don't count. For
  // "LuaScripts/Systems/Actions.lua" start is 19 and dot is 26, which gives the 7 characters
  // "Actions".
  const std::size_t dot = scriptPath.find('.', start);
  return scriptPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

const std::vector<VirtualSystem*>& VirtualSystem::GetSystems()
{
  return Systems();
}

VirtualSystem* VirtualSystem::Find(const std::string& name)
{
  const auto& systems = Systems();
  // Walking backwards lets the newest of several systems with one name win; once it is destroyed,
  // the next older one answers.
  for (auto it = systems.rbegin(); it != systems.rend(); ++it)
    if ((*it)->GetName() == name)
      return *it;
  return nullptr;
}

const Meta::Data* VirtualSystem::GetType() const
{
  return &Meta::TypeOf<VirtualSystem>();
}

void VirtualSystem::AddSpaceProperty() const
{
  Meta::Data& space = Meta::TypeOf<Engine::Space>();
  // A second system of the same name needs no new property, because the existing one looks the
  // name up at each read.
  if (space.GetProperty(m_Name))
    return;
  // The property belongs to the space type, not to one space; it answers
  // with the system alive under the name, so a destroyed system is never
  // handed out.
  const std::string name = m_Name;
  // The lambda captures a copy of the name instead of this, because the property outlives the
  // system.
  Meta::Property& property = space.AddProperty(
    SpaceProperty::Create(name, [name](const Engine::Space&) { return Find(name); }));
  property.SetExpose();

  if (!LuaSystem::Exists() || !LuaSystem::Get().IsBound(&space))
    return;
  lua_State* L = LuaSystem::Get().GetState();
  const int top = lua_gettop(L);
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    luabridge::Namespace::Class<Engine::Space> builder =
      global.beginClass<Engine::Space>(space.GetName().c_str());
    Meta::ScriptClass scriptClass{builder, space};
    property.BindLua(scriptClass);
    builder.endClass();
  }
  // Runs after the braces have destroyed the builder objects, and returns the Lua stack to its
  // height on entry.
  lua_settop(L, top);
}

void VirtualSystem::SetupEnvironment(lua_State* L)
{
  // Expects the script's environment table on top of the stack; lua_setfield pops the pushed
  // userdata, so the table is on top again afterwards.
  luabridge::UserdataPtr::push(L, static_cast<void*>(this),
                               luabridge::ClassKey<VirtualSystem>::classKey());
  lua_setfield(L, -2, "this");
}

void VirtualSystem::RegisterFunctions()
{
  m_Script.RegisterFunction("Initialize");
  m_Script.RegisterFunction("Update");
}

void VirtualSystem::Initialize()
{
  m_Script.Load(m_ScriptPath, [this](lua_State* L) { SetupEnvironment(L); });
  // After a reload the new chunk's functions replace the old ones, so an
  // edited script takes effect at the next frame.
  m_Script.SetReloadCallback([this] { RegisterFunctions(); });
  m_Script.Run();
  // Has to follow Run, since a Lua chunk defines its functions only when it executes.
  RegisterFunctions();
  const int ref = m_Script.GetFunction("Initialize");
  if (ref != LUA_REFNIL)
    LuaSystem::Get().CallFunction(ref);
}

void VirtualSystem::Update(float dt)
{
  // Asked for again at each call, not kept, so a function registered after a reload is picked up.
  const int ref = m_Script.GetFunction("Update");
  if (ref != LUA_REFNIL)
    LuaSystem::Get().CallFunctionWithNumber(ref, dt);
}

int VirtualSystem::GetProperty(lua_State* L, const char* name)
{
  return m_Script.GetProperty(L, name);
}

void VirtualSystem::SetProperty(const char* name, lua_State* L)
{
  m_Script.SetProperty(name, L);
}

template <>
void Meta::Register<VirtualSystem>(Meta::Data& record)
{
  Meta::Registrar<VirtualSystem> r(record, "VirtualSystem",
                                   Meta::DerivedClassInfoNoConstructors<VirtualSystem>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  // Names the class does not bind are the system's script-added values.
  r.AddProperty(Meta::Property_class_new<VirtualSystem>::Create(
                  "Lua_NewProperty", &VirtualSystem::GetProperty, &VirtualSystem::SetProperty))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
