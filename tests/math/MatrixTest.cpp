#include <cmath>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"

using namespace Math;
using MathTest::MatrixNearFloats;
using MathTest::Near;

// Our matrices are row-vector matrices stored row after row; GLM's are
// column-vector matrices stored column after column.  The two conventions
// transpose each other, so the same transform has the same sixteen floats in
// memory, and our a * b is GLM's b * a.

namespace
{
const float kPi = 3.14159265f;

Matrix4x4 FromFloats(const float* values)
{
  Matrix4x4 result;
  for (int i = 0; i < 16; ++i)
    result.Data()[i] = values[i];
  return result;
}

// A general (non-orthogonal, translated, projective) matrix.
const float kGeneral[16] = {2,     0.5f, -1,   0.1f, 0.3f, 3,  0.2f, 0,
                            -0.7f, 0.4f, 1.5f, 0.2f, 4,    -2, 7,    1};
const float kOther[16] = {1, 2, 0, 0, -1, 0.5f, 3, 0, 0.25f, 0, 1, -0.5f, 3, 1, -2, 2};
}

TEST(MathMatrix, DefaultIsIdentity)
{
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_TRUE(MatrixNearFloats(Matrix4x4(), identity, 0.0f));
}

TEST(MathMatrix, ProductAppliesTheLeftMatrixFirst)
{
  const Matrix4x4 translate = MatrixTranslation(Point3D(1, 0, 0));
  const Matrix4x4 scale = MatrixScaling(Vector3D(2, 2, 2));
  EXPECT_TRUE(
    Near(MatrixTransformPoint(MatrixMultiply(translate, scale), Point3D()), Point3D(2, 0, 0)));
  EXPECT_TRUE(
    Near(MatrixTransformPoint(MatrixMultiply(scale, translate), Point3D()), Point3D(1, 0, 0)));

  const Matrix4x4 a = FromFloats(kGeneral), b = FromFloats(kOther);
  const glm::mat4 expected = glm::make_mat4(kOther) * glm::make_mat4(kGeneral);
  EXPECT_TRUE(MatrixNearFloats(a * b, glm::value_ptr(expected), 1e-5f));

  Matrix4x4 inPlace = a;
  Matrix4x4& returned = MatrixMultiplyInPlace(inPlace, b);
  EXPECT_EQ(&returned, &inPlace);
  EXPECT_TRUE(MatrixNearFloats(inPlace, glm::value_ptr(expected), 1e-5f));
  // Multiplying a matrix by itself in place must not read half-written rows.
  Matrix4x4 squared = a;
  MatrixMultiplyInPlace(squared, squared);
  const glm::mat4 expectedSquare = glm::make_mat4(kGeneral) * glm::make_mat4(kGeneral);
  EXPECT_TRUE(MatrixNearFloats(squared, glm::value_ptr(expectedSquare), 1e-4f));
}

TEST(MathMatrix, TransformPointDividesByW)
{
  const Matrix4x4 a = FromFloats(kGeneral);
  const glm::vec4 clip = glm::make_mat4(kGeneral) * glm::vec4(1, -2, 3, 1);
  EXPECT_TRUE(Near(MatrixTransformPoint(a, Point3D(1, -2, 3)),
                   Point3D(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w), 1e-5f));
}

TEST(MathMatrix, ObjectPlacement)
{
  const Matrix4x4 m = MatrixTransformation(Point3D(1, 2, 3), Vector3D(2, 2, 2), Quaternion());
  const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  EXPECT_TRUE(MatrixNearFloats(m, expected, 0.0f));
  EXPECT_TRUE(Near(MatrixTransformPoint(m, Point3D(1, 0, 0)), Point3D(3, 2, 3)));

  // Scale, then rotate, then translate, with a non-uniform scale.
  const Quaternion turn = Quaternion::CreateFromEuler(30, -50, 70);
  const Vector3D scale(1, 2, 3);
  const Point3D position(-4, 5, 6);
  const Matrix4x4 placed = MatrixTransformation(position, scale, turn);
  const Matrix4x4 composed =
    MatrixScaling(scale) * MatrixRotationQuaternion(turn) * MatrixTranslation(position);
  EXPECT_TRUE(MatrixNearFloats(placed, composed.Data(), 1e-5f));
  const Point3D p(0.5f, -1, 2);
  EXPECT_TRUE(Near(MatrixTransformPoint(placed, p),
                   turn.RotatePoint(Point3D(0.5f, -2, 6)) + position.ToVector(), 1e-4f));
}

TEST(MathMatrix, RotationBuildersAgree)
{
  const Vector3D angles(0.3f, -1.1f, 2.0f); // radians
  const Quaternion q =
    Quaternion::CreateFromEuler(angles.x * 57.29578f, angles.y * 57.29578f, angles.z * 57.29578f);
  EXPECT_TRUE(
    MatrixNearFloats(MatrixRotationEuler(angles), MatrixRotationQuaternion(q).Data(), 1e-5f));
  // Roll first, then pitch, then yaw: GLM's Ry * Rx * Rz for column vectors.
  glm::mat4 yxz = glm::rotate(glm::mat4(1.0f), angles.y, glm::vec3(0, 1, 0));
  yxz = glm::rotate(yxz, angles.x, glm::vec3(1, 0, 0));
  yxz = glm::rotate(yxz, angles.z, glm::vec3(0, 0, 1));
  EXPECT_TRUE(MatrixNearFloats(MatrixRotationEuler(angles), glm::value_ptr(yxz), 1e-5f));

  // The axis is normalised, and the matrix rotates as the quaternion does.
  const Matrix4x4 axis = MatrixRotationAxis(Vector3D(0, 0, 5), kPi / 2);
  EXPECT_TRUE(Near(MatrixTransformPoint(axis, Point3D(1, 0, 0)), Point3D(0, 1, 0), 1e-6f));
  const Vector3D slanted(1, -2, 0.5f);
  const glm::mat4 expected = glm::rotate(glm::mat4(1.0f), 0.8f, glm::vec3(1, -2, 0.5f));
  EXPECT_TRUE(MatrixNearFloats(MatrixRotationAxis(slanted, 0.8f), glm::value_ptr(expected), 1e-6f));
  EXPECT_TRUE(MatrixNearFloats(
    MatrixRotationAxis(slanted, 0.8f),
    MatrixRotationQuaternion(Quaternion(slanted, 0.8f * 57.29578f)).Data(), 1e-5f));
  // A zero axis stays zero: only w survives on the diagonal of the rotation part.
  const Matrix4x4 degenerate = MatrixRotationAxis(Vector3D(), 1.0f);
  EXPECT_FALSE(degenerate.m[0][0] != degenerate.m[0][0]);
  EXPECT_NEAR(degenerate.m[0][0], std::cos(1.0f), 1e-6f);

  const Quaternion r = Quaternion::CreateFromEuler(15, 25, -35);
  const Point3D p(1, 2, 3);
  EXPECT_TRUE(Near(MatrixTransformPoint(MatrixRotationQuaternion(r), p), r.RotatePoint(p), 1e-5f));
}

TEST(MathMatrix, PerspectiveProjection)
{
  const Matrix4x4 m = MatrixPerspectiveFov(kPi / 2, 1.0f, 1.0f, 101.0f);
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.01f, -1, 0, 0, -1.01f, 0};
  EXPECT_TRUE(MatrixNearFloats(m, expected, 1e-6f));

  struct Case
  {
    float fov, aspect, nearZ, farZ;
  };
  const Case cases[] = {{kPi / 2, 1, 1, 101}, {1.0f, 16.0f / 9.0f, 0.1f, 1000}, {0.3f, 0.5f, 2, 3}};
  for (const Case& c : cases)
  {
    const Matrix4x4 p = MatrixPerspectiveFov(c.fov, c.aspect, c.nearZ, c.farZ);
    const glm::mat4 g = glm::perspectiveRH_ZO(c.fov, c.aspect, c.nearZ, c.farZ);
    EXPECT_TRUE(MatrixNearFloats(p, glm::value_ptr(g), 1e-4f)) << c.fov << ' ' << c.aspect;
    // Right-handed: the camera looks down -Z; depth runs from 0 at near to 1 at far.
    EXPECT_NEAR(MatrixTransformPoint(p, Point3D(0, 0, -c.nearZ)).z, 0.0f, 1e-5f);
    EXPECT_NEAR(MatrixTransformPoint(p, Point3D(0, 0, -c.farZ)).z, 1.0f, 1e-5f);
    // The top edge of the field of view at distance 1 maps to y = 1.
    EXPECT_NEAR(MatrixTransformPoint(p, Point3D(0, std::tan(c.fov / 2), -1)).y, 1.0f, 1e-5f);
  }
}

TEST(MathMatrix, OrthographicProjection)
{
  struct Case
  {
    float l, r, b, t, n, f;
  };
  const Case cases[] = {{0, 800, 600, 0, 0, 1}, {-2, 2, -1, 1, 0.5f, 10}, {10, 20, 5, -5, -1, 1}};
  for (const Case& c : cases)
  {
    const Matrix4x4 m = MatrixOrthographicOffCenter(c.l, c.r, c.b, c.t, c.n, c.f);
    const glm::mat4 g = glm::orthoRH_ZO(c.l, c.r, c.b, c.t, c.n, c.f);
    EXPECT_TRUE(MatrixNearFloats(m, glm::value_ptr(g), 1e-6f));
    EXPECT_TRUE(Near(MatrixTransformPoint(m, Point3D(c.l, c.b, -c.n)), Point3D(-1, -1, 0), 1e-5f));
    EXPECT_TRUE(Near(MatrixTransformPoint(m, Point3D(c.r, c.t, -c.f)), Point3D(1, 1, 1), 1e-5f));
  }
  // The GUI overlay: pixel (0, 0) is the top left corner of the screen.
  const Matrix4x4 gui = MatrixOrthographicOffCenter(0, 800, 600, 0, 0, 1);
  const float expected[16] = {2.0f / 800, 0, 0, 0, 0, -2.0f / 600, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
  EXPECT_TRUE(MatrixNearFloats(gui, expected, 1e-7f));
}

TEST(MathMatrix, LookAt)
{
  // From +Z at the origin: no turn, the eye moved to the origin.
  const Matrix4x4 simple = MatrixLookAt(Point3D(0, 0, 5), Point3D(), Vector3D(0, 1, 0));
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
  EXPECT_TRUE(MatrixNearFloats(simple, expected, 1e-6f));

  struct Case
  {
    Point3D eye, focus;
    Vector3D up;
  };
  const Case cases[] = {
    {{3, 4, 5}, {0, 1, 0}, {0, 1, 0}},
    {{-2, 0.5f, 7}, {1, -1, -3}, {0.2f, 1, 0}},
    {{0, 10, 0.01f}, {0, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases)
  {
    const Matrix4x4 view = MatrixLookAt(c.eye, c.focus, c.up);
    const glm::mat4 g =
      glm::lookAtRH(glm::vec3(c.eye.x, c.eye.y, c.eye.z),
                    glm::vec3(c.focus.x, c.focus.y, c.focus.z), glm::vec3(c.up.x, c.up.y, c.up.z));
    EXPECT_TRUE(MatrixNearFloats(view, glm::value_ptr(g), 1e-4f));
    // The eye goes to the origin and the focus straight ahead on -Z.
    EXPECT_TRUE(Near(MatrixTransformPoint(view, c.eye), Point3D(), 1e-5f));
    const Point3D focus = MatrixTransformPoint(view, c.focus);
    EXPECT_NEAR(focus.x, 0.0f, 1e-5f);
    EXPECT_NEAR(focus.y, 0.0f, 1e-5f);
    EXPECT_NEAR(focus.z, -c.eye.Distance(c.focus), 1e-4f);
  }
}

TEST(MathMatrix, Inverse)
{
  const Matrix4x4 inverseScale = MatrixInverse(MatrixScaling(Vector3D(2, 4, 8)));
  EXPECT_TRUE(
    MatrixNearFloats(inverseScale, MatrixScaling(Vector3D(0.5f, 0.25f, 0.125f)).Data(), 0.0f));

  const Matrix4x4 matrices[] = {
    FromFloats(kGeneral),
    FromFloats(kOther),
    MatrixTransformation(Point3D(1, 2, 3), Vector3D(1, 2, 0.5f),
                         Quaternion::CreateFromEuler(10, 70, -20)),
    MatrixLookAt(Point3D(3, 4, 5), Point3D(), Vector3D(0, 1, 0)),
    MatrixPerspectiveFov(1.0f, 1.5f, 0.1f, 100.0f),
  };
  for (const Matrix4x4& m : matrices)
  {
    const Matrix4x4 inverse = MatrixInverse(m);
    const glm::mat4 g = glm::inverse(glm::make_mat4(m.Data()));
    EXPECT_TRUE(MatrixNearFloats(inverse, glm::value_ptr(g), 1e-4f));
    EXPECT_TRUE(MatrixNearFloats(m * inverse, Matrix4x4().Data(), 1e-5f));
    EXPECT_TRUE(MatrixNearFloats(inverse * m, Matrix4x4().Data(), 1e-5f));

    const Matrix4x4 inverseTranspose = MatrixInverseTranspose(m);
    EXPECT_TRUE(MatrixNearFloats(inverseTranspose, MatrixTranspose(inverse).Data(), 0.0f));
  }

  // A singular matrix is not tested for: the entries come out non-finite.
  const Matrix4x4 singular = MatrixScaling(Vector3D(1, 0, 1));
  EXPECT_FALSE(std::isfinite(MatrixInverse(singular).m[0][0]));
}
