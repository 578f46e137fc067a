/*
 * Answers bounds, wireframe and support queries for a box that turns with its Transform.
 * RefreshBounds turns the corners once and keeps them with the rotation and corner generation they
 * belong to. SupportTowards searches those while both still match, and otherwise turns the corners
 * again during the search.
 */
#include "physics/ColliderCube.h"

#include "engine/Transform.h"
#include "physics/ColliderDebugDraw.h"
#include "physics/ColliderRegistration.h"
#include "physics/PhysicsMath.h"

#include <algorithm>
#include <cstring>

void ColliderCube::Initialize()
{
  Collider::Initialize();
  DrawDebug();
}

std::unique_ptr<Component> ColliderCube::Clone() const
{
  auto clone = std::make_unique<ColliderCube>(*this);
  clone->SetOwner(GetOwner());
  return clone;
}

const Meta::Data* ColliderCube::GetType() const
{
  return &Meta::TypeOf<ColliderCube>();
}

void ColliderCube::DrawDebug()
{
  RefreshBounds();
  if (!m_Transform)
    return;
  const Transform& t = *m_Transform;
  if (Physics::DebugDrawTarget* draw = Physics::GetDebugDrawTarget())
    draw->RenderWireframeCube(t.m_Position, Physics::Scale(m_Box.GetDimensions(), t.m_Scale),
                              Physics::kCollisionChannel, t.m_Rotation,
                              Math::Color(0.0f, 1.0f, 0.0f, 1.0f));
}

void ColliderCube::RefreshBounds()
{
  if (!m_Transform)
    return;
  const Transform& t = *m_Transform;
  // Comes before the corners and the generation are read, since it may rebuild the list and raise
  // the number.
  m_Box.UpdateScale(t.m_Scale);
  // The centre never widens the box, because the corners lie in opposite pairs around it.
  m_Min = m_Max = t.m_Position;
  const std::vector<Math::Vector3D>& corners = m_Box.GetCorners();
  // The rows hold exactly kCount corners; with another count the supports take the slower path.
  m_HasTurned = corners.size() == CornerRows::kCount;
  m_TurnedBy = t.m_Rotation;
  m_TurnedGeneration = m_Box.GetGeneration();
  for (std::size_t i = 0; i < corners.size(); ++i)
  {
    const Math::Vector3D turned = t.m_Rotation.RotateVector(corners[i]);
    if (m_HasTurned)
      m_Turned.Set(static_cast<unsigned>(i), turned);
    const Math::Point3D p = t.m_Position + turned;
    // A 2 by 2 by 2 box turned 45 degrees about y reaches about 1.414 along x and z but still 1
    // along y.
    m_Min = {std::min(m_Min.x, p.x), std::min(m_Min.y, p.y), std::min(m_Min.z, p.z)};
    m_Max = {std::max(m_Max.x, p.x), std::max(m_Max.y, p.y), std::max(m_Max.z, p.z)};
  }
}

Math::Point3D ColliderCube::Support(const Math::Vector3D& direction)
{
  return SupportTowards(Physics::Normalized(direction));
}

Math::Point3D ColliderCube::SupportTowards(const Math::Vector3D& unit)
{
  // The position is read afresh, and the turned corners are offsets from it, so moving the box
  // does not outdate them.
  const Math::Point3D p = GetPosition();
  const Math::Quaternion q = m_Transform ? m_Transform->m_Rotation : Math::Quaternion();
  // The same rotation, bit for bit, turns the same corners the same way.
  if (m_HasTurned && m_TurnedGeneration == m_Box.GetGeneration() &&
      std::memcmp(&q, &m_TurnedBy, sizeof q) == 0)
    return p + m_Box.SupportAmong(unit, m_Turned);
  // Reached when the box was turned or rebuilt after the last refresh. Equal rotations with
  // different bits also land here, which costs time but not correctness.
  const std::vector<Math::Vector3D>& corners = m_Box.GetCorners();
  return p + m_Box.SupportTowards(
               unit, [&q, &corners](unsigned i) { return q.RotateVector(corners[i]); });
}

template <>
void Meta::Register<ColliderCube>(Meta::Data& record)
{
  Meta::Registrar<ColliderCube> r(record, "ColliderCube");
  Physics::RegisterColliderShape(r, "ColliderCube");
  r.AddProperty(Meta::Property_class<ColliderCube, Math::Vector3D, const Math::Vector3D&>::Create(
                  "Dimensions", &ColliderCube::GetDimensions, &ColliderCube::SetDimensions))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
