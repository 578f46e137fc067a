/*
 * Turns a fault found on a collider into one log line naming the owning object, and remembers it
 * so that a fault met again at every step does not fill the log.
 */
#include "physics/PairFaults.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "physics/Collider.h"

void PairFaults::Report(const Collider& collider, Fault fault)
{
  const GameObject* owner = collider.GetOwner();
  // The insertion both tests and records the pair. Colliders without an owner share id 0, so each
  // fault is logged once for all of them.
  if (!m_Reported.insert({owner ? owner->GetId() : 0u, fault}).second)
    return;
  if (fault == kNoBody)
    EH_ERROR("A collider's object has no PhysicsBody; its contacts are skipped (" +
             Describe(collider) + ")");
  else if (fault == kNoTransform)
    EH_ERROR("A PhysicsBody's object has no Transform; its contacts are skipped (" +
             Describe(collider) + ")");
  else
    EH_WARNING("A ColliderPlane has no Normal (0, 0, 0); it touches nothing until one is set (" +
               Describe(collider) + ")");
}

std::string PairFaults::Describe(const Collider& collider)
{
  const GameObject* owner = collider.GetOwner();
  if (!owner)
    return "no object";
  return "object \"" + owner->GetName() + "\" (id " + std::to_string(owner->GetId()) + ")";
}
