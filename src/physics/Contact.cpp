/*
 * Decides whether two colliders touch and, if so, how deep and along which direction. Collide
 * reads the two shape kinds and hands the pair to a closed-form test, or to GJK when none fits.
 * Tests that take two different shapes expect them in a fixed order, so Collide sets swapped
 * before it passes a reversed pair, and the test then flips its normal to keep it pointing from A
 * to B.
 */
#include "physics/Contact.h"

#include "engine/Transform.h"
#include "math/Matrix4x4.h"
#include "physics/ColliderAxisCube.h"
#include "physics/ColliderCube.h"
#include "physics/ColliderPlane.h"
#include "physics/ColliderSphere.h"
#include "physics/PhysicsMath.h"

#include <algorithm>
#include <cmath>

namespace
{
float& Axis(Math::Vector3D& v, int axis)
{
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float Axis(const Math::Vector3D& v, int axis)
{
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

bool ExactlyZero(const Math::Vector3D& v)
{
  return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A box of half extents e centred at the origin against a sphere of radius r
// centred at s.  On contact gives the (unnormalised) normal from the box
// towards the sphere and the penetration.
bool BoxSphere(const Math::Vector3D& e, const Math::Vector3D& s, float r, Math::Vector3D& normal,
               float& penetration)
{
  Math::Vector3D c(std::clamp(s.x, -e.x, e.x), std::clamp(s.y, -e.y, e.y),
                   std::clamp(s.z, -e.z, e.z));
  // Clamping leaves a centre within the box where it is, so s - c would then give no direction and
  // the way out is chosen by axis instead.
  const bool inside = Physics::NearlyEqual(c, s);
  Math::Vector3D n;
  if (inside)
  {
    // Distance from the centre to the nearer face on each axis; the smallest is the shortest way
    // out. With e = (1, 1, 1), s = (0.8, 0, 0) and r = 0.5, ox is 0.2, c.x becomes 1 and the
    // penetration is 0.2 + 0.5 = 0.7.
    const float ox = e.x - std::fabs(s.x);
    const float oy = e.y - std::fabs(s.y);
    const float oz = e.z - std::fabs(s.z);
    int axis = 1;
    if (ox <= oy && ox <= oz)
      axis = 0;
    else if (oz <= ox && oz <= oy)
      axis = 2;
    Axis(c, axis) = Axis(s, axis) > 0.0f ? Axis(e, axis) : -Axis(e, axis);
    Axis(n, axis) = Axis(s, axis);
  }
  const Math::Vector3D v = s - c;
  const float dist = v.Length();
  if (inside)
    penetration = dist + r;
  else
  {
    if (dist > r)
      return false;
    n = v;
    penetration = r - dist;
  }
  normal = n;
  return true;
}
}

bool Contact::Collide()
{
  Collider* a = colliderA;
  Collider* b = colliderB;
  if (!a || !b || !a->HasShape() || !b->HasShape())
    return false;
  const int ka = a->GetKind();
  const int kb = b->GetKind();
  if (kb == Collider::kPlane)
  {
    if (ka == Collider::kPlane)
      return false;
    swapped = true;
    return PlaneVsCollider(static_cast<ColliderPlane&>(*b), *a);
  }
  if (ka == Collider::kPlane)
    return PlaneVsCollider(static_cast<ColliderPlane&>(*a), *b);
  if (ka == Collider::kNone || kb == Collider::kNone)
    return false;
  if (ka == Collider::kAxisCube && kb == Collider::kAxisCube)
    return AxisCubeVsAxisCube(static_cast<ColliderAxisCube&>(*a),
                              static_cast<ColliderAxisCube&>(*b));
  if (ka == Collider::kSphere && kb == Collider::kSphere)
    return SphereVsSphere(static_cast<ColliderSphere&>(*a), static_cast<ColliderSphere&>(*b));
  if (ka == Collider::kAxisCube && kb == Collider::kSphere)
    return AxisCubeVsSphere(static_cast<ColliderAxisCube&>(*a), static_cast<ColliderSphere&>(*b));
  if (ka == Collider::kSphere && kb == Collider::kAxisCube)
  {
    swapped = true;
    return AxisCubeVsSphere(static_cast<ColliderAxisCube&>(*b), static_cast<ColliderSphere&>(*a));
  }
  if (ka == Collider::kCube && kb == Collider::kSphere)
    return CubeVsSphere(static_cast<ColliderCube&>(*a), static_cast<ColliderSphere&>(*b));
  if (ka == Collider::kSphere && kb == Collider::kCube)
  {
    swapped = true;
    return CubeVsSphere(static_cast<ColliderCube&>(*b), static_cast<ColliderSphere&>(*a));
  }
  return GJK();
}

bool Contact::AxisCubeVsAxisCube(ColliderAxisCube& a, ColliderAxisCube& b)
{
  const Math::Vector3D d = b.GetPosition() - a.GetPosition();
  const Math::Vector3D sum = a.GetBox().HalfExtents() + b.GetBox().HalfExtents();
  const Math::Vector3D o(sum.x - std::fabs(d.x), sum.y - std::fabs(d.y), sum.z - std::fabs(d.z));
  // Boxes whose faces only just meet do not count as a contact, unlike spheres at exactly the sum
  // of their radii.
  if (o.x <= 0.0f || o.y <= 0.0f || o.z <= 0.0f)
    return false;
  int axis = 0;
  // Picks the axis of least overlap, the shortest move that separates the boxes. For o = (0.5,
  // 1.8, 2) that is x; a tie goes to the earlier axis.
  if (o.x > o.y)
    axis = 1;
  if (Axis(o, axis) > o.z)
    axis = 2;
  Math::Vector3D n;
  Axis(n, axis) = Axis(d, axis);
  n.Normalize();
  if (ExactlyZero(n))
    n = Math::Vector3D(1.0f, 0.0f, 0.0f);
  normal = n;
  penetration = Axis(o, axis);
  return true;
}

bool Contact::SphereVsSphere(ColliderSphere& a, ColliderSphere& b)
{
  const Math::Vector3D d = b.GetPosition() - a.GetPosition();
  const float ra = a.GetScaledRadius();
  const float rb = b.GetScaledRadius();
  if (d.LengthSquare() > (ra + rb) * (ra + rb))
    return false;
  Math::Vector3D n = Physics::Normalized(d);
  // Spheres with the same centre have no direction between them, so the x axis stands in and the
  // penetration is ra + rb.
  if (ExactlyZero(n))
    n = Math::Vector3D(1.0f, 0.0f, 0.0f);
  normal = n;
  penetration = ra + rb - d.Length();
  return true;
}

bool Contact::AxisCubeVsSphere(ColliderAxisCube& box, ColliderSphere& sphere)
{
  const Math::Vector3D s = sphere.GetPosition() - box.GetPosition();
  Math::Vector3D n;
  float depth = 0.0f;
  if (!BoxSphere(box.GetBox().HalfExtents(), s, sphere.GetScaledRadius(), n, depth))
    return false;
  if (Physics::NearlyZero(n))
    n = Math::Vector3D(1.0f, 0.0f, 0.0f);
  if (swapped)
    n = -n;
  normal = n.Normalize();
  penetration = depth;
  return true;
}

bool Contact::CubeVsSphere(ColliderCube& box, ColliderSphere& sphere)
{
  const Math::Quaternion q =
    box.GetTransform() ? box.GetTransform()->m_Rotation : Math::Quaternion();
  const Math::Matrix4x4 turn = Math::MatrixRotationQuaternion(q);
  const Math::Matrix4x4 back = Math::MatrixInverse(turn);
  const Math::Vector3D offset = sphere.GetPosition() - box.GetPosition();
  // In the box's own frame the sphere meets an axis-aligned box, which BoxSphere can test. A
  // rotation keeps lengths, so the radius and depth need no conversion.
  const Math::Vector3D s = Math::MatrixTransformPoint(back, Physics::ToPoint(offset)).ToVector();
  Math::Vector3D n;
  float depth = 0.0f;
  if (!BoxSphere(box.GetBox().HalfExtents(), s, sphere.GetScaledRadius(), n, depth))
    return false;
  // The matrix holds no translation, so passing the normal as a point only turns it back to world
  // axes.
  n = Math::MatrixTransformPoint(turn, Physics::ToPoint(n)).ToVector();
  if (Physics::NearlyZero(n))
    n = Math::Vector3D(1.0f, 0.0f, 0.0f);
  if (swapped)
    n = -n;
  normal = n.Normalize();
  penetration = depth;
  return true;
}

bool Contact::PlaneVsCollider(ColliderPlane& plane, Collider& other)
{
  const Math::Vector3D n = plane.GetNormal();
  const Math::Point3D q = plane.Support(n);
  // The point of the other collider furthest against the normal; dd is its signed height over the
  // plane. For a plane at y = 0 facing up and a sphere of radius 1 centred at y = 0.7, dd is -0.3
  // and the penetration 0.3. A collider wholly behind the plane is a contact too, only deeper.
  const Math::Point3D p = other.Support(-n);
  const float dd = n.DotProduct(p - q);
  if (dd > 0.0f)
    return false;
  normal = swapped ? -n : n;
  penetration = -dd;
  return true;
}
