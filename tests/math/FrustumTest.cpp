/*
 * Checks frustum plane extraction and box culling, first with the identity matrix, whose frustum
 * is the cube from -1 to 1, then with a real camera. Plane normals point outwards, so a point
 * inside gives a negative value for each plane. A box is culled once it lies wholly on the outer
 * side of a plane, and mere contact counts as outside.
 */
#include <gtest/gtest.h>

#include "math/Frustum.h"

using namespace Math;

namespace
{
const float kPi = 3.14159265f;

struct BoxCase
{
  // Printed when a row fails, to tell which box gave the wrong answer.
  const char* what;
  Point3D centre;
  Vector3D halfExtents;
  bool intersects;
};
}

TEST(MathFrustum, IdentityFrustumIsTheClipCube)
{
  const Frustum frustum{Matrix4x4()};
  const Vector3D half(0.5f, 0.5f, 0.5f);
  // The touching rows pin the boundary: centre 1.5 less half extent 0.5 is exactly 1, which is
  // outside, while 1.49 reaches in to 0.99.
  const BoxCase cases[] = {
    {"centred", {0, 0, 0}, half, true},
    {"far right", {3, 0, 0}, half, false},
    {"touches the right plane", {1.5f, 0, 0}, half, false},
    {"overlaps the right plane", {1.49f, 0, 0}, half, true},
    {"beyond left", {-1.6f, 0, 0}, half, false},
    {"touches the left plane", {-1.5f, 0, 0}, half, false},
    {"below", {0, -2, 0}, half, false},
    {"above", {0, 2, 0}, half, false},
    {"touches the top plane", {0, 1.5f, 0}, half, false},
    {"beyond far", {0, 0, 1.6f}, half, false},
    {"before near", {0, 0, -1.6f}, half, false},
    // The near plane is -w <= z, so the half-space -1 < z < 0 is inside.
    {"between -w and 0", {0, 0, -0.7f}, Vector3D(0.1f, 0.1f, 0.1f), true},
    {"encloses the cube", {0, 0, 0}, Vector3D(10, 10, 10), true},
    {"flat box on a corner", {1, 1, 1}, Vector3D(0, 0, 0), false},
  };
  for (const BoxCase& c : cases)
    EXPECT_EQ(frustum.IntersectsBox(c.centre, c.halfExtents), c.intersects) << c.what;
}

TEST(MathFrustum, PlanesAreNormalisedAndOrdered)
{
  const Frustum frustum{Matrix4x4()};
  // 1 / sqrt(2): the length used for scaling includes w, so (1, 0, 0, -1) is divided by sqrt(2),
  // not by its normal's length of 1.
  const float s = 0.70710677f;
  // Order is right, left, bottom, top, far, near; the loop needs one entry here for each plane
  // index.
  const Vector4D expected[] = {{s, 0, 0, -s}, {-s, 0, 0, -s}, {0, -s, 0, -s},
                               {0, s, 0, -s}, {0, 0, s, -s},  {0, 0, -s, -s}};
  for (int i = 0; i < Frustum::PlaneCount; ++i)
  {
    const Vector4D& plane = frustum.GetPlane(i);
    EXPECT_NEAR(plane.x, expected[i].x, 1e-6f) << i;
    EXPECT_NEAR(plane.y, expected[i].y, 1e-6f) << i;
    EXPECT_NEAR(plane.z, expected[i].z, 1e-6f) << i;
    EXPECT_NEAR(plane.w, expected[i].w, 1e-6f) << i;
  }
}

TEST(MathFrustum, CameraFrustumCullsBoxesOutsideTheView)
{
  // A camera at (0, 0, 10) looking at the origin, 90 degrees, near 1, far 50.
  const Matrix4x4 view = MatrixLookAt(Point3D(0, 0, 10), Point3D(), Vector3D(0, 1, 0));
  const Matrix4x4 projection = MatrixPerspectiveFov(kPi / 2, 1.0f, 1.0f, 50.0f);
  // View comes first in the product, so points go to camera space before projection.
  const Frustum frustum(view * projection);
  const Vector3D unit(1, 1, 1);
  // At 90 degrees the half width equals the depth. A unit box at z 0 reaches depth 11, so centre
  // 10.5 (nearest side 9.5) is visible and 12.5 (nearest side 11.5) is not. The far plane lies at
  // z 10 - 50 = -40.
  const BoxCase cases[] = {
    {"at the focus", {0, 0, 0}, unit, true},
    {"behind the camera", {0, 0, 15}, unit, false},
    {"beyond the far plane", {0, 0, -45}, unit, false},
    {"straddling the far plane", {0, 0, -40}, unit, true},
    {"left of the view", {-20, 0, 0}, unit, false},
    {"right edge", {10.5f, 0, 0}, unit, true},
    {"just right of the edge", {12.5f, 0, 0}, unit, false},
    {"above", {0, 30, -5}, unit, false},
    {"big box around the camera", {0, 0, 10}, Vector3D(5, 5, 5), true},
  };
  for (const BoxCase& c : cases)
    EXPECT_EQ(frustum.IntersectsBox(c.centre, c.halfExtents), c.intersects) << c.what;
}
