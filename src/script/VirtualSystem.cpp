#include "script/VirtualSystem.h"

#include "script/LuaSystem.h"
#include "script/luabridge/Namespace.h"
#include "script/luabridge/Userdata.h"

#include "engine/Space.h"
#include "reflection/Registrar.h"

#include <lua.hpp>

#include <algorithm>

namespace
{
std::vector<VirtualSystem*>& Systems()
{
  static std::vector<VirtualSystem*> systems;
  return systems;
}

// The getter of a space's property named after a script system: the system
// in upvalue 1 (a light userdata), whatever space is asked.
int PushSystem(lua_State* L)
{
  auto* system = static_cast<VirtualSystem*>(lua_touserdata(L, lua_upvalueindex(1)));
  const auto& systems = VirtualSystem::GetSystems();
  if (std::find(systems.begin(), systems.end(), system) == systems.end())
    system = nullptr;
  luabridge::UserdataPtr::push(L, static_cast<void*>(system),
                               luabridge::ClassKey<VirtualSystem>::classKey());
  return 1;
}
}

VirtualSystem::VirtualSystem(std::string scriptPath)
  : m_ScriptPath(std::move(scriptPath)), m_Name(BaseName(m_ScriptPath))
{
  Systems().push_back(this);
}

VirtualSystem::~VirtualSystem()
{
  auto& systems = Systems();
  systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

std::string VirtualSystem::BaseName(const std::string& scriptPath)
{
  const std::size_t slash = scriptPath.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (slash == std::string::npos)
    return scriptPath;
  const std::size_t dot = scriptPath.find('.', start);
  return scriptPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

const std::vector<VirtualSystem*>& VirtualSystem::GetSystems()
{
  return Systems();
}

const Meta::Data* VirtualSystem::GetType() const
{
  return &Meta::TypeOf<VirtualSystem>();
}

void VirtualSystem::SetupEnvironment(lua_State* L)
{
  luabridge::UserdataPtr::push(L, static_cast<void*>(this),
                               luabridge::ClassKey<VirtualSystem>::classKey());
  lua_setfield(L, -2, "this");
}

void VirtualSystem::Initialize()
{
  m_Script.Load(m_ScriptPath, [this](lua_State* L) { SetupEnvironment(L); });
  m_Script.Run();
  m_Script.RegisterFunction("Initialize");
  m_Script.RegisterFunction("Update");
  const int ref = m_Script.GetFunction("Initialize");
  if (ref != LUA_REFNIL)
    LuaSystem::Get().CallFunction(ref);
}

void VirtualSystem::Update(float dt)
{
  const int ref = m_Script.GetFunction("Update");
  if (ref != LUA_REFNIL)
    LuaSystem::Get().CallFunctionWithNumber(ref, dt);
}

void VirtualSystem::BindScriptInterface()
{
  lua_State* L = LuaSystem::Get().GetState();
  if (!L)
    return;
  luabridge::Namespace global = luabridge::getGlobalNamespace(L);
  global.beginClass<VirtualSystem>("VirtualSystem")
    .addNewPropertyHandler(
      [](void* object, const char* key, lua_State* state) {
        return static_cast<VirtualSystem*>(object)->m_Script.GetProperty(state, key);
      },
      [](void* object, const char* key, lua_State* state) {
        static_cast<VirtualSystem*>(object)->m_Script.SetProperty(key, state);
      })
    .endClass();

  // The spaces answer each system's name with the system.
  lua_getglobal(L, "Space");
  const bool spaceBound = lua_istable(L, -1);
  lua_pop(L, 1);
  if (!spaceBound)
    return;
  luabridge::Namespace spaces = luabridge::getGlobalNamespace(L);
  luabridge::Namespace::Class<Engine::Space> space = spaces.beginClass<Engine::Space>("Space");
  for (VirtualSystem* system : Systems())
  {
    lua_pushlightuserdata(L, system);
    lua_pushcclosure(L, &PushSystem, 1);
    space.addGetterClosure(system->GetName().c_str(), true);
  }
  space.endClass();
}

template <>
void Meta::Register<VirtualSystem>(Meta::Data& record)
{
  Meta::Registrar<VirtualSystem> r(record, "VirtualSystem",
                                   Meta::DerivedClassInfoNoConstructors<VirtualSystem>::Instance());
  r.ValueHandler();
  r.Parent<System>();
  r.HandOver(Meta::OrderKey::Default);
}
