#include "physics/Collider.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "physics/PhysicsSystem.h"

Collider::Collider(const Collider& other)
  : Component(other), m_Transform(other.m_Transform), m_Min(other.m_Min), m_Max(other.m_Max),
    m_Kind(other.m_Kind), m_System(nullptr), m_StepBody(nullptr)
{
}

Collider::~Collider()
{
  LeaveSystem();
}

Transform* Collider::FindTransform() const
{
  GameObject* owner = GetOwner();
  return owner ? owner->GetComponent<Transform>() : nullptr;
}

PhysicsSystem* Collider::FindSystem() const
{
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  return space ? space->GetSystem<PhysicsSystem>() : nullptr;
}

void Collider::Initialize()
{
  m_Transform = FindTransform();
  if (!m_Transform)
    EH_ERROR("PhysicsBody needs transform component");
  // The tree makes the collider's leaf box from its bounds as they are now:
  // refreshed first, rather than those the collider was copied with.  All
  // the clones of an archetype would otherwise enter with one box, and a
  // level building many at once (a large room's boxes) would make the tree,
  // which is never rebalanced and sends a tie to the second child, a chain
  // as deep as their number, and the first step move every one of them.
  RefreshBounds();
  JoinSystem();
}

void Collider::JoinSystem()
{
  LeaveSystem();
  m_System = FindSystem();
  if (m_System)
    m_System->AddCollider(this);
}

void Collider::Uninitialize()
{
  LeaveSystem();
}

void Collider::LeaveSystem()
{
  if (m_System)
    m_System->RemoveCollider(this);
  m_System = nullptr;
}

Math::Point3D Collider::Support(const Math::Vector3D&)
{
  return Math::Point3D(0.0f, 0.0f, 0.0f);
}

Math::Point3D Collider::GetPosition() const
{
  return m_Transform ? m_Transform->m_Position : Math::Point3D();
}

Math::Point3D Collider::ToLocal(const Math::Point3D& point) const
{
  const Math::Point3D p = GetPosition();
  return {point.x - p.x, point.y - p.y, point.z - p.z};
}

Math::Point3D Collider::ToWorld(const Math::Point3D& point) const
{
  const Math::Point3D p = GetPosition();
  return {point.x + p.x, point.y + p.y, point.z + p.z};
}
