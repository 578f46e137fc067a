#pragma once
#include "core/ObjectLife.h"
#include <string>

namespace Meta
{
class Data;
}
class LuaScript;
class ScriptEvent;

// Base of every event.  An event is built by its sender as a local object,
// sent by name through an Engine::EventManager and discarded; handlers must
// not keep the pointer.  A script handler that keeps it anyway gets an error
// on its next use (the event's script references end with it).
class Event
{
public:
  Event() = default;
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;
  virtual ~Event() = default;

  // Calls the named function of a script with this event as its one argument.
  // Nothing happens when the script has no such function.  The scripting
  // layer supplies the call through Event::SetScriptCaller.
  virtual void CallScriptFunction(LuaScript* script, const std::string& functionName);

  // The class's type record; its name is the name the event is sent under
  // when it is sent by type.
  virtual const Meta::Data* GetType() const = 0;

  // The scripting layer's hook for CallScriptFunction: it pushes the event as
  // an object of its own class (found through GetType) and calls the function.
  using ScriptCaller = void (*)(Event& event, LuaScript* script, const std::string& functionName);
  static void SetScriptCaller(ScriptCaller caller);
  static ScriptCaller GetScriptCaller();

  // Script events belong to the scripting layer; the sends of the script
  // interface (Manager.BroadcastEvent, Space:BroadcastEvent, ...) take one
  // and reach the event inside it, and the name a send without a name uses,
  // through this hook, which the scripting layer installs.
  using ScriptEventResolver = Event* (*)(ScriptEvent* scriptEvent, std::string& ownName);
  static void SetScriptEventResolver(ScriptEventResolver resolver);
  // The event of a script event and its own name; null for a null script
  // event or while no resolver is installed.
  static Event* ResolveScriptEvent(ScriptEvent* scriptEvent, std::string& ownName);

  // The event's life, which the references scripts hold of it ask.
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

private:
  Util::ObjectLife m_ObjectLife;
};
