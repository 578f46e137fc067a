/*
 * Tests the quaternion type against values worked out by hand and against GLM as an independent
 * reference. ToGlm and FromGlm carry values across, then Near or SameRotation compares them. The
 * expectations pin down the conventions: angles are in degrees unless a name says radians, a
 * vector of angles holds pitch, yaw and roll in x, y and z, and a product applies its left operand
 * first.
 */
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "math/Quaternion.h"

using namespace Math;
using MathTest::Near;

namespace
{
// GLM's quaternions multiply in Hamilton order: our a * b is GLM's b * a.
glm::quat ToGlm(const Quaternion& q)
{
  // GLM's constructor takes w first, ours takes it last.
  return glm::quat(q.w, q.x, q.y, q.z);
}
Quaternion FromGlm(const glm::quat& q)
{
  return Quaternion(q.x, q.y, q.z, q.w);
}

// Two quaternions that stand for the same rotation (q or -q).
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolerance)
{
  // Near is sensitive to sign, so both signs are tried. A failure message describes the comparison
  // with -b.
  if (Near(a, b, tolerance))
    return ::testing::AssertionSuccess();
  return Near(a, Quaternion(-b.x, -b.y, -b.z, -b.w), tolerance);
}
}

TEST(MathQuaternion, EulerRoundTrips)
{
  // Pitch stays within 90 degrees and yaw and roll within 180, because beyond that other angles
  // describe the same rotation and the input could not be expected back.
  const Vector3D angles[] = {
    {10, 20, 30}, {0, 0, 0},  {-45, 120, -170}, {80, -90, 45}, {-85, 179, 1},
    {30, 0, 0},   {0, 60, 0}, {0, 0, -75},      {5, -30, 150},
  };
  for (const Vector3D& a : angles)
  {
    // Not const: GetEulerAngles normalises the quaternion it is called on.
    Quaternion q = Quaternion::CreateFromEuler(a.x, a.y, a.z);
    EXPECT_NEAR(q.Length(), 1.0f, 1e-6f);
    EXPECT_TRUE(Near(q.GetEulerAngles(), a, 2e-3f)) << a;
  }

  // Inside the singular band the yaw folds into the roll.
  Quaternion steep = Quaternion::CreateFromEuler(89.9f, 10, 20);
  // Close to a pitch of 90, yaw and roll turn about nearly the same axis in opposite senses, so
  // only their difference is left: about 20 - 10 = 10.
  EXPECT_TRUE(Near(steep.GetEulerAngles(), Vector3D(90, 0, 10.02f), 0.01f));
  Quaternion down = Quaternion::CreateFromEuler(-89.95f, 0, 30);
  const Vector3D downAngles = down.GetEulerAngles();
  EXPECT_FLOAT_EQ(downAngles.x, -90.0f);
  EXPECT_EQ(downAngles.y, 0.0f);

  // The angles rebuild the same rotation even where they differ from the
  // input; inside the band only approximately (the pitch snaps to 90).
  struct Rebuild
  {
    Vector3D angles;
    float tolerance;
  };
  // A pitch of 100 is the same rotation as a pitch of 80 with yaw and roll each moved by 180. The
  // last case needs more room: snapping 89.9 to 90 is an error of 0.0017 radian, and half of that,
  // about 0.0009, reaches the components.
  const Rebuild rebuilds[] = {
    {{100, 20, 30}, 2e-4f}, {{-120, 0, 200}, 2e-4f}, {{89.9f, 10, 20}, 2e-3f}};
  for (const Rebuild& r : rebuilds)
  {
    Quaternion q = Quaternion::CreateFromEuler(r.angles.x, r.angles.y, r.angles.z);
    const Vector3D back = q.GetEulerAngles();
    const Quaternion rebuilt = Quaternion::CreateFromEuler(back.x, back.y, back.z);
    EXPECT_TRUE(SameRotation(rebuilt, q, r.tolerance)) << r.angles;
  }
}

TEST(MathQuaternion, EulerOrderIsRollThenPitchThenYaw)
{
  const float pitch = 0.4f, yaw = -1.2f, roll = 2.1f;
  const Quaternion q = Quaternion::CreateFromEulerRadians(pitch, yaw, roll);
  // In GLM the rightmost factor acts first, so the roll stands last.
  const glm::quat expected = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) *
                             glm::angleAxis(pitch, glm::vec3(1, 0, 0)) *
                             glm::angleAxis(roll, glm::vec3(0, 0, 1));
  EXPECT_TRUE(Near(q, FromGlm(expected), 1e-6f));
}

TEST(MathQuaternion, RotatingVectorsAndPoints)
{
  struct Case
  {
    Vector3D euler, input, expected;
  };
  // Right-handed quarter turns: pitch takes +Y to +Z, yaw takes +X to -Z and roll takes +X to +Y.
  const Case cases[] = {
    {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}}, {{0, 180, 0}, {1, 2, 3}, {-1, 2, -3}},
    {{0, 0, 0}, {4, 5, 6}, {4, 5, 6}},
  };
  for (const Case& c : cases)
  {
    const Quaternion q = Quaternion::CreateFromEuler(c.euler.x, c.euler.y, c.euler.z);
    // All the ways to rotate a vector or a point must give the same result.
    EXPECT_TRUE(Near(q.RotateVector(c.input), c.expected, 1e-5f)) << c.euler;
    EXPECT_TRUE(Near(q.MultVec(c.input), c.expected, 1e-5f));
    EXPECT_TRUE(Near(q * c.input, c.expected, 1e-5f));
    EXPECT_TRUE(Near(q * c.input.ToPoint(), c.expected.ToPoint(), 1e-5f));
    EXPECT_TRUE(Near(q.RotatePoint(c.input.ToPoint()), c.expected.ToPoint(), 1e-5f));
  }

  // Uneven angles expose sign or order mistakes that can cancel out at right angles.
  const Quaternion q = Quaternion::CreateFromEuler(12, -70, 33);
  const glm::vec3 g = glm::rotate(ToGlm(q), glm::vec3(1, -2, 3));
  EXPECT_TRUE(Near(q.RotateVector(Vector3D(1, -2, 3)), Vector3D(g.x, g.y, g.z), 1e-5f));
  // Not normalised first: a scaled quaternion scales by its squared length.
  EXPECT_TRUE(Near(Quaternion(0, 0, 0, 2).RotateVector(Vector3D(1, 2, 3)), Vector3D(4, 8, 12)));
}

TEST(MathQuaternion, ProductIsFirstThenSecond)
{
  // a takes +Y to +Z and b takes +Z to +X, so a * b ends at +X. With b first, +Y lies on its axis
  // and stays put, and a then takes it to +Z.
  const Quaternion a = Quaternion::CreateFromEuler(90, 0, 0);
  const Quaternion b = Quaternion::CreateFromEuler(0, 90, 0);
  const Vector3D v(0, 1, 0);
  EXPECT_TRUE(Near((a * b).RotateVector(v), Vector3D(1, 0, 0), 1e-5f));
  EXPECT_TRUE(Near((a * b).RotateVector(v), b.RotateVector(a.RotateVector(v)), 1e-5f));
  // The other order is another rotation.
  EXPECT_TRUE(Near((b * a).RotateVector(v), Vector3D(0, 0, 1), 1e-5f));

  const Quaternion c = Quaternion::CreateFromEuler(20, -30, 40);
  const Quaternion d = Quaternion::CreateFromEuler(-60, 15, 5);
  EXPECT_TRUE(Near(c * d, FromGlm(ToGlm(d) * ToGlm(c)), 1e-6f));

  Quaternion e = c;
  e *= d;
  // Tolerance 0: the in-place product must give the same floats and keep the operand order.
  EXPECT_TRUE(Near(e, c * d, 0.0f));
}

TEST(MathQuaternion, SlerpTakesTheShorterArc)
{
  // The identity, so the results are simply fractions of the 90 degree turn about Z.
  const Quaternion from;
  const Quaternion to(Vector3D(0, 0, 1), 90);
  EXPECT_TRUE(Near(from.Slerp(to, 0), from, 1e-6f));
  EXPECT_TRUE(Near(from.Slerp(to, 1), to, 1e-6f));
  EXPECT_TRUE(Near(from.Slerp(to, 0.5f), Quaternion(Vector3D(0, 0, 1), 45), 1e-6f));
  EXPECT_TRUE(Near(from.Slerp(to, 0.25f), Quaternion(Vector3D(0, 0, 1), 22.5f), 1e-6f));

  // -to is the same rotation; the interpolation flips it instead of going the long way.
  const Quaternion negated(-to.x, -to.y, -to.z, -to.w);
  // Compared with Near, not SameRotation, so the result must also keep the sign that lies closest
  // to the start.
  EXPECT_TRUE(Near(from.Slerp(negated, 0.5f), Quaternion(Vector3D(0, 0, 1), 45), 1e-6f));

  const Quaternion p = Quaternion::CreateFromEuler(10, 80, -30);
  const Quaternion q = Quaternion::CreateFromEuler(-40, 5, 60);
  for (float t : {0.1f, 0.5f, 0.9f})
    EXPECT_TRUE(Near(p.Slerp(q, t), FromGlm(glm::slerp(ToGlm(p), ToGlm(q), t)), 1e-5f)) << t;

  // Nearly equal quaternions fall back to linear weights, without dividing by ~0.
  const Quaternion close = Quaternion::CreateFromEuler(0, 0.01f, 0);
  // The cosine between the two is so close to 1 that it rounds to 1 in a float, which leaves no
  // usable sine to divide by. The expected value is the plain average with the identity.
  const Quaternion mid = from.Slerp(close, 0.5f);
  EXPECT_FALSE(mid.IsNAN());
  EXPECT_TRUE(
    Near(mid, Quaternion(close.x / 2, close.y / 2, close.z / 2, (1 + close.w) / 2), 1e-7f));
}

TEST(MathQuaternion, Squad)
{
  // Evenly spaced keys about one axis: the curve is the plain slerp.
  const Vector3D axis(1, 2, -1);
  // Squad is called on the key that starts the segment and takes the key before it, the key that
  // ends it and the key after that. From q1 to q2, t = 0.5 gives 45 degrees.
  const Quaternion q0(axis, 0), q1(axis, 30), q2(axis, 60), q3(axis, 90);
  for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    EXPECT_TRUE(Near(q1.Squad(q0, q2, q3, t), Quaternion(axis, 30 + 30 * t), 1e-5f)) << t;

  // Uneven keys: the ends are met, and in between the curve follows the
  // control points, which GLM builds with its "intermediate".
  const Quaternion a = Quaternion::CreateFromEuler(0, 0, 0);
  const Quaternion b = Quaternion::CreateFromEuler(20, 10, 0);
  const Quaternion c = Quaternion::CreateFromEuler(30, 60, 10);
  const Quaternion d = Quaternion::CreateFromEuler(0, 70, 40);
  EXPECT_TRUE(Near(b.Squad(a, c, d, 0), b, 1e-6f));
  EXPECT_TRUE(Near(b.Squad(a, c, d, 1), c, 1e-6f));
  // GLM's squad wants ready-made control points, while ours derives them from the neighbouring
  // keys.
  const glm::quat s1 = glm::intermediate(ToGlm(a), ToGlm(b), ToGlm(c));
  const glm::quat s2 = glm::intermediate(ToGlm(b), ToGlm(c), ToGlm(d));
  for (float t : {0.25f, 0.5f, 0.75f})
  {
    const Quaternion expected = FromGlm(glm::squad(ToGlm(b), ToGlm(c), s1, s2, t));
    const Quaternion actual = b.Squad(a, c, d, t);
    EXPECT_TRUE(Near(actual, expected, 1e-4f)) << t;
    // Shows that these keys really bend the curve away from the slerp, so the outer keys a and d
    // matter.
    EXPECT_FALSE(Near(actual, b.Slerp(c, t), 1e-3f)) << t;
  }
}

TEST(MathQuaternion, CreateFromVectors)
{
  // A quarter turn about Z: sin 45 = cos 45 = 0.70711.
  EXPECT_TRUE(Near(Quaternion::CreateFromVectors(Vector3D(1, 0, 0), Vector3D(0, 1, 0)),
                   Quaternion(0, 0, 0.70711f, 0.70711f), 1e-5f));
  EXPECT_TRUE(
    Near(Quaternion::CreateFromVectors(Vector3D(0, 0, 1), Vector3D(0, 0, 1)), Quaternion(), 0.0f));

  // Opposite directions: a half turn about some perpendicular axis instead of
  // a division by zero.
  const float s = 0.57735026f;
  // All have unit length; s is 1 / sqrt(3). The coordinate axes are included because a
  // perpendicular built from one fixed helper axis would vanish for a direction parallel to it.
  const Vector3D directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {s, s, s}, {0.6f, 0.8f, 0}};
  for (const Vector3D& from : directions)
  {
    const Quaternion q = Quaternion::CreateFromVectors(from, -from);
    EXPECT_FALSE(q.IsNAN()) << from;
    EXPECT_NEAR(q.Length(), 1.0f, 1e-6f) << from;
    // For a half turn, w is the cosine of 90 degrees.
    EXPECT_NEAR(q.w, 0.0f, 1e-6f) << from;
    EXPECT_TRUE(Near(q.RotateVector(from), -from, 1e-5f)) << from;
  }

  // Directions a hair's breadth from opposite still turn one onto the other.
  const Vector3D from(1, 0, 0);
  Vector3D almost(-1, 1e-3f, 0);
  // The sideways offset makes the vector slightly longer than 1. It ends up about 0.001 radian
  // away from -from.
  almost.Normalize();
  const Quaternion q = Quaternion::CreateFromVectors(from, almost);
  EXPECT_TRUE(Near(q.RotateVector(from), almost, 1e-3f));
}

TEST(MathQuaternion, ConstructionAndSmallOperations)
{
  EXPECT_TRUE(Near(Quaternion(), Quaternion(0, 0, 0, 1), 0.0f));
  // The axis is normalised first, so its length of 2 does not show: sin 90 = 1 goes to z and cos
  // 90 = 0 to w.
  EXPECT_TRUE(Near(Quaternion(Vector3D(0, 0, 2), 180), Quaternion(0, 0, 1, 0), 1e-6f));
  // A zero axis stays zero.
  EXPECT_TRUE(Near(Quaternion(Vector3D(), 90), Quaternion(0, 0, 0, std::cos(0.7853982f)), 1e-6f));

  // Unary minus negates x, y and z but keeps w. That is the conjugate, not the -q that stands for
  // the same rotation, which is why the other tests negate all four components by hand.
  EXPECT_TRUE(Near(-Quaternion(1, 2, 3, 4), Quaternion(-1, -2, -3, 4), 0.0f));
  EXPECT_TRUE(Near(Quaternion(1, 2, 3, 4) + Quaternion(1, 1, 1, 1), Quaternion(2, 3, 4, 5), 0.0f));
  EXPECT_TRUE(Near(Quaternion(1, 2, 3, 4) - Quaternion(1, 1, 1, 1), Quaternion(0, 1, 2, 3), 0.0f));
  // 1 * 1 + 3 * 1 = 4, and below 1 + 4 + 9 + 16 = 30.
  EXPECT_FLOAT_EQ(Quaternion(1, 2, 3, 4).DotProduct(Quaternion(1, 0, 1, 0)), 4.0f);
  EXPECT_FLOAT_EQ(Quaternion(1, 2, 3, 4).LengthSquare(), 30.0f);

  Quaternion q(1, 2, 3, 4);
  q.Identity();
  EXPECT_TRUE(Near(q, Quaternion(), 0.0f));

  Quaternion scaled(0, 0, 0, 2);
  // Reading the angles changes the object: w goes from 2 to 1.
  EXPECT_TRUE(Near(scaled.GetEulerAngles(), Vector3D(0, 0, 0), 0.0f));
  EXPECT_TRUE(Near(scaled, Quaternion(0, 0, 0, 1), 0.0f));
  Quaternion zero(0, 0, 0, 0);
  // A zero quaternion stays zero instead of turning into NaN.
  EXPECT_TRUE(Near(zero.Normalize(), Quaternion(0, 0, 0, 0), 0.0f));
}

// == accepts a difference of 0.00005 in x but not one of about 0.0000001 in y, while != reports
// both. Replacing !(a == b) with a != b can therefore change a result.
TEST(MathQuaternion, EqualityAndInequalityAreNotOpposites)
{
  const Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
  const Quaternion nearX(0.50005f, 0.5f, 0.5f, 0.5f);
  EXPECT_TRUE(q == nearX);
  EXPECT_TRUE(q != nearX);
  const Quaternion otherY(0.5f, 0.5000001f, 0.5f, 0.5f);
  EXPECT_FALSE(q == otherY);
  EXPECT_TRUE(q != otherY);
  EXPECT_TRUE(q == q);
  EXPECT_FALSE(q != q);
}

// The amount is multiplied by the degrees-to-radians factor twice: 90 * 0.0174533 * 0.0174533 =
// 0.0274 radian, about 1.6 degrees.
TEST(MathQuaternion, RotateStepsAreScaledForTheEditorHandle)
{
  Quaternion q;
  q.RotateX(90);
  // w is the cosine of half the angle. That loses the direction of the turn, so the sign of x is
  // checked as well.
  const float angle = 2.0f * std::acos(q.w);
  EXPECT_NEAR(angle, 0.0274f, 1e-4f);
  EXPECT_GT(q.x, 0.0f);

  // Each step is applied after the existing rotation.
  const Quaternion start = Quaternion::CreateFromEuler(0, 90, 0);
  Quaternion turned = start;
  turned.RotateZ(1000);
  const float r = 1000 * 0.017453292f * 0.017453292f;
  // The step is the right operand, as a product applies the left one first. Tolerance 0 requires
  // the same floats as the written-out product.
  EXPECT_TRUE(Near(turned, start * Quaternion::CreateFromEulerRadians(0, 0, r), 0.0f));
  Quaternion yawed;
  yawed.RotateY(-500);
  // A negative amount turns the other way by the same scale.
  EXPECT_TRUE(Near(
    yawed, Quaternion::CreateFromEulerRadians(0, -500 * 0.017453292f * 0.017453292f, 0), 1e-7f));
}
