/*
 * Gathers points from the registered camera targets and reduces them to one sphere, given by their
 * mean and the farthest distance from it. Nothing is cached: each call of GetFocusSphere reads the
 * targets as they are at that moment, and also draws the points and the sphere on the debug
 * channel.
 */
#include "components/CameraInformation.h"

#include "components/CameraFocus.h"
#include "core/Immortal.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/DebugDraw.h"
#include "math/Color.h"
#include "reflection/Registrar.h"

#include <algorithm>

namespace
{
const char* const kChannel = "Camera";
const Math::Color kTargetColour(1.0f, 1.0f, 1.0f, 1.0f);
const Math::Color kSphereColour(1.0f, 0.0f, 0.0f, 1.0f);
const Math::Color kViewColour(0.7f, 0.0f, 1.0f, 1.0f);
constexpr float kMarkSize = 0.5f;

void Mark(const Math::Point3D& point, const Math::Color& colour)
{
  Graphics::DebugDraw::RenderWireframeSphere(point, kMarkSize, kChannel, colour);
}
}

CameraInformation& CameraInformation::Get()
{
  static Meta::Immortal<CameraInformation> instance;
  return instance.Get();
}

const Meta::Data* CameraInformation::GetType() const
{
  return &Meta::TypeOf<CameraInformation>();
}

void CameraInformation::Add(CameraFocus* focus)
{
  if (focus)
    m_Targets.insert(focus);
}

void CameraInformation::Remove(CameraFocus* focus)
{
  // Erasing a pointer that is not in the set does nothing, so a target that never joined may be
  // removed too.
  m_Targets.erase(focus);
}

std::vector<Math::Point3D> CameraInformation::CollectFocusPoints() const
{
  std::vector<Math::Point3D> points;
  for (const CameraFocus* focus : m_Targets)
  {
    if (!focus->m_Active)
      continue;
    // A target without a Transform (reported when it started) has no place
    // to contribute.
    const GameObject* owner = focus->GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    if (!transform)
      continue;
    const Math::Point3D p = transform->m_Position;
    Mark(p, kTargetColour);
    points.push_back(p);

    const float r = focus->m_BoundingSphere;
    if (r > 0.0f)
    {
      // The six offsets cancel out in the mean, but they give the target the weight of seven
      // points instead of one.
      const Math::Vector3D offsets[] = {{0.0f, 0.0f, r},  {0.0f, 0.0f, -r}, {0.0f, r, 0.0f},
                                        {0.0f, -r, 0.0f}, {r, 0.0f, 0.0f},  {-r, 0.0f, 0.0f}};
      for (const Math::Vector3D& offset : offsets)
      {
        points.push_back(p + offset);
        Mark(points.back(), kSphereColour);
      }
    }

    const float d = focus->m_ViewDistance;
    if (d > 0.0f)
    {
      // Ahead means the object's local x axis, turned by its rotation.
      const Math::Vector3D facing = transform->m_Rotation.RotateVector({1.0f, 0.0f, 0.0f});
      points.push_back(p + facing * d);
      Mark(points.back(), kViewColour);
    }
  }
  return points;
}

Math::Vector4D CameraInformation::GetFocusSphere() const
{
  const std::vector<Math::Point3D> points = CollectFocusPoints();
  // Without this return the mean would divide by a count of 0.
  if (points.empty())
    return Math::Vector4D(0.0f, 0.0f, 0.0f, 0.0f);

  float sumX = 0.0f;
  float sumY = 0.0f;
  float sumZ = 0.0f;
  for (const Math::Point3D& point : points)
  {
    sumX += point.x;
    sumY += point.y;
    sumZ += point.z;
  }
  const float count = static_cast<float>(points.size());
  // The mean leans towards targets that contribute more points. A target at x = 0 with a bounding
  // radius of 1 gives seven points and one at x = 8 without extras gives one, so the centre lies
  // at x = 1 and the radius is 7.
  const Math::Point3D centre(sumX / count, sumY / count, sumZ / count);
  float radius = 0.0f;
  for (const Math::Point3D& point : points)
    radius = std::max(radius, centre.Distance(point));

  Graphics::DebugDraw::RenderWireframeSphere(centre, 2.0f * radius, kChannel, kSphereColour);
  return Math::Vector4D(centre.x, centre.y, centre.z, radius);
}

template <>
void Meta::Register<CameraInformation>(Meta::Data& record)
{
  Meta::Registrar<CameraInformation> r(record, "CameraInformation",
                                       Meta::NoConstructors<CameraInformation>());
  r.ValueHandler();
  r.HandOver(Meta::OrderKey::Default);
}
