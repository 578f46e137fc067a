#include "engine/EventManager.h"

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/GameState.h"

#include <algorithm>

namespace Engine
{
namespace
{
std::uintptr_t Address(const void* pointer)
{
  return reinterpret_cast<std::uintptr_t>(pointer);
}
}

// ---- binds ------------------------------------------------------------------

EventManager::EventBindLuaObject::EventBindLuaObject(LuaScript* script, std::string functionName)
  : EventBind(script), m_Script(script), m_FunctionName(std::move(functionName))
{
}

void EventManager::EventBindLuaObject::Call(Event* event)
{
  // The handler may disconnect this bind; keep what the call needs on the stack.
  LuaScript* script = m_Script;
  const std::string functionName = m_FunctionName;
  if (event)
    event->CallScriptFunction(script, functionName);
}

EventManager::EventBindGameState::EventBindGameState(GameState* state, std::string handlerName)
  : EventBind(state), m_State(state), m_HandlerName(std::move(handlerName))
{
}

void EventManager::EventBindGameState::Call(Event* event)
{
  GameState* state = m_State;
  const std::string handlerName = m_HandlerName;
  state->CallEventHandler(handlerName, event);
}

// ---- connecting -------------------------------------------------------------

EventManager::~EventManager() = default;

void EventManager::ConnectLuaObject(LuaScript* script, const std::string& eventName,
                                    const std::string& functionName)
{
  AddBind(eventName, std::make_unique<EventBindLuaObject>(script, functionName));
}

void EventManager::ConnectLuaObject(LuaScript* script, const std::string& eventName)
{
  ConnectLuaObject(script, eventName, eventName + "Event");
}

void EventManager::ConnectGameState(GameState* state, const std::string& eventName,
                                    const std::string& handlerName)
{
  AddBind(eventName, std::make_unique<EventBindGameState>(state, handlerName));
}

void EventManager::ConnectGameState(GameState* state, const std::string& eventName)
{
  ConnectGameState(state, eventName, eventName + "Event");
}

void EventManager::AddBind(const std::string& eventName, std::unique_ptr<EventBind> bind)
{
  if (!bind)
    return;
  const void* receiver = bind->GetReceiver();
  if (m_DispatchDepth != 0)
  {
    m_PendingAdditions.push_back(PendingAddition{eventName, receiver, std::move(bind)});
    return;
  }
  ApplyBind(eventName, receiver, std::move(bind));
}

void EventManager::ApplyBind(const std::string& name, const void* receiver,
                             std::unique_ptr<EventBind> bind)
{
  const EventIndex event = FindOrAddEvent(name);
  FindOrAddReceiver(receiver).push_back(event);
  // The list stays in the order of the receivers' addresses, a new bind
  // after those of its receiver and of lower addresses.  Put in its place
  // rather than the list sorted again: a space making many receivers (the
  // wall meshes of a large room) would otherwise sort its list once each.
  BindList& binds = m_Events[event].binds;
  const auto place = std::upper_bound(
    binds.begin(), binds.end(), Address(receiver),
    [](std::uintptr_t address, const BindPair& pair) { return address < Address(pair.first); });
  binds.emplace(place, receiver, std::move(bind));
}

std::vector<EventManager::EventIndex>& EventManager::FindOrAddReceiver(const void* receiver)
{
  for (ReceiverEntry& entry : m_Receivers)
    if (entry.receiver == receiver)
      return entry.events;
  m_Receivers.push_back(ReceiverEntry{receiver, {}});
  return m_Receivers.back().events;
}

EventManager::EventIndex EventManager::FindOrAddEvent(const std::string& name)
{
  const HashedName key(name);
  const EventIndex found = FindEvent(key);
  if (found != kNoEvent)
    return found;
  m_Events.push_back(EventEntry{key.hash, name, {}});
  return m_Events.size() - 1;
}

EventManager::EventIndex EventManager::FindEvent(const HashedName& name) const
{
  // The hash sorts out nearly every other name; the name itself tells
  // apart the rare names that share a hash.
  for (EventIndex index = 0; index < m_Events.size(); ++index)
    if (m_Events[index].hash == name.hash && m_Events[index].name == name.name)
      return index;
  return kNoEvent;
}

// ---- sending ----------------------------------------------------------------

void EventManager::SendEvent(const std::string& eventName, Event* event)
{
  BeginDispatch();
  const EventIndex index = FindEvent(HashedName(eventName));
  if (index != kNoEvent)
  {
    // No entry is added and no pair erased while the depth is above 0, so the
    // index walk stays valid; a removal only clears the pair's bind.
    for (std::size_t i = 0; i < m_Events[index].binds.size(); ++i)
    {
      if (EventBind* bind = m_Events[index].binds[i].second.get())
        bind->Call(event);
    }
  }
  EndDispatch();
}

void EventManager::SendEventToObject(const GameObject& object, const std::string& eventName,
                                     Event* event)
{
  SendEventToObject(object, HashedName(eventName), event);
}

void EventManager::SendEventToObject(const GameObject& object, const HashedName& eventName,
                                     Event* event)
{
  BeginDispatch();
  const EventIndex index = FindEvent(eventName);
  if (index != kNoEvent)
  {
    const Util::PointerView<Component> components = object.GetComponents();
    for (std::size_t c = 0; c < components.size(); ++c)
    {
      const void* key = ReceiverKey(components[c]);
      const BindList& binds = m_Events[index].binds;
      auto it = std::lower_bound(binds.begin(), binds.end(), key,
                                 [](const BindPair& pair, const void* receiver) {
                                   return Address(pair.first) < Address(receiver);
                                 });
      if (it != binds.end() && it->first == key && it->second)
        it->second->Call(event);
    }
  }
  EndDispatch();
}

void EventManager::EndDispatch()
{
  if (m_DispatchDepth == 0)
    return;
  if (--m_DispatchDepth != 0)
    return;

  // Handlers run by the additions' binds cannot run here, so the lists are
  // stable; move them out first all the same.
  std::vector<PendingAddition> additions = std::move(m_PendingAdditions);
  m_PendingAdditions.clear();
  for (PendingAddition& pending : additions)
    ApplyBind(pending.name, pending.receiver, std::move(pending.bind));

  std::vector<PendingRemoval> removals = std::move(m_PendingRemovals);
  m_PendingRemovals.clear();
  for (const PendingRemoval& pending : removals)
  {
    BindList& binds = m_Events[pending.event].binds;
    auto it = std::find_if(binds.begin(), binds.end(), [&](const BindPair& pair) {
      return pair.first == pending.receiver && !pair.second;
    });
    if (it != binds.end())
      binds.erase(it);
  }
}

// ---- removing ---------------------------------------------------------------

void EventManager::RemoveBind(EventIndex event, const void* receiver)
{
  BindList& binds = m_Events[event].binds;
  auto it = std::find_if(binds.begin(), binds.end(), [&](const BindPair& pair) {
    return pair.first == receiver && pair.second;
  });
  if (it == binds.end())
    return;
  if (m_DispatchDepth == 0)
  {
    binds.erase(it);
    return;
  }
  m_PendingRemovals.push_back(PendingRemoval{event, receiver});
  // Destroyed at once; the pair stays, cleared, until the outermost send ends.
  it->second.reset();
}

void EventManager::DisconnectReceiver(const void* receiver)
{
  auto entry = std::find_if(m_Receivers.begin(), m_Receivers.end(),
                            [&](const ReceiverEntry& r) { return r.receiver == receiver; });
  if (entry != m_Receivers.end())
  {
    const std::vector<EventIndex> events = std::move(entry->events);
    m_Receivers.erase(entry);
    for (const EventIndex event : events)
      RemoveBind(event, receiver);
  }
  if (m_DispatchDepth != 0)
  {
    // Destroying a pending bind cannot reach back into this manager, but take
    // them out of the list before they are destroyed all the same.
    std::vector<PendingAddition> dropped;
    auto keep = std::stable_partition(
      m_PendingAdditions.begin(), m_PendingAdditions.end(),
      [&](const PendingAddition& pending) { return pending.receiver != receiver; });
    std::move(keep, m_PendingAdditions.end(), std::back_inserter(dropped));
    m_PendingAdditions.erase(keep, m_PendingAdditions.end());
  }
}

// ---- inspection -------------------------------------------------------------

std::size_t EventManager::CountBinds(std::string_view eventName) const
{
  const EventIndex index = FindEvent(HashedName(eventName));
  if (index == kNoEvent)
    return 0;
  const BindList& binds = m_Events[index].binds;
  return static_cast<std::size_t>(std::count_if(
    binds.begin(), binds.end(), [](const BindPair& pair) { return pair.second != nullptr; }));
}

bool EventManager::HasReceiver(const void* receiver) const
{
  return std::any_of(m_Receivers.begin(), m_Receivers.end(),
                     [&](const ReceiverEntry& r) { return r.receiver == receiver; });
}
}
