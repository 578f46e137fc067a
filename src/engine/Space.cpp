/*
 * Runs one layer of the game: it owns objects under process-wide ids and a list of systems, and
 * passes events to its own event manager. New objects go through Place, which gives them their
 * space and id before they are initialised; ids handed to QueueStart wait for the next Update.
 * Update starts those objects, sends LogicUpdate, updates the systems and last deletes what was
 * queued. Both queues hold ids rather than pointers and are looked up again when used, so an
 * object that has gone in the meantime is skipped.
 */
#include "engine/Space.h"

#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/FrameRateController.h"
#include "engine/FrameTimer.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/SpaceManager.h"
#include "engine/System.h"
#include "engine/TypeRecord.h"

#include <atomic>

namespace Engine
{
namespace
{
// Shared by all spaces, so an id is not repeated between two of them; atomic, so that calls from
// several threads still get different ids.
std::atomic<unsigned> g_LastObjectId{0};
// One registrar serves every space; while it is null, RegisterEvent does nothing.
Space::ScriptEventRegistrar g_ScriptEventRegistrar = nullptr;

// Names of the spaces by index.
const std::string& SpaceName(unsigned index)
{
  // Static, so that the reference returned stays valid after the call; an index of 4 or more gets
  // the empty name.
  static const std::string names[] = {"Level", "HUD", "Menu", "Pause"};
  static const std::string none;
  return index < 4 ? names[index] : none;
}
}

Space::Space(unsigned index) : m_Index(index) {}

Space::~Space()
{
  // Objects go while the systems still exist, so that components being taken down can still reach
  // them. The first call only queues; the second deletes.
  DestroyAllGameObjects();
  GarbageCollectObjects();
  while (!m_Systems.empty())
    m_Systems.pop_back();
  m_SystemsByType.clear();
}

const Meta::Data* Space::GetType() const
{
  return &Meta::TypeOf<Engine::Space>();
}

Space* Space::Level()
{
  return SpaceManager::Get().GetSpace(0);
}

Space* Space::HUD()
{
  return SpaceManager::Get().GetSpace(1);
}

Space* Space::Menu()
{
  return SpaceManager::Get().GetSpace(2);
}

const std::string& Space::GetName() const
{
  return SpaceName(m_Index);
}

unsigned Space::NextObjectId()
{
  // Incremented before it is returned, so the first id is 1 and 0 can mean "no id", which
  // DestroyObject relies on.
  return ++g_LastObjectId;
}

// ---- systems ----------------------------------------------------------------

void Space::AddSystem(std::unique_ptr<System> system, const Meta::Data* type)
{
  if (!system)
    return;
  System* raw = system.get();
  // emplace keeps an entry that is already there: a second system of the same type is owned and
  // updated like the first, but GetSystem goes on returning the first.
  m_SystemsByType.emplace(type, raw);
  m_Systems.push_back(std::move(system));
  raw->SetSpace(this);
}

System* Space::GetSystem(const Meta::Data* type) const
{
  auto it = m_SystemsByType.find(type);
  return it == m_SystemsByType.end() ? nullptr : it->second;
}

std::vector<System*> Space::GetSystems() const
{
  std::vector<System*> systems;
  for (const auto& system : m_Systems)
    systems.push_back(system.get());
  return systems;
}

void Space::InitializeSystems()
{
  // Walks by index and reads the size each time, so a system added by another's Initialize is
  // initialised in this same loop.
  for (std::size_t i = 0; i < m_Systems.size(); ++i)
    m_Systems[i]->Initialize();
}

// ---- objects ----------------------------------------------------------------

GameObject* Space::CloneArchetype(unsigned archetypeId)
{
  ArchetypeManager& archetypes = ArchetypeManager::Get();
  const GameObject* archetype = archetypes.GetArchetype(archetypeId);
  if (!archetype)
  {
    EH_ERROR("Cannot create an object from archetype id " + std::to_string(archetypeId) +
             ": there is no such archetype (" + std::to_string(archetypes.GetArchetypeCount()) +
             " archetypes)");
    return nullptr;
  }
  return Place(archetype->Clone(), false);
}

GameObject* Space::CreateObject(unsigned archetypeId)
{
  GameObject* object = CloneArchetype(archetypeId);
  if (object)
    object->Initialize();
  return object;
}

GameObject* Space::CreateObjectUninitialized(unsigned archetypeId)
{
  return CloneArchetype(archetypeId);
}

GameObject* Space::AddObject(std::unique_ptr<GameObject> object, bool initialize)
{
  GameObject* placed = Place(std::move(object), false);
  if (placed && initialize)
    placed->Initialize();
  return placed;
}

GameObject* Space::Place(std::unique_ptr<GameObject> object, bool initialize)
{
  if (!object)
    return nullptr;
  GameObject* raw = object.get();
  raw->SetSpace(this);
  raw->SetId(NextObjectId());
  // Stored before Initialize runs, so that the object can already be found by its id from there.
  m_Objects[raw->GetId()] = std::move(object);
  if (initialize)
    raw->Initialize();
  return raw;
}

GameObject* Space::GetGameObject(unsigned id) const
{
  auto it = m_Objects.find(id);
  return it == m_Objects.end() ? nullptr : it->second.get();
}

void Space::DestroyObject(GameObject* object)
{
  // The id is looked up in this space's map at collection, so the call belongs on the object's own
  // space; elsewhere the id finds nothing and is skipped.
  if (object && object->GetId() != 0)
    m_DestroyQueue.insert(object->GetId());
}

bool Space::IsQueuedForDestruction(const GameObject* object) const
{
  // False again once collection has taken the id out of the queue, even if the object's own
  // deletion has not come yet.
  return object && m_DestroyQueue.count(object->GetId()) != 0;
}

void Space::DestroyAllGameObjects()
{
  // Only queues, so the map does not change under the loop.
  for (const auto& entry : m_Objects)
    if (Space* space = entry.second->GetSpace())
      space->DestroyObject(entry.second.get());
}

void Space::GarbageCollectObjects()
{
  while (!m_DestroyQueue.empty())
  {
    // Works on a batch taken out of the queue, because deleting an object may queue others and
    // would change the set being walked.
    const std::set<unsigned> batch = std::move(m_DestroyQueue);
    m_DestroyQueue.clear();
    for (const unsigned id : batch)
    {
      auto it = m_Objects.find(id);
      if (it == m_Objects.end())
        continue;
      // Out of the map first, so that nothing finds the object while its
      // components are taken down.
      std::unique_ptr<GameObject> object = std::move(it->second);
      m_Objects.erase(it);
      object.reset();
    }
    // Drops ids of this batch that were queued again during it. With a batch of 3 and 5, if
    // deleting 3 queues 5 and 7, only 7 is left for the next pass.
    for (const unsigned id : batch)
      m_DestroyQueue.erase(id);
  }
}

void Space::QueueStart(unsigned id)
{
  m_StartQueue.push_back(id);
}

void Space::StartWaitingObjects()
{
  while (!m_StartQueue.empty())
  {
    // Objects initialised by a PostInitialize below land in the emptied queue, and the outer loop
    // starts them in this same call.
    const std::vector<unsigned> waiting = std::move(m_StartQueue);
    m_StartQueue.clear();
    for (const unsigned id : waiting)
    {
      GameObject* object = GetGameObject(id);
      if (!object)
        continue;
      // The component list is asked for again at each step, so a component added by a
      // PostInitialize gets its own call too.
      for (std::size_t i = 0; i < object->GetComponents().size(); ++i)
        object->GetComponents()[i]->PostInitialize();
      object->SetStarted();
    }
  }
}

// ---- flags ------------------------------------------------------------------

void Space::SetPause(bool paused)
{
  if (paused == m_Paused)
    return;
  // Handlers that ask IsPaused during this event still get the old value; the new one is in the
  // event.
  GenericEvent::Pause event(paused);
  BroadcastEvent(&event);
  m_Paused = paused;
}

void Space::SetHide(bool hidden)
{
  if (hidden == m_Hidden)
    return;
  GenericEvent::Hide event(hidden);
  BroadcastEvent(&event);
  m_Hidden = hidden;
}

// ---- events -----------------------------------------------------------------

void Space::BroadcastEvent(Event* event)
{
  if (event)
    m_EventManager.SendEvent(TypeName(event->GetType()), event);
}

void Space::BroadcastEvent(const std::string& eventName, Event* event)
{
  m_EventManager.SendEvent(eventName, event);
}

void Space::BroadcastEventToObject(Event* event, unsigned id)
{
  if (event)
    BroadcastEventToObject(TypeName(event->GetType()), event, id);
}

void Space::BroadcastEventToObject(const std::string& eventName, Event* event, unsigned id)
{
  if (GameObject* object = GetGameObject(id))
    m_EventManager.SendEventToObject(*object, eventName, event);
}

void Space::BroadcastEvent(ScriptEvent* event)
{
  std::string ownName;
  // A script event that resolves to null sends nothing; otherwise ownName is filled in by the same
  // call and used as the event name.
  if (Event* sent = Event::ResolveScriptEvent(event, ownName))
    BroadcastEvent(ownName, sent);
}

void Space::BroadcastEvent(const std::string& eventName, ScriptEvent* event)
{
  std::string ownName;
  if (Event* sent = Event::ResolveScriptEvent(event, ownName))
    BroadcastEvent(eventName, sent);
}

void Space::BroadcastEventToObject(const std::string& eventName, ScriptEvent* event, unsigned id)
{
  std::string ownName;
  if (Event* sent = Event::ResolveScriptEvent(event, ownName))
    BroadcastEventToObject(eventName, sent, id);
}

void Space::BroadcastEventToObject(ScriptEvent* event, unsigned id)
{
  std::string ownName;
  if (Event* sent = Event::ResolveScriptEvent(event, ownName))
    BroadcastEventToObject(ownName, sent, id);
}

void Space::RegisterEvent(const std::string& eventName)
{
  // "Damage" binds the script function "DamageEvent".
  RegisterEvent(eventName, eventName + "Event");
}

void Space::RegisterEvent(const std::string& eventName, const std::string& functionName)
{
  if (g_ScriptEventRegistrar)
    g_ScriptEventRegistrar(m_EventManager, eventName, functionName);
}

void Space::SetScriptEventRegistrar(ScriptEventRegistrar registrar)
{
  g_ScriptEventRegistrar = registrar;
}

// ---- update -----------------------------------------------------------------

void Space::Update(float dt)
{
  // Comes before the pause test, so waiting objects start even in a paused space.
  StartWaitingObjects();

  if (!m_Paused)
  {
    if (m_LogicPaused)
    {
      // Drawing and sound go on (the systems whose classes declare that
      // they run while the logic is paused, in their declared order, each
      // the first of its type); logic and every other system wait.
      for (const Meta::Data* type : TypesOfKind(TypeKind::RunsWhileLogicPaused))
        if (System* system = GetSystem(type))
          system->Update(dt);
    }
    else
    {
      StartTimer(GetName() + " Space Logic Update");
      GenericEvent::LogicUpdate logic(dt, FrameRateController::GetElapsedTime());
      // Handlers run before any system updates. The flags were tested above, so a pause set by a
      // handler takes hold at the next update and the systems still run in this one.
      BroadcastEvent(&logic);
      StopTimer();
      UpdateSystems(dt);
    }
  }

  // Also runs while paused, so objects destroyed then do not pile up.
  GarbageCollectObjects();
}

void Space::UpdateSystems(float dt)
{
  // An index stays valid if an update adds a system and the vector grows; the new system is then
  // updated in this pass.
  for (std::size_t i = 0; i < m_Systems.size(); ++i)
  {
    System* system = m_Systems[i].get();
    StartTimer(GetName() + " Space " + TypeName(system->GetType()));
    system->Update(dt);
    StopTimer();
  }
}
}
