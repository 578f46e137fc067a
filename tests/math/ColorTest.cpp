/*
 * Checks colour construction, arithmetic, 0-255 access and comparison against hand-worked channel
 * values. Clamping is the main contract: the arithmetic operators keep results within 0 to 1,
 * while the byte constructor and the 255-unit setters let larger values through. Each test builds
 * its own colours, so order doesn't matter.
 */
#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "math/Color.h"

using namespace Math;
using MathTest::Near;

TEST(MathColor, ConstructionAndDefaults)
{
  EXPECT_TRUE(Near(Color(), Color(0.0f, 0.0f, 0.0f, 1.0f), 0.0f));
  EXPECT_TRUE(Near(Color(255u, 128u, 0u, 255u), Color(1.0f, 0.50196f, 0.0f, 1.0f)));
  // The 0-255 constructor does not clamp.
  EXPECT_NEAR(Color(300u, 0u, 0u, 0u).r, 1.17647f, 1e-5f);
}

TEST(MathColor, ArithmeticClampsEveryChannel)
{
  struct Case
  {
    Color result, expected;
  };
  // Alpha takes part like the other channels: 1 + 1 clamps to 1, and dividing by 2 halves it to
  // 0.5.
  const Case cases[] = {
    {Color(0.9f, 0.5f, 0.0f, 1.0f) + Color(0.2f, 0.7f, 0.0f, 1.0f), Color(1.0f, 1.0f, 0.0f, 1.0f)},
    {Color(0.2f, 0.5f, 0.0f, 1.0f) - Color(0.5f, 0.25f, 0.0f, 0.5f),
     Color(0.0f, 0.25f, 0.0f, 0.5f)},
    {Color(0.2f, 0.5f, 0.75f, 1.0f) * 2.0f, Color(0.4f, 1.0f, 1.0f, 1.0f)},
    {Color(0.2f, 0.5f, 0.75f, 1.0f) / 2.0f, Color(0.1f, 0.25f, 0.375f, 0.5f)},
    {Color(0.2f, 0.5f, 0.75f, 1.0f) * -1.0f, Color(0.0f, 0.0f, 0.0f, 0.0f)},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Near(c.result, c.expected));

  Color sum(0.9f, 0.1f, 0.0f, 0.5f);
  sum += Color(0.2f, 0.1f, 0.0f, 0.75f);
  // Alpha reaches 0.5 + 0.75 = 1.25 and is clamped to 1, so += follows the same rule as +.
  EXPECT_TRUE(Near(sum, Color(1.0f, 0.2f, 0.0f, 1.0f)));
}

TEST(MathColor, ScriptChannelsUse255Units)
{
  Color c;
  c.SetR255(128.0f);
  EXPECT_NEAR(c.r, 0.50196f, 1e-5f);
  EXPECT_NEAR(c.GetR255(), 128.0f, 1e-4f);
  // Neither direction clamps.
  c.SetA255(510.0f);
  EXPECT_FLOAT_EQ(c.a, 2.0f);
  EXPECT_FLOAT_EQ(Color(0.5f, 0.25f, 1.0f, 0.0f).GetG255(), 63.75f);
}

TEST(MathColor, ComparisonsAndZero)
{
  EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f, 1.0f) == Color(0.50005f, 0.5f, 0.5f, 1.0f));
  // Alpha is held tighter than red: a 0.00001 gap fails here, though 0.00005 in red passed above.
  EXPECT_FALSE(Color(0.5f, 0.5f, 0.5f, 1.0f) == Color(0.5f, 0.5f, 0.5f, 0.99999f));
  EXPECT_TRUE(Color(0.1f, 0.1f, 0.1f, 0.1f) < Color(0.2f, 0.2f, 0.2f, 0.2f));
  // Equal alphas are enough to make < false, as every channel must be smaller.
  EXPECT_FALSE(Color(0.1f, 0.1f, 0.1f, 1.0f) < Color(0.2f, 0.2f, 0.2f, 1.0f));
  EXPECT_TRUE(Color(0.1f, 0.1f, 0.1f, 1.0f) <= Color(0.2f, 0.2f, 0.2f, 1.0f));
  Color c(0.3f, 0.4f, 0.5f, 1.0f);
  c.Zero();
  EXPECT_TRUE(Near(c, Color(0.0f, 0.0f, 0.0f, 0.0f), 0.0f));
}
