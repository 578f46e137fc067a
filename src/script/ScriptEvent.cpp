#include "script/ScriptEvent.h"

#include "script/LuaSystem.h"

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
  // The engine's own global, read raw: the globals table may have an
  // "__index" of a script.
  lua_pushliteral(L, "Value");
  lua_rawget(L, LUA_GLOBALSINDEX);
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

// The event inside a script event and its own name: the resolver of the
// engine's script-event sends.
Event* EventOfScriptEvent(ScriptEvent* scriptEvent, std::string& ownName)
{
  ownName = scriptEvent->GetName();
  return scriptEvent;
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

void ScriptEvent::InstallSendResolver()
{
  Event::SetScriptEventResolver(&EventOfScriptEvent);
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
