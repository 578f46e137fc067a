/*
 * Registers a plane with the physics system and answers every support query with one point,
 * whatever the direction. The normal is normalised as it is set.
 */
#include "physics/ColliderPlane.h"

#include "core/GameLog.h"

#include "physics/ColliderRegistration.h"
#include "physics/PhysicsMath.h"

void ColliderPlane::Initialize()
{
  // The base's steps without its refresh of the bounds.
  m_Transform = FindTransform();
  if (!m_Transform)
    EH_ERROR("PhysicsBody needs transform component");
  // Leaves any system joined before, so a second Initialize does not add the plane twice.
  JoinSystem();
}

std::unique_ptr<Component> ColliderPlane::Clone() const
{
  auto clone = std::make_unique<ColliderPlane>(*this);
  clone->SetOwner(GetOwner());
  return clone;
}

const Meta::Data* ColliderPlane::GetType() const
{
  return &Meta::TypeOf<ColliderPlane>();
}

Math::Point3D ColliderPlane::Support(const Math::Vector3D&)
{
  return GetPoint();
}

void ColliderPlane::SetNormal(const Math::Vector3D& normal)
{
  // Only the direction survives: (0, 2, 0) is kept as (0, 1, 0).
  m_Normal = Physics::Normalized(normal);
}

template <>
void Meta::Register<ColliderPlane>(Meta::Data& record)
{
  Meta::Registrar<ColliderPlane> r(record, "ColliderPlane");
  Physics::RegisterColliderShape(r, "ColliderPlane");
  // Values set through the property pass SetNormal, so they need not be unit length.
  r.AddProperty(Meta::Property_class<ColliderPlane, Math::Vector3D, const Math::Vector3D&>::Create(
                  "Normal", &ColliderPlane::GetNormal, &ColliderPlane::SetNormal))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<ColliderPlane, Math::Vector3D, const Math::Vector3D&>::Create(
                  "Offset", &ColliderPlane::GetOffset, &ColliderPlane::SetOffset))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
