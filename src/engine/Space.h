#pragma once
#include "core/ObjectLife.h"
#include "engine/EventManager.h"
#include "reflection/TypeOf.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Meta
{
class Data;
}
class Event;
class GameObject;
class ScriptEvent;
class System;

namespace Engine
{
// One layer of the world ("Level", "HUD" or "Menu"): its objects by id, its
// space systems, its own event manager and its pause, hide and logic-pause
// flags.  Objects are never deleted directly: they are queued and deleted at
// the end of the space's update and at every change of game state.
class Space
{
public:
  explicit Space(unsigned index);
  Space(const Space&) = delete;
  Space& operator=(const Space&) = delete;
  // Deletes the objects, then the space systems in reverse order of addition.
  virtual ~Space();

  virtual const Meta::Data* GetType() const;

  // The spaces of index 0, 1 and 2 of the space manager.
  static Space* Level();
  static Space* HUD();
  static Space* Menu();

  // "Level", "HUD", "Menu".
  const std::string& GetName() const;
  unsigned GetIndex() const { return m_Index; }
  EventManager& GetEventManager() { return m_EventManager; }

  // Adds a space system; the first system of a type record is the one found
  // by GetSystem.  The space owns it and becomes its owner space.
  void AddSystem(std::unique_ptr<System> system, const Meta::Data* type);
  System* GetSystem(const Meta::Data* type) const;
  template <class T>
  T* GetSystem() const;
  // The space systems in the order they were added.
  std::vector<System*> GetSystems() const;
  // Initialises the space systems in the order they were added.
  void InitializeSystems();

  // Clones archetype number archetypeId (1-based), gives the clone the next
  // object id and this space, stores and initialises it.  An id of 0, beyond
  // the archetypes or of a deleted archetype reports an error and returns null.
  GameObject* CreateObject(unsigned archetypeId);
  // The same without initialising the object.
  GameObject* CreateObjectUninitialized(unsigned archetypeId);
  // Places an object made elsewhere in the space under the next id.
  GameObject* AddObject(std::unique_ptr<GameObject> object, bool initialize);
  GameObject* GetGameObject(unsigned id) const;
  const std::map<unsigned, std::unique_ptr<GameObject>>& GetObjects() const { return m_Objects; }

  // Queues an object for deletion; queuing it again has no effect.
  void DestroyObject(GameObject* object);
  void DestroyAllGameObjects();
  // Deletes the queued objects, and those queued while they are deleted.
  void GarbageCollectObjects();
  bool IsQueuedForDestruction(const GameObject* object) const;

  // Called by GameObject::Initialize: the object starts in the next update.
  void QueueStart(unsigned id);

  // Sends Pause (or Hide) with the new value before storing it; nothing when
  // the value does not change.
  void SetPause(bool paused);
  void SetHide(bool hidden);
  void SetLogicPause(bool logicPaused) { m_LogicPaused = logicPaused; }
  bool IsPaused() const { return m_Paused; }
  bool IsHidden() const { return m_Hidden; }
  bool IsLogicPaused() const { return m_LogicPaused; }

  // Sends through the space's event manager, under the event's type name or
  // under the given name.
  void BroadcastEvent(Event* event);
  void BroadcastEvent(const std::string& eventName, Event* event);
  // Sends to the components of one object of the space; nothing when the id
  // is not in the space.
  void BroadcastEventToObject(Event* event, unsigned id);
  void BroadcastEventToObject(const std::string& eventName, Event* event, unsigned id);
  // The same sends of script events (the script methods "BroadcastEvent" and
  // "BroadcastEventToObject"); without a name, under the script event's own
  // name.  A null event sends nothing.
  void BroadcastEvent(ScriptEvent* event);
  void BroadcastEvent(const std::string& eventName, ScriptEvent* event);
  void BroadcastEventToObject(const std::string& eventName, ScriptEvent* event, unsigned id);
  void BroadcastEventToObject(ScriptEvent* event, unsigned id);

  // Binds the running script's "<eventName>Event" (or the given function) to
  // the event name on this space's event manager.
  void RegisterEvent(const std::string& eventName);
  void RegisterEvent(const std::string& eventName, const std::string& functionName);
  // The scripting layer's part of RegisterEvent: registers the function of
  // the running script and binds it on the given event manager.
  using ScriptEventRegistrar = void (*)(EventManager& events, const std::string& eventName,
                                        const std::string& functionName);
  static void SetScriptEventRegistrar(ScriptEventRegistrar registrar);

  // Starts the waiting objects, then (unless paused) sends LogicUpdate and
  // updates the space systems, then collects the destroyed objects.
  void Update(float dt);

  // The process-wide object-id counter: the next id handed out.
  static unsigned NextObjectId();

  // The space's life, which the references scripts hold of it ask: it ends
  // after its objects and systems, so that a script that kept one gets an
  // error, not freed memory.
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

private:
  GameObject* Place(std::unique_ptr<GameObject> object, bool initialize);
  GameObject* CloneArchetype(unsigned archetypeId);
  void StartWaitingObjects();
  void UpdateSystems(float dt);

  // First, so that it ends last.
  Util::ObjectLife m_ObjectLife;
  EventManager m_EventManager;
  std::map<unsigned, std::unique_ptr<GameObject>> m_Objects;
  std::vector<unsigned> m_StartQueue;
  // Queued objects by id, so that an object that is already gone can never be
  // reached through the queue.
  std::set<unsigned> m_DestroyQueue;
  std::unordered_map<const Meta::Data*, System*> m_SystemsByType;
  std::vector<std::unique_ptr<System>> m_Systems;
  bool m_Paused = false;
  bool m_Hidden = false;
  bool m_LogicPaused = false;
  unsigned m_Index;
};

template <class T>
T* Space::GetSystem() const
{
  return static_cast<T*>(GetSystem(&Meta::TypeOf<T>()));
}
}
