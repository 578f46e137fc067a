/*
 * Builds the hull points of a circular-sector slab and answers bounds, wireframe and support
 * queries from them. BuildArc stores the points in local space; the other methods turn each one by
 * the Transform's rotation and add the position on every call, keeping no turned copy. The line
 * tables index the points in the order BuildArc writes them, so the two must change together.
 */
#include "physics/ColliderArc.h"

#include "engine/Transform.h"
#include "physics/ColliderDebugDraw.h"
#include "physics/ColliderRegistration.h"
#include "physics/PhysicsMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The outer wall: five vertical edges, the top and the bottom outer rim.
constexpr std::pair<int, int> kOuterLines[] = {
  {1, 0}, {3, 2}, {5, 4}, {7, 6}, {9, 8}, {6, 2}, {0, 6},
  {8, 0}, {4, 8}, {7, 3}, {1, 7}, {9, 1}, {5, 9},
};
// With no inner radius: the centre axis and the radial edges to it.
constexpr std::pair<int, int> kCentreLines[] = {
  {11, 10}, {2, 10}, {4, 10}, {3, 11}, {5, 11},
};
// With an inner radius: the inner edges, the inner chords and the radial edges.
constexpr std::pair<int, int> kInnerLines[] = {
  {11, 10}, {13, 12}, {12, 10}, {13, 11}, {2, 10}, {3, 11}, {4, 12}, {5, 13},
};
}

void ColliderArc::Initialize()
{
  // The base comes first because it sets m_Transform, without which DrawDebug returns early.
  Collider::Initialize();
  DrawDebug();
}

std::unique_ptr<Component> ColliderArc::Clone() const
{
  // The copy takes the points along, so a clone of a built arc needs no BuildArc of its own.
  auto clone = std::make_unique<ColliderArc>(*this);
  clone->SetOwner(GetOwner());
  return clone;
}

const Meta::Data* ColliderArc::GetType() const
{
  return &Meta::TypeOf<ColliderArc>();
}

void ColliderArc::BuildArc(float angle, float radiusA, float radiusB, float height)
{
  m_Points.clear();
  if (angle > 180.0f)
  {
    angle = 180.0f;
    radiusB = 0.0f;
  }
  else if (angle < 0.0f)
    angle = 0.0f;
  // The order of the radii does not matter: 1 and 3 give R = 3 and r = 1 either way round.
  const float R = std::max(radiusA, radiusB);
  const float r = std::min(radiusA, radiusB);
  // Half the angle, as the arc opens equally to both sides of +x: 90 degrees gives a = 45 and b =
  // 22.5 degrees, in radians.
  const float a = angle * 3.1415927f / 180.0f / 2.0f;
  const float b = a / 2.0f;
  const float h = height / 2.0f;
  const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  // Even indices are top points and odd ones the bottom points below them: 0 and 1 lie on +x, 2 to
  // 5 at the two ends, 6 to 9 halfway to the ends.
  m_Points = {
    {R, h, 0.0f},         {R, -h, 0.0f},         {R * ca, h, R * sa}, {R * ca, -h, R * sa},
    {R * ca, h, -R * sa}, {R * ca, -h, -R * sa}, {R * cb, h, R * sb}, {R * cb, -h, R * sb},
    {R * cb, h, -R * sb}, {R * cb, -h, -R * sb},
  };
  if (r <= 0.0f)
  {
    m_Points.push_back({0.0f, h, 0.0f});
    m_Points.push_back({0.0f, -h, 0.0f});
  }
  else
  {
    m_Points.push_back({r * ca, h, r * sa});
    m_Points.push_back({r * ca, -h, r * sa});
    m_Points.push_back({r * ca, h, -r * sa});
    m_Points.push_back({r * ca, -h, -r * sa});
  }
}

void ColliderArc::RefreshBounds()
{
  if (!m_Transform)
    return;
  const Transform& t = *m_Transform;
  // Starting from the position keeps it inside the bounds, and an arc without points gets a box of
  // no size there.
  m_Min = m_Max = t.m_Position;
  for (const Math::Vector3D& point : m_Points)
  {
    const Math::Point3D p = t.m_Position + t.m_Rotation.RotateVector(point);
    m_Min = {std::min(m_Min.x, p.x), std::min(m_Min.y, p.y), std::min(m_Min.z, p.z)};
    m_Max = {std::max(m_Max.x, p.x), std::max(m_Max.y, p.y), std::max(m_Max.z, p.z)};
  }
}

void ColliderArc::DrawDebug()
{
  RefreshBounds();
  if (!m_Transform)
    return;
  Physics::DebugDrawTarget* draw = Physics::GetDebugDrawTarget();
  // The line tables reach index 11, or 13 with an inner radius, so an arc that is not built must
  // stop here.
  if (!draw || m_Points.size() < 12)
    return;
  const Transform& t = *m_Transform;
  std::vector<Math::Point3D> placed;
  placed.reserve(m_Points.size());
  for (const Math::Vector3D& point : m_Points)
    placed.push_back(t.m_Position + t.m_Rotation.RotateVector(point));
  const Math::Color green(0.0f, 1.0f, 0.0f, 1.0f);
  auto line = [&](const std::pair<int, int>& l) {
    draw->AddLine(placed[l.first], placed[l.second], Physics::kCollisionChannel, green, green);
  };
  for (const auto& l : kOuterLines)
    line(l);
  // Twelve points mean BuildArc found no inner radius; the count is the only record of that.
  if (placed.size() == 12)
    for (const auto& l : kCentreLines)
      line(l);
  else
    for (const auto& l : kInnerLines)
      line(l);
}

Math::Point3D ColliderArc::Support(const Math::Vector3D& direction)
{
  return SupportTowards(Physics::Normalized(direction));
}

Math::Point3D ColliderArc::SupportTowards(const Math::Vector3D& d) const
{
  if (m_Points.empty())
    return Math::Point3D(0.0f, 0.0f, 0.0f);
  const Math::Point3D p = GetPosition();
  const Math::Quaternion q = m_Transform ? m_Transform->m_Rotation : Math::Quaternion();
  float best = -3.4028235e38f;
  Math::Vector3D bestPoint;
  for (const Math::Vector3D& point : m_Points)
  {
    const Math::Vector3D turned = q.RotateVector(point);
    const float dot = turned.DotProduct(d);
    // Strictly greater, so the earliest point wins a tie. The position is left out of the
    // comparison, as it would shift every dot product by the same amount.
    if (dot > best)
    {
      best = dot;
      bestPoint = turned;
    }
  }
  return p + bestPoint;
}

template <>
void Meta::Register<ColliderArc>(Meta::Data& record)
{
  Meta::Registrar<ColliderArc> r(record, "ColliderArc");
  Physics::RegisterColliderShape(r, "ColliderArc");
  // The four arguments are not stored, only the points made from them.
  r.AddMethod("BuildArc", &ColliderArc::BuildArc).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
