#pragma once
#include "engine/Event.h"
#include "luabridge/LuaRef.h"

#include <string>
#include <utility>
#include <vector>

struct lua_State;

// An event whose content scripts define: a script makes one, stores any
// named values on it and sends it through a space or the engine manager; every
// handler gets the same event object and reads (or adds) values.  Values live
// in the main Lua state's registry.  Objects of copyable classes, property
// references and enumeration values are stored as plain copies; everything
// else (tables above all) is stored by reference, so a stored table is shared.
class ScriptEvent : public Event
{
public:
  using Entry = std::pair<std::string, luabridge::LuaRef>;
  using EntryList = std::vector<Entry>;

  ScriptEvent() = default;
  // A copy holds references of its own to the same values, in the same order.
  ScriptEvent(const ScriptEvent&) = default;
  ScriptEvent& operator=(const ScriptEvent&) = default;
  ~ScriptEvent() override = default;

  const Meta::Data* GetType() const override;

  // The name the one-argument sends use; empty unless engine code sets one.
  const std::string& GetName() const { return m_Name; }
  void SetName(const std::string& name) { m_Name = name; }

  // The entry of the name (exact, case-sensitive), or end().
  EntryList::const_iterator FindProperty(const std::string& name) const;
  EntryList::const_iterator end() const { return m_Properties.end(); }
  const EntryList& GetProperties() const { return m_Properties; }

  // The fallback read: pushes the value stored under the name and returns 1,
  // or pushes nothing and returns 0.
  int GetProperty(lua_State* L, const char* name);
  // The fallback write: stores the value at index 3 of L (the value of the
  // assignment) under the name; a known name keeps its place.  Both stacks
  // are left as they were.
  void SetProperty(const char* name, lua_State* L);

  // Lets the engine's sends of script events (Manager.BroadcastEvent,
  // Space:BroadcastEvent and Space:BroadcastEventToObject) reach the event
  // and its own name, which a send without a name uses.
  static void InstallSendResolver();

private:
  std::string m_Name;
  EntryList m_Properties;
};
