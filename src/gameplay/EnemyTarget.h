#pragma once
#include "engine/Component.h"
#include "engine/Event.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <limits>
#include <vector>

class GameObject;
namespace GenericEvent
{
class LogicUpdate;
}

// "TargetFound": what an enemy's EnemyTarget found in this logic frame.  Each
// of the three slots holds the target's object id, the horizontal unit
// direction to it and its full squared distance; a slot left empty keeps id
// 0, a zero direction and the largest finite float.
class TargetEvent : public Event
{
public:
  const Meta::Data* GetType() const override;

  unsigned m_TargetId = 0;
  Math::Vector3D m_Direction{0.0f, 0.0f, 0.0f};
  float m_DistanceSq = std::numeric_limits<float>::max();
  unsigned m_TargetId2 = 0;
  Math::Vector3D m_Direction2{0.0f, 0.0f, 0.0f};
  float m_DistanceSq2 = std::numeric_limits<float>::max();
  unsigned m_TargetId3 = 0;
  Math::Vector3D m_Direction3{0.0f, 0.0f, 0.0f};
  float m_DistanceSq3 = std::numeric_limits<float>::max();
};

// Gives an enemy its target ("EnemyTargetClosestPlayer_"): on every logic
// update of its space it finds the nearest object of the Lua global table
// "PlayerList" closer than 1,000 units and sends its owner a "TargetFound"
// event, filling the slots whose flags are set.  The event is sent every
// update, also when no player is near.
class EnemyTarget : public Component
{
public:
  // Squared distance under which a player counts (1,000 units).
  static constexpr float kSearchDistanceSq = 1000000.0f;

  // Connects the search to the owner's space's "LogicUpdate".
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // The LogicUpdate handler: the search and the send.
  void FindClosestPlayer(Event* event);

  // The players of "PlayerList" in table order.  Entries that are no game
  // object, or whose object no longer lives in a space, are skipped; a
  // missing "PlayerList", one that is no table, or one whose read raises a
  // script error (reported) gives none.
  static std::vector<GameObject*> ReadPlayerList();
  // The players for the enemies of one logic tick: "PlayerList" is read once
  // per tick (the first enemy's search reads it, the others of that tick
  // reuse the read); a player destroyed since the read is left out.
  static std::vector<GameObject*> PlayersOfTick(const GenericEvent::LogicUpdate& tick);

  // The event the search sends for an enemy at `position` among `players`.
  TargetEvent MakeTargetEvent(const Math::Point3D& position,
                              const std::vector<GameObject*>& players) const;

  bool m_Target = true;
  bool m_Target2 = false;
  bool m_Target3 = false;
};
