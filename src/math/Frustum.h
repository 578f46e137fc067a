#pragma once
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"
#include "math/Vector4D.h"

namespace Math
{
// The six clip planes of a view-projection matrix and the box test of the
// renderer's visibility culling.  A plane is (a, b, c, d); a point p lies on
// its outer side when a px + b py + c pz + d is positive.
class Frustum
{
public:
  enum Plane
  {
    Right = 0,
    Left,
    Bottom,
    Top,
    Far,
    Near,
    PlaneCount
  };

  // The planes of the identity matrix: the clip-space cube.
  Frustum() : Frustum(Matrix4x4()) {}
  explicit Frustum(const Matrix4x4& viewProjection);

  // False when the axis-aligned box lies wholly on the outer side of one
  // plane; a box whose innermost corner lies exactly on a plane counts as outside.
  bool IntersectsBox(const Point3D& centre, const Vector3D& halfExtents) const;

  const Vector4D& GetPlane(int index) const { return m_Planes[index]; }

private:
  Vector4D m_Planes[PlaneCount];
};
}
