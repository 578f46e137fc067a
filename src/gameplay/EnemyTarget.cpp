#include "gameplay/EnemyTarget.h"

#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "luabridge/Keys.h"
#include "luabridge/Userdata.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"
#include "script/LuaSystem.h"

#include <lua.hpp>

#include <cstdint>

namespace
{
// True when the object is one of its space's objects.  A game object read
// from a script is alive: the script binding empties every reference to an
// object when the object ends, so a stale entry of "PlayerList" reads as no
// object at all.
bool IsPlacedObject(const GameObject& object)
{
  const Engine::Space* space = object.GetSpace();
  return space && space->GetGameObject(object.GetId()) == &object;
}

// The game object of a bound object at the index, or null for any other
// value.
GameObject* ToGameObject(lua_State* L, int index)
{
  const void* key = luabridge::ClassKey<GameObject>::classKey();
  if (!luabridge::Userdata::isInstance(L, index, key))
    return nullptr;
  luabridge::Userdata* ud = luabridge::Userdata::getUserdata(L, index);
  return ud ? static_cast<GameObject*>(ud->getPointer()) : nullptr;
}

// Reads "PlayerList" into the vector of players (a light userdata at 1).
// Reading the global runs the "__index" of the globals table when it is
// unset, a script's function that may raise: this runs under a protected
// call.
int ReadPlayers(lua_State* L)
{
  auto* players = static_cast<std::vector<GameObject*>*>(lua_touserdata(L, 1));
  lua_getglobal(L, "PlayerList");
  if (!lua_istable(L, -1))
    return 0;
  const int table = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, table) != 0)
  {
    GameObject* player = ToGameObject(L, -1);
    if (player && IsPlacedObject(*player))
      players->push_back(player);
    lua_pop(L, 1);
  }
  return 0;
}

// The read of "PlayerList" made for one logic tick, shared by the enemies
// that tick reaches.
struct TickPlayers
{
  std::uint64_t tick = 0;
  // The players of the last tick's read, by their handles.
  std::vector<GameObjectHandle> players;
};

TickPlayers& LastTickPlayers()
{
  static TickPlayers last;
  return last;
}

void FillSlot(unsigned& id, Math::Vector3D& direction, float& distanceSq, unsigned bestId,
              const Math::Vector3D& bestDirection, float bestDistanceSq)
{
  id = bestId;
  direction = bestDirection;
  distanceSq = bestDistanceSq;
}
}

const Meta::Data* TargetEvent::GetType() const
{
  return &Meta::TypeOf<TargetEvent>();
}

void EnemyTarget::Initialize()
{
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  if (space)
    space->GetEventManager().Connect(this, &EnemyTarget::FindClosestPlayer, "LogicUpdate");
}

std::unique_ptr<Component> EnemyTarget::Clone() const
{
  auto clone = std::make_unique<EnemyTarget>();
  clone->SetOwner(GetOwner());
  clone->m_Target = m_Target;
  clone->m_Target2 = m_Target2;
  clone->m_Target3 = m_Target3;
  return clone;
}

const Meta::Data* EnemyTarget::GetType() const
{
  return &Meta::TypeOf<EnemyTarget>();
}

std::vector<GameObject*> EnemyTarget::ReadPlayerList()
{
  std::vector<GameObject*> players;
  if (!LuaSystem::Exists() || LuaSystem::Get().IsClosed())
    return players;
  // A failed read (reported once, then counted) finds nobody this tick.
  if (!LuaSystem::RunProtected(LuaSystem::Get().GetState(),
                               "EnemyTargetClosestPlayer_ reading the global \"PlayerList\"",
                               &ReadPlayers, &players))
    players.clear();
  return players;
}

std::vector<GameObject*> EnemyTarget::PlayersOfTick(const GenericEvent::LogicUpdate& tick)
{
  TickPlayers& last = LastTickPlayers();
  if (last.tick != tick.GetSerial())
  {
    last.tick = tick.GetSerial();
    last.players.clear();
    for (GameObject* player : ReadPlayerList())
      last.players.push_back(player->GetHandle());
  }
  // A handler of this tick may have destroyed a player since the read.
  std::vector<GameObject*> players;
  players.reserve(last.players.size());
  for (const GameObjectHandle& listed : last.players)
    if (GameObject* player = listed.Get())
      players.push_back(player);
  return players;
}

TargetEvent EnemyTarget::MakeTargetEvent(const Math::Point3D& position,
                                         const std::vector<GameObject*>& players) const
{
  const GameObject* best = nullptr;
  Math::Vector3D bestDirection(0.0f, 0.0f, 0.0f);
  float bestDistanceSq = kSearchDistanceSq;
  for (const GameObject* player : players)
  {
    const auto* transform = player ? player->GetComponent<Transform>() : nullptr;
    if (!transform)
      continue;
    const Math::Vector3D d = transform->m_Position - position;
    const float s = d.x * d.x + d.y * d.y + d.z * d.z;
    if (s < bestDistanceSq)
    {
      best = player;
      bestDirection = d;
      bestDistanceSq = s;
    }
  }

  TargetEvent event;
  if (!best)
    return event;
  bestDirection.y = 0.0f;
  bestDirection.Normalize();
  const unsigned id = best->GetId();
  if (m_Target)
    FillSlot(event.m_TargetId, event.m_Direction, event.m_DistanceSq, id, bestDirection,
             bestDistanceSq);
  if (m_Target2)
    FillSlot(event.m_TargetId2, event.m_Direction2, event.m_DistanceSq2, id, bestDirection,
             bestDistanceSq);
  if (m_Target3)
    FillSlot(event.m_TargetId3, event.m_Direction3, event.m_DistanceSq3, id, bestDirection,
             bestDistanceSq);
  return event;
}

void EnemyTarget::FindClosestPlayer(Event* event)
{
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  const auto* transform = owner ? owner->GetComponent<Transform>() : nullptr;
  if (!space || !transform)
    return;
  // Sent as anything but a logic tick, the search reads the list for itself.
  const auto* tick = dynamic_cast<const GenericEvent::LogicUpdate*>(event);
  TargetEvent found =
    MakeTargetEvent(transform->m_Position, tick ? PlayersOfTick(*tick) : ReadPlayerList());
  space->GetEventManager().SendEventToObject(*owner, "TargetFound", &found);
}

template <>
void Meta::Register<TargetEvent>(Meta::Data& record)
{
  Meta::Registrar<TargetEvent> r(record, "TargetFound",
                                 Meta::DerivedClassInfoNoConstructors<TargetEvent>::Instance());
  r.ValueHandler();
  r.Category("Rooms");
  r.Description("What an enemy's EnemyTargetClosestPlayer_ found in this logic frame.");
  r.Parent<Event>();
  r.AddMember("m_TargetId", &TargetEvent::m_TargetId).SetExpose();
  r.AddMember("m_Direction", &TargetEvent::m_Direction).SetExpose();
  r.AddMember("m_DistanceSq", &TargetEvent::m_DistanceSq).SetExpose();
  r.AddMember("m_TargetId2", &TargetEvent::m_TargetId2).SetExpose();
  r.AddMember("m_Direction2", &TargetEvent::m_Direction2).SetExpose();
  r.AddMember("m_DistanceSq2", &TargetEvent::m_DistanceSq2).SetExpose();
  r.AddMember("m_TargetId3", &TargetEvent::m_TargetId3).SetExpose();
  r.AddMember("m_Direction3", &TargetEvent::m_Direction3).SetExpose();
  r.AddMember("m_DistanceSq3", &TargetEvent::m_DistanceSq3).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<EnemyTarget>(Meta::Data& record)
{
  Meta::Registrar<EnemyTarget> r(record, "EnemyTargetClosestPlayer_");
  r.ValueHandler();
  r.Category("Rooms");
  r.Description("Sends its object \"TargetFound\" with the nearest player of PlayerList each "
                "logic update.");
  r.Parent<Component>();
  r.Comment("Fill the first slot of the event.");
  r.AddMember("m_Target", &EnemyTarget::m_Target).SetExpose().SetSerialize();
  r.Comment("Fill the second slot of the event.");
  r.AddMember("m_Target2", &EnemyTarget::m_Target2).SetExpose().SetSerialize();
  r.Comment("Fill the third slot of the event.");
  r.AddMember("m_Target3", &EnemyTarget::m_Target3).SetExpose().SetSerialize();
  Component::AddDependency("EnemyTargetClosestPlayer_", "Transform");
  Component::RegisterComponentType<EnemyTarget>("EnemyTargetClosestPlayer_", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, EnemyTarget*>::Create(
      "EnemyTargetClosestPlayer_", &GameObject::GetComponent<EnemyTarget>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
