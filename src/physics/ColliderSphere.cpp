/*
 * Keeps a sphere's collision shape in step with its Transform. The working radius is the stored
 * radius times a scale that RefreshBounds caches, so a change of the Transform's scale has no
 * effect on it before the next refresh. The box in m_Min and m_Max is stored by the same refresh,
 * while support points are worked out on demand.
 */
#include "physics/ColliderSphere.h"

#include "engine/Transform.h"
#include "physics/ColliderDebugDraw.h"
#include "physics/ColliderRegistration.h"
#include "physics/PhysicsMath.h"

#include <algorithm>

void ColliderSphere::Initialize()
{
  Collider::Initialize();
  DrawDebug();
}

std::unique_ptr<Component> ColliderSphere::Clone() const
{
  auto clone = std::make_unique<ColliderSphere>(*this);
  clone->SetOwner(GetOwner());
  return clone;
}

const Meta::Data* ColliderSphere::GetType() const
{
  return &Meta::TypeOf<ColliderSphere>();
}

void ColliderSphere::RefreshBounds()
{
  if (!m_Transform)
    return;
  const Transform& t = *m_Transform;
  // Cached before GetScaledRadius reads it. A scale of (1, 3, 2) with radius 0.5 gives r = 1.5 on
  // every axis.
  m_CachedScale = std::max({t.m_Scale.x, t.m_Scale.y, t.m_Scale.z});
  const float r = GetScaledRadius();
  m_Min = t.m_Position - Math::Vector3D(r, r, r);
  m_Max = t.m_Position + Math::Vector3D(r, r, r);
}

void ColliderSphere::DrawDebug()
{
  RefreshBounds();
  if (!m_Transform)
    return;
  if (Physics::DebugDrawTarget* draw = Physics::GetDebugDrawTarget())
    draw->RenderWireframeSphere(m_Transform->m_Position, 2.0f * GetScaledRadius(),
                                Physics::kCollisionChannel, Math::Color(0.0f, 1.0f, 0.0f, 1.0f));
}

Math::Point3D ColliderSphere::Support(const Math::Vector3D& direction)
{
  return SupportTowards(Physics::Normalized(direction));
}

template <>
void Meta::Register<ColliderSphere>(Meta::Data& record)
{
  Meta::Registrar<ColliderSphere> r(record, "ColliderSphere");
  Physics::RegisterColliderShape(r, "ColliderSphere");
  r.AddProperty(Meta::Property_class<ColliderSphere, float, float>::Create(
                  "Radius", &ColliderSphere::GetRadius, &ColliderSphere::SetRadius))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
