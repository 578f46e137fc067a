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
  const Hash hash = HashName(eventName);
  const void* receiver = bind->GetReceiver();
  if (m_DispatchDepth != 0)
  {
    m_PendingAdditions.push_back(PendingBind{hash, receiver, std::move(bind)});
    return;
  }
  ApplyBind(hash, receiver, std::move(bind));
}

void EventManager::ApplyBind(Hash hash, const void* receiver, std::unique_ptr<EventBind> bind)
{
  FindOrAddReceiver(receiver).push_back(hash);
  // The list stays in the order of the receivers' addresses, a new bind
  // after those of its receiver and of lower addresses.  Put in its place
  // rather than the list sorted again: a space making many receivers (the
  // wall meshes of a large room) would otherwise sort its list once each.
  BindList& binds = FindOrAddEvent(hash);
  const auto place = std::upper_bound(
    binds.begin(), binds.end(), Address(receiver),
    [](std::uintptr_t address, const BindPair& pair) { return address < Address(pair.first); });
  binds.emplace(place, receiver, std::move(bind));
}

std::vector<EventManager::Hash>& EventManager::FindOrAddReceiver(const void* receiver)
{
  for (ReceiverEntry& entry : m_Receivers)
    if (entry.receiver == receiver)
      return entry.hashes;
  m_Receivers.push_back(ReceiverEntry{receiver, {}});
  return m_Receivers.back().hashes;
}

EventManager::BindList& EventManager::FindOrAddEvent(Hash hash)
{
  if (EventEntry* entry = FindEvent(hash))
    return entry->binds;
  m_Events.push_back(EventEntry{hash, {}});
  return m_Events.back().binds;
}

EventManager::EventEntry* EventManager::FindEvent(Hash hash)
{
  for (EventEntry& entry : m_Events)
    if (entry.hash == hash)
      return &entry;
  return nullptr;
}

const EventManager::EventEntry* EventManager::FindEvent(Hash hash) const
{
  for (const EventEntry& entry : m_Events)
    if (entry.hash == hash)
      return &entry;
  return nullptr;
}

// ---- sending ----------------------------------------------------------------

void EventManager::SendEvent(const std::string& eventName, Event* event)
{
  BeginDispatch();
  const Hash hash = HashName(eventName);
  for (std::size_t e = 0; e < m_Events.size(); ++e)
  {
    if (m_Events[e].hash != hash)
      continue;
    // No entry is added and no pair erased while the depth is above 0, so the
    // index walk stays valid; a removal only clears the pair's bind.
    for (std::size_t i = 0; i < m_Events[e].binds.size(); ++i)
    {
      if (EventBind* bind = m_Events[e].binds[i].second.get())
        bind->Call(event);
    }
    break;
  }
  EndDispatch();
}

void EventManager::SendEventToObject(const GameObject& object, const std::string& eventName,
                                     Event* event)
{
  SendEventToObject(object, HashName(eventName), event);
}

void EventManager::SendEventToObject(const GameObject& object, Hash hash, Event* event)
{
  BeginDispatch();
  for (std::size_t e = 0; e < m_Events.size(); ++e)
  {
    if (m_Events[e].hash != hash)
      continue;
    const Util::PointerView<Component> components = object.GetComponents();
    for (std::size_t c = 0; c < components.size(); ++c)
    {
      const void* key = ReceiverKey(components[c]);
      const BindList& binds = m_Events[e].binds;
      auto it = std::lower_bound(binds.begin(), binds.end(), key,
                                 [](const BindPair& pair, const void* receiver) {
                                   return Address(pair.first) < Address(receiver);
                                 });
      if (it != binds.end() && it->first == key && it->second)
        it->second->Call(event);
    }
    break;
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
  std::vector<PendingBind> additions = std::move(m_PendingAdditions);
  m_PendingAdditions.clear();
  for (PendingBind& pending : additions)
    ApplyBind(pending.hash, pending.receiver, std::move(pending.bind));

  std::vector<PendingBind> removals = std::move(m_PendingRemovals);
  m_PendingRemovals.clear();
  for (const PendingBind& pending : removals)
  {
    EventEntry* entry = FindEvent(pending.hash);
    if (!entry)
      continue;
    BindList& binds = entry->binds;
    auto it = std::find_if(binds.begin(), binds.end(), [&](const BindPair& pair) {
      return pair.first == pending.receiver && !pair.second;
    });
    if (it != binds.end())
      binds.erase(it);
  }
}

// ---- removing ---------------------------------------------------------------

void EventManager::RemoveBind(BindList& binds, const void* receiver, Hash hash)
{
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
  m_PendingRemovals.push_back(PendingBind{hash, receiver, nullptr});
  // Destroyed at once; the pair stays, cleared, until the outermost send ends.
  it->second.reset();
}

void EventManager::DisconnectReceiver(const void* receiver)
{
  auto entry = std::find_if(m_Receivers.begin(), m_Receivers.end(),
                            [&](const ReceiverEntry& r) { return r.receiver == receiver; });
  if (entry != m_Receivers.end())
  {
    const std::vector<Hash> hashes = std::move(entry->hashes);
    m_Receivers.erase(entry);
    for (const Hash hash : hashes)
      if (EventEntry* event = FindEvent(hash))
        RemoveBind(event->binds, receiver, hash);
  }
  if (m_DispatchDepth != 0)
  {
    // Destroying a pending bind cannot reach back into this manager, but take
    // them out of the list before they are destroyed all the same.
    std::vector<PendingBind> dropped;
    auto keep = std::stable_partition(
      m_PendingAdditions.begin(), m_PendingAdditions.end(),
      [&](const PendingBind& pending) { return pending.receiver != receiver; });
    std::move(keep, m_PendingAdditions.end(), std::back_inserter(dropped));
    m_PendingAdditions.erase(keep, m_PendingAdditions.end());
  }
}

// ---- inspection -------------------------------------------------------------

std::size_t EventManager::CountBinds(std::string_view eventName) const
{
  const EventEntry* entry = FindEvent(HashName(eventName));
  if (!entry)
    return 0;
  return static_cast<std::size_t>(
    std::count_if(entry->binds.begin(), entry->binds.end(),
                  [](const BindPair& pair) { return pair.second != nullptr; }));
}

bool EventManager::HasReceiver(const void* receiver) const
{
  return std::any_of(m_Receivers.begin(), m_Receivers.end(),
                     [&](const ReceiverEntry& r) { return r.receiver == receiver; });
}
}
