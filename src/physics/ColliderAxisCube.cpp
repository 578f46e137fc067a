/*
 * Answers bounds, wireframe and support queries for a box that ignores rotation. RefreshBounds
 * hands the Transform's scale to the corner list and the supports read that list, so a new scale
 * reaches them only after a refresh. Each support also moves the start of the next corner search.
 */
#include "physics/ColliderAxisCube.h"

#include "engine/Transform.h"
#include "physics/ColliderDebugDraw.h"
#include "physics/ColliderRegistration.h"
#include "physics/PhysicsMath.h"

#include <cstdlib>

namespace
{
// One channel of the debug colour: the C generator's next value in 0..1
// (its low 15 bits, as its range may be wider on this platform).
float NextChannel()
{
  // Dividing by the greatest remainder lets both ends occur: 0 gives 0.0 and 32767 gives 1.0.
  return static_cast<float>(std::rand() % 32768) / 32767.0f;
}
}

void ColliderAxisCube::Initialize()
{
  Collider::Initialize();
  // Separate statements fix the order of the three draws; as constructor arguments their order
  // would be unspecified.
  const float r = NextChannel();
  const float g = NextChannel();
  const float b = NextChannel();
  m_DebugColor = Math::Color(r, g, b, 1.0f);
  DrawDebug();
}

std::unique_ptr<Component> ColliderAxisCube::Clone() const
{
  auto clone = std::make_unique<ColliderAxisCube>(*this);
  clone->SetOwner(GetOwner());
  return clone;
}

const Meta::Data* ColliderAxisCube::GetType() const
{
  return &Meta::TypeOf<ColliderAxisCube>();
}

void ColliderAxisCube::RefreshBounds()
{
  if (!m_Transform)
    return;
  const Transform& t = *m_Transform;
  m_Box.UpdateScale(t.m_Scale);
  // Half the scaled edges: dimensions (2, 4, 6) with scale (1, 2, 1) give (1, 4, 3). The
  // Transform's own scale is used, so the bounds follow even changes too small to rebuild the
  // corners.
  const Math::Vector3D e = Physics::Scale(m_Box.GetDimensions(), t.m_Scale) * 0.5f;
  m_Min = t.m_Position - e;
  m_Max = t.m_Position + e;
}

void ColliderAxisCube::DrawDebug()
{
  RefreshBounds();
  if (!m_Transform)
    return;
  if (Physics::DebugDrawTarget* draw = Physics::GetDebugDrawTarget())
    draw->RenderWireframeCube(
      m_Transform->m_Position, Physics::Scale(m_Box.GetDimensions(), m_Transform->m_Scale),
      Physics::kCollisionChannel, Math::Quaternion(0.0f, 0.0f, 0.0f, 1.0f), m_DebugColor);
}

Math::Point3D ColliderAxisCube::Support(const Math::Vector3D& direction)
{
  return SupportTowards(Physics::Normalized(direction));
}

Math::Point3D ColliderAxisCube::SupportTowards(const Math::Vector3D& unit)
{
  return GetPosition() + SupportOffsetTowards(unit);
}

template <>
void Meta::Register<ColliderAxisCube>(Meta::Data& record)
{
  Meta::Registrar<ColliderAxisCube> r(record, "ColliderAxisCube");
  Physics::RegisterColliderShape(r, "ColliderAxisCube");
  r.AddProperty(
     Meta::Property_class<ColliderAxisCube, Math::Vector3D, const Math::Vector3D&>::Create(
       "Dimensions", &ColliderAxisCube::GetDimensions, &ColliderAxisCube::SetDimensions))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
