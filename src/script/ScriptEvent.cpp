#include "script/ScriptEvent.h"

#include "script/LuaSystem.h"
#include "script/luabridge/Namespace.h"
#include "script/luabridge/Userdata.h"

#include "engine/GameObject.h"
#include "engine/Manager.h"
#include "engine/Space.h"
#include "engine/TypeRecord.h"
#include "reflection/Registrar.h"

#include <lua.hpp>

namespace
{
// Replaces the value on top of the main state by the plain copy that the
// global "Value" makes of objects of copyable classes, property references
// and enumeration values.  Other values stay as they are.
void MakePlainCopy(lua_State* L)
{
  const int value = lua_gettop(L);
  bool copied = lua_type(L, value) == LUA_TUSERDATA;
  if (lua_istable(L, value))
  {
    lua_pushliteral(L, "__copy");
    lua_rawget(L, value);
    copied = !lua_isnil(L, -1);
    lua_pop(L, 1);
  }
  if (!copied)
    return;
  lua_getglobal(L, "Value");
  if (!lua_isfunction(L, -1))
  {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, value);
  if (lua_pcall(L, 1, 1, 0) != 0 || lua_isnil(L, -1))
  {
    // No plain copy to be had (an object of a class that cannot be
    // copied): the value itself is stored.
    lua_settop(L, value);
    return;
  }
  lua_replace(L, value);
}

// The event argument at the index: an object of Event or of a derived class.
Event* EventArgument(lua_State* L, int index)
{
  if (lua_isuserdata(L, index) &&
      luabridge::Userdata::isInstance(L, index, luabridge::ClassKey<ScriptEvent>::classKey()))
    return static_cast<ScriptEvent*>(luabridge::Userdata::getClass(
      L, index, luabridge::ClassKey<ScriptEvent>::classKey(), false));
  return static_cast<Event*>(
    luabridge::Userdata::getClass(L, index, luabridge::ClassKey<Event>::classKey(), false));
}

// The name of a send without one: a script event's own name, else the
// event's type name.
std::string OwnName(const Event* event)
{
  if (const auto* scriptEvent = dynamic_cast<const ScriptEvent*>(event))
    return scriptEvent->GetName();
  return Engine::TypeName(event->GetType());
}

Engine::Space* SpaceArgument(lua_State* L)
{
  return static_cast<Engine::Space*>(luabridge::Userdata::getClass(
    L, 1, luabridge::ClassKey<Engine::Space>::classKey(), false));
}

unsigned IdArgument(lua_State* L, int index)
{
  return static_cast<unsigned>(luaL_checkinteger(L, index));
}

// space:BroadcastEvent(event) or space:BroadcastEvent(name, event)
int SpaceBroadcastEvent(lua_State* L)
{
  Engine::Space* space = SpaceArgument(L);
  if (lua_type(L, 2) == LUA_TSTRING)
  {
    const std::string name = lua_tostring(L, 2);
    space->BroadcastEvent(name, EventArgument(L, 3));
    return 0;
  }
  Event* event = EventArgument(L, 2);
  space->BroadcastEvent(OwnName(event), event);
  return 0;
}

// space:BroadcastEventToObject(event, id) or (name, event, id)
int SpaceBroadcastEventToObject(lua_State* L)
{
  Engine::Space* space = SpaceArgument(L);
  if (lua_type(L, 2) == LUA_TSTRING)
  {
    const std::string name = lua_tostring(L, 2);
    Event* event = EventArgument(L, 3);
    space->BroadcastEventToObject(name, event, IdArgument(L, 4));
    return 0;
  }
  Event* event = EventArgument(L, 2);
  space->BroadcastEventToObject(OwnName(event), event, IdArgument(L, 3));
  return 0;
}

// Manager.BroadcastEvent(name, event)
int ManagerBroadcastEvent(lua_State* L)
{
  const std::string name = luaL_checkstring(L, 1);
  Engine::Manager::BroadcastEvent(name, EventArgument(L, 2));
  return 0;
}

bool IsBoundName(lua_State* L, const char* name)
{
  lua_getglobal(L, name);
  const bool bound = lua_istable(L, -1);
  lua_pop(L, 1);
  return bound;
}
}

const Meta::Data* ScriptEvent::GetType() const
{
  return &Meta::TypeOf<ScriptEvent>();
}

ScriptEvent::EntryList::const_iterator ScriptEvent::FindProperty(const std::string& name) const
{
  for (auto it = m_Properties.begin(); it != m_Properties.end(); ++it)
    if (it->first == name)
      return it;
  return m_Properties.end();
}

int ScriptEvent::GetProperty(lua_State* L, const char* name)
{
  const auto it = FindProperty(name);
  if (it == m_Properties.end())
    return 0;
  it->second.push(L);
  return 1;
}

void ScriptEvent::SetProperty(const char* name, lua_State* L)
{
  LuaSystem& system = LuaSystem::Get();
  lua_State* main = system.GetState();
  if (!main)
    return;
  const int top = lua_gettop(main);
  system.MoveValue(L, 3);
  MakePlainCopy(main);
  luabridge::LuaRef value = luabridge::LuaRef::adopt(main, luaL_ref(main, LUA_REGISTRYINDEX));
  lua_settop(main, top);

  for (Entry& entry : m_Properties)
  {
    if (entry.first == name)
    {
      entry.second = std::move(value);
      return;
    }
  }
  m_Properties.emplace_back(name, std::move(value));
}

void ScriptEvent::BindScriptInterface()
{
  lua_State* L = LuaSystem::Get().GetState();
  if (!L)
    return;
  const int top = lua_gettop(L);
  if (IsBoundName(L, "Space"))
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Engine::Space>("Space")
      .addCFunction("BroadcastEvent", &SpaceBroadcastEvent, false)
      .addCFunction("BroadcastEventToObject", &SpaceBroadcastEventToObject, false)
      .endClass();
  }
  if (IsBoundName(L, "Manager"))
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    global.beginClass<Engine::Manager>("Manager")
      .addStaticCFunction("BroadcastEvent", &ManagerBroadcastEvent)
      .endClass();
  }
  lua_settop(L, top);
}

template <>
void Meta::Register<ScriptEvent>(Meta::Data& record)
{
  Meta::Registrar<ScriptEvent> r(record, "ScriptEvent");
  r.Parent<Event>();
  r.Constructor<>();
  // Names the class does not bind are the event's values.
  r.AddProperty(Meta::Property_class_new<ScriptEvent>::Create(
                  "Lua_NewProperty", &ScriptEvent::GetProperty, &ScriptEvent::SetProperty))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Script);
}
