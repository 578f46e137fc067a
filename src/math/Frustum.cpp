#include "math/Frustum.h"

namespace Math
{
Frustum::Frustum(const Matrix4x4& matrix)
{
  auto column = [&matrix](int j) {
    return Vector4D(matrix.m[0][j], matrix.m[1][j], matrix.m[2][j], matrix.m[3][j]);
  };
  const Vector4D c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  m_Planes[Right] = c0 - c3;
  m_Planes[Left] = -(c0 + c3);
  m_Planes[Bottom] = -(c1 + c3);
  m_Planes[Top] = c1 - c3;
  m_Planes[Far] = c2 - c3;
  // -w <= z: the more generous of the two near-plane conventions.
  m_Planes[Near] = -(c2 + c3);
  // Only the sign of a plane's value is used, so the scale of this
  // normalisation (over all four components) changes no result.
  for (Vector4D& plane : m_Planes)
    plane.Normalize();
}

bool Frustum::IntersectsBox(const Point3D& centre, const Vector3D& halfExtents) const
{
  const Point3D low = centre - halfExtents;
  const Point3D high = centre + halfExtents;
  for (const Vector4D& plane : m_Planes)
  {
    // The corner lying furthest inside this plane.
    const float kx = plane.x >= 0.0f ? low.x : high.x;
    const float ky = plane.y >= 0.0f ? low.y : high.y;
    const float kz = plane.z >= 0.0f ? low.z : high.z;
    if (plane.x * kx + plane.y * ky + plane.z * kz + plane.w >= 0.0f)
      return false;
  }
  return true;
}
}
