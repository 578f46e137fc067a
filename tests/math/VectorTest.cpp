/*
 * Pins down the arithmetic and comparison rules of the vector and point types, including those
 * that differ between dimensions. Each test builds its own values, so the order of the tests does
 * not matter. Expected results are mostly compared with a small tolerance, and with a tolerance of
 * zero where the result must be exact. Infinity and NaN are fed in on purpose to fix what happens
 * at the edges.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Point4D.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "math/Vector4D.h"

using namespace Math;
using MathTest::Near;

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
// NaN is unequal even to itself, so results that should be NaN are tested with isnan or IsNAN and
// never by comparison.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(MathVectors, ValuesAreBareFloats)
{
  // No table pointer or padding: arrays of them can be handed to the GPU as they are.
  EXPECT_EQ(sizeof(Vector2D), 2 * sizeof(float));
  EXPECT_EQ(sizeof(Vector3D), 3 * sizeof(float));
  EXPECT_EQ(sizeof(Point4D), 4 * sizeof(float));
}

// Equality with a tolerance is not transitive: small steps can add up to a difference that no
// longer passes. Code that needs exact or hashable keys cannot rely on it.
TEST(MathVectors, EqualityToleratesOnlyTheFirstComponent)
{
  struct Case
  {
    Vector3D a, b;
    bool equal;
  };
  // The tolerance on x lies between the two probes: a difference of 0.00005 passes and 0.0002
  // fails. The same 0.00005 in y or z already makes the vectors unequal, while zero and negative
  // zero count as equal.
  const Case cases[] = {
    {{1, 2, 3}, {1.00005f, 2, 3}, true},  {{1, 2, 3}, {1, 2.00005f, 3}, false},
    {{1, 2, 3}, {1, 2, 3.00005f}, false}, {{1, 2, 3}, {1.0002f, 2, 3}, false},
    {{kNaN, 2, 3}, {kNaN, 2, 3}, false},  {{1, kNaN, 3}, {1, kNaN, 3}, false},
    {{0, 0, 0}, {0, 0, -0.0f}, true},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a << c.b;
    // Both operators are asked for each pair, so they must stay exact opposites, also for NaN.
    EXPECT_EQ(c.a != c.b, !c.equal) << c.a << c.b;
  }

  // The 2D types are probed with 0.00002 and not 0.00005, so these lines do not show that their
  // tolerance reaches as far as the 3D one.
  EXPECT_TRUE(Vector2D(1, 2) == Vector2D(1.00002f, 2));
  EXPECT_FALSE(Vector2D(1, 2) == Vector2D(1, 2.00002f));
  EXPECT_TRUE(Vector2D(1, 2) != Vector2D(1, 2.00002f));
  EXPECT_TRUE(Point2D(1, 2) == Point2D(1.00002f, 2));
  EXPECT_FALSE(Point2D(1, 2) == Point2D(1, 2.00002f));
  EXPECT_TRUE(Vector4D(1, 2, 3, 4) == Vector4D(1.00005f, 2, 3, 4));
  EXPECT_FALSE(Vector4D(1, 2, 3, 4) == Vector4D(1, 2, 3, 4.00001f));
  EXPECT_TRUE(Point3D(1, 2, 3) == Point3D(1.00005f, 2, 3));
  EXPECT_FALSE(Point4D(1, 2, 3, 1) == Point4D(1, 2, 3, 1.00001f));
}

// This is a partial order: two vectors can be unequal with neither less than the other. It
// therefore does not meet what std::sort or std::map ask of a comparison.
TEST(MathVectors, OrderingHoldsOnlyWhenEveryComponentDoes)
{
  EXPECT_TRUE(Vector2D(1, 2) < Vector2D(2, 3));
  EXPECT_FALSE(Vector2D(1, 3) < Vector2D(2, 3));
  EXPECT_TRUE(Vector2D(1, 3) <= Vector2D(2, 3));
  EXPECT_FALSE(Vector2D(1, 4) <= Vector2D(2, 3));
  // Neither less nor greater.
  EXPECT_FALSE(Vector3D(1, 5, 0) < Vector3D(2, 3, 1));
  EXPECT_FALSE(Vector3D(2, 3, 1) < Vector3D(1, 5, 0));
  EXPECT_TRUE(Vector4D(0, 0, 0, 0) < Vector4D(1, 1, 1, 1));
  EXPECT_FALSE(Vector4D(0, 0, 0, 1) < Vector4D(1, 1, 1, 1));
  EXPECT_TRUE(Point3D(1, 1, 1) <= Point3D(1, 1, 1));
  // The equal w decides here: 1 < 1 is false, so two points that both have the usual w of 1 are
  // never less than one another.
  EXPECT_FALSE(Point4D(0, 0, 0, 1) < Point4D(1, 1, 1, 1));
}

TEST(MathVectors, NormalizeCases)
{
  // A zero vector has no direction; it must stay exactly zero and not turn into NaN through a
  // division by its length.
  Vector3D zero3;
  EXPECT_TRUE(Near(zero3.Normalize(), Vector3D(0, 0, 0), 0.0f));
  Vector2D zero2;
  EXPECT_TRUE(Near(zero2.Normalize(), Vector2D(0, 0), 0.0f));
  Vector4D zero4;
  EXPECT_TRUE(Near(zero4.Normalize(), Vector4D(0, 0, 0, 0), 0.0f));

  // Plain division by the infinite length would give NaN for x alone and 0 for y and z. The rule
  // checked here is stricter: all three components become NaN.
  Vector3D infinite(kInf, 1, 0);
  infinite.Normalize();
  EXPECT_TRUE(std::isnan(infinite.x) && std::isnan(infinite.y) && std::isnan(infinite.z));
  Vector2D infinite2(1, -kInf);
  EXPECT_TRUE(infinite2.Normalize().IsNAN());

  Vector3D v(3, 0, 4);
  // Normalising changes the vector in place and returns a reference to that same object, so calls
  // can be chained. The length here is 5, which gives 3 / 5 = 0.6 and 4 / 5 = 0.8.
  Vector3D& same = v.Normalize();
  EXPECT_EQ(&same, &v);
  EXPECT_TRUE(Near(v, Vector3D(0.6f, 0, 0.8f)));
  Vector2D v2(0, -2);
  EXPECT_TRUE(Near(v2.Normalize(), Vector2D(0, -1)));
  Vector4D v4(1, 1, 1, 1);
  EXPECT_TRUE(Near(v4.Normalize(), Vector4D(0.5f, 0.5f, 0.5f, 0.5f)));
}

TEST(MathVectors, AnglesLengthsAndProducts)
{
  EXPECT_NEAR(Vector2D(1, 0).AngleWithVector(Vector2D(0, 1)), 90.0f, 1e-3f);
  EXPECT_NEAR(Vector3D(1, 0, 0).AngleWithVector(Vector3D(1, 1, 0)), 45.0f, 1e-3f);
  EXPECT_NEAR(Vector3D(2, 0, 0).AngleWithVector(Vector3D(-5, 0, 0)), 180.0f, 1e-3f);
  // The 4D angle is in radians, a quarter turn being 1.5708, while the 2D and 3D angles above are
  // in degrees.
  EXPECT_NEAR(Vector4D(1, 0, 0, 0).AngleWithVector(Vector4D(0, 1, 0, 0)), 1.5708f, 1e-4f);
  // Unlike normalising, the angle has no special result for a zero vector, so callers must expect
  // a value that is not finite.
  EXPECT_FALSE(std::isfinite(Vector3D(0, 0, 0).AngleWithVector(Vector3D(1, 0, 0))));

  EXPECT_FLOAT_EQ(Vector3D(1, 2, 2).Length(), 3.0f);
  EXPECT_FLOAT_EQ(Vector4D(1, 2, 3, 4).LengthSquare(), 30.0f);
  EXPECT_FLOAT_EQ(Vector2D(1, 2).DotProduct(Vector2D(3, 4)), 11.0f);

  EXPECT_TRUE(Near(Vector3D(1, 0, 0).CrossProduct(Vector3D(0, 1, 0)), Vector3D(0, 0, 1)));
  EXPECT_TRUE(Near(Vector3D(0, 1, 0).CrossProduct(Vector3D(1, 0, 0)), Vector3D(0, 0, -1)));
  // The w values 5 and 7 play no part in the 4D cross product, and the result has a w of 0.
  EXPECT_TRUE(Near(Vector4D(1, 0, 0, 5).CrossProduct(Vector4D(0, 1, 0, 7)), Vector4D(0, 0, 1, 0)));

  // The normal is used as given, and the 4D form reflects w too.
  EXPECT_TRUE(Near(Vector2D(1, -1).Reflect(Vector2D(0, 1)), Vector2D(1, 1)));
  // The normal has length 2, which distorts the result: the dot product is -2, so y becomes -1 + 2
  // * 2 * 2 = 7. Callers who want a true mirror image must pass a unit normal.
  EXPECT_TRUE(Near(Vector3D(1, -1, 0).Reflect(Vector3D(0, 2, 0)), Vector3D(1, 7, 0)));
  EXPECT_TRUE(Near(Vector4D(0, 0, 0, -1).Reflect(Vector4D(0, 0, 0, 1)), Vector4D(0, 0, 0, 1)));

  EXPECT_TRUE(Near(Vector3D(1, 2, 3) * 2.0f, Vector3D(2, 4, 6)));
  EXPECT_TRUE(Near(Vector3D(1, 2, 3) / 2.0f, Vector3D(0.5f, 1, 1.5f)));
  EXPECT_TRUE(Near(-Vector3D(1, -2, 3), Vector3D(-1, 2, -3)));
  EXPECT_TRUE(Near(Vector3D(1, 2, 3).ToPoint(), Point3D(1, 2, 3)));
}

TEST(MathVectors, NanChecksAndZero)
{
  // Infinity does not count as NaN, and a single NaN in the last component is enough to be found.
  EXPECT_FALSE(Vector3D(kInf, -kInf, 0).IsNAN());
  EXPECT_TRUE(Vector3D(0, 0, kNaN).IsNAN());
  EXPECT_TRUE(Point4D(0, 0, 0, kNaN).IsNAN());
  EXPECT_FALSE(Vector2D(1, 2).IsNAN());

  // Without a debugger attached this must return instead of trapping.
  Vector4D(kNaN, kNaN, 0, kNaN).BreakOnNAN();
  Point2D(kNaN, 0).BreakOnNAN();

  Vector4D v(1, 2, 3, 4);
  v.Zero();
  EXPECT_TRUE(Near(v, Vector4D(0, 0, 0, 0), 0.0f));
}

TEST(MathPoints, ArithmeticAndDistances)
{
  Point4D p(5, 6, 7, 8);
  // Zeroing a point puts it at the origin with w at 1, whereas zeroing a 4D vector clears w as
  // well.
  p.Zero();
  EXPECT_TRUE(Near(p, Point4D(0, 0, 0, 1), 0.0f));
  EXPECT_TRUE(Near(Point4D(), Point4D(0, 0, 0, 1), 0.0f));
  EXPECT_TRUE(Near(Point4D(1, 2, 3, 1).ToVector(), Vector4D(1, 2, 3, 0), 0.0f));
  // Distance takes w into account: these points differ in nothing else and are still 2 apart.
  EXPECT_FLOAT_EQ(Point4D(0, 0, 0, 0).Distance(Point4D(0, 0, 0, 2)), 2.0f);
  // Subtraction works on w too, so taking away a vector with a w of 1 leaves a point with a w of
  // 0.
  EXPECT_TRUE(Near(Point4D(1, 1, 1, 1) - Vector4D(1, 0, 0, 1), Point4D(0, 1, 1, 0)));

  EXPECT_TRUE(Near(Point3D(1, 2, 3) + Point3D(1, 1, 1), Point3D(2, 3, 4)));
  EXPECT_TRUE(Near(Point3D(1, 2, 3) + Vector3D(1, 1, 1), Point3D(2, 3, 4)));
  // The difference of two points is a vector, while moving a point by a vector gives a point
  // again.
  EXPECT_TRUE(Near(Point3D(1, 2, 3) - Point3D(1, 1, 1), Vector3D(0, 1, 2)));
  EXPECT_TRUE(Near(Point3D(1, 2, 3) - Vector3D(1, 1, 1), Point3D(0, 1, 2)));
  EXPECT_TRUE(Near(Point3D(1, 2, 3) * 2.0f, Point3D(2, 4, 6)));
  EXPECT_TRUE(Near(Point3D(1, 2, 3) / 2.0f, Point3D(0.5f, 1, 1.5f)));
  EXPECT_FLOAT_EQ(Point3D(1, 2, 3).DistanceSquared(Point3D(2, 4, 6)), 14.0f);
  EXPECT_FLOAT_EQ(Point3D(0, 0, 0).Distance(Point3D(2, 3, 6)), 7.0f);

  EXPECT_TRUE(Near(Point2D(3, 4) - Point2D(1, 1), Vector2D(2, 3)));
  EXPECT_TRUE(Near(Point2D(3, 4) + Vector2D(1, 1), Point2D(4, 5)));
  EXPECT_FLOAT_EQ(Point2D(0, 0).Distance(Point2D(3, 4)), 5.0f);
}
