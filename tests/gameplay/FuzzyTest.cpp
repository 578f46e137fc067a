// Fuzzy logic: membership of triangles, shoulders and trapezoids, and the
// centroid of the rules' combined output.
#include "gameplay/Fuzzy.h"
#include "support/LuaEval.h"

#include <gtest/gtest.h>

namespace
{
struct Membership
{
  float x;
  float expected;
};

void ExpectMemberships(const Fuzzy::Set& set, std::initializer_list<Membership> cases,
                       const char* what)
{
  for (const Membership& c : cases)
    EXPECT_FLOAT_EQ(set.f(c.x), c.expected) << what << " at " << c.x;
}

TEST(FuzzySet, TrianglesShouldersAndTrapezoids)
{
  const Fuzzy::System system;
  ExpectMemberships(system.CreateTriangle(0, 0.5f, 1),
                    {{0.25f, 0.5f}, {0.5f, 1}, {0, 0}, {1, 0}, {-1, 0}, {2, 0}}, "triangle");
  // The values are sorted first.
  ExpectMemberships(system.CreateTriangle(1, 0, 0.5f), {{0.25f, 0.5f}, {0.5f, 1}, {-1, 0}},
                    "unsorted triangle");
  ExpectMemberships(system.CreateTriangle(0, 0, 1), {{-5, 1}, {0, 1}, {0.5f, 0.5f}, {1, 0}, {3, 0}},
                    "left shoulder");
  ExpectMemberships(system.CreateTriangle(0, 1, 1), {{-5, 0}, {0.5f, 0.5f}, {1, 1}, {3, 1}},
                    "right shoulder");
  ExpectMemberships(system.CreateTrapezoid(0, 0.2f, 0.8f, 1),
                    {{0.1f, 0.5f}, {0.5f, 1}, {0.9f, 0.5f}, {-1, 0}, {2, 0}}, "trapezoid");
  ExpectMemberships(system.CreateTrapezoid(0, 0, 1, 1),
                    {{-3, 1}, {0, 1}, {0.5f, 1}, {1, 1}, {4, 1}}, "full trapezoid");
}

// A default set starts with its range and edge values at 0: membership 0
// everywhere, also at and around 0.
TEST(FuzzySet, ADefaultSetIsZeroEverywhere)
{
  const Fuzzy::Set set;
  EXPECT_TRUE(set.segments.empty());
  EXPECT_EQ(set.rangeLow, 0.0f);
  EXPECT_EQ(set.rangeHigh, 0.0f);
  EXPECT_EQ(set.valueBelow, 0.0f);
  EXPECT_EQ(set.valueAbove, 0.0f);
  ExpectMemberships(set, {{-1, 0}, {0, 0}, {1, 0}}, "default");
}

TEST(FuzzySystem, EvaluateGivesTheCentroidOfTheCutOutputs)
{
  Fuzzy::System system;
  EXPECT_EQ(system.Evaluate(0.5f, 0.5f, 0.5f), 0.0f);

  const Fuzzy::Set full = system.CreateTrapezoid(-10, -10, 10, 10);
  const Fuzzy::Set triangle = system.CreateTriangle(0, 0.5f, 1);
  system.AddRule(full, full, full, triangle);
  EXPECT_NEAR(system.Evaluate(0, 0, 0), 0.5f, 1e-5f);

  // One input a quarter member: the triangle cut at 0.25, still symmetric.
  Fuzzy::System cut;
  cut.AddRule(full, system.CreateTriangle(0, 0.5f, 1), full, triangle);
  EXPECT_NEAR(cut.Evaluate(0, 0.125f, 0), 0.5f, 1e-5f);

  // A rule that does not fire adds nothing; a second, stronger one pulls
  // the centroid towards its own output.
  Fuzzy::System two;
  two.AddRule(full, full, triangle, system.CreateTriangle(0, 0, 0.2f));
  EXPECT_EQ(two.Evaluate(0, 0, 5), 0.0f);
  two.AddRule(full, full, full, system.CreateTriangle(0.8f, 1, 1));
  EXPECT_GT(two.Evaluate(0, 0, 5), 0.8f);

  two.Reset();
  EXPECT_EQ(two.GetRuleCount(), 0u);
  EXPECT_EQ(two.Evaluate(0, 0, 0), 0.0f);
}

TEST(FuzzySystem, ScriptsBuildSetsAndRules)
{
  TestSupport::LuaSystemState();
  EXPECT_EQ(TestSupport::EvalInLuaSystem(
              "(function() local s = FuzzySystem(); local t = s:CreateTriangle(0, 0.5, 1); "
              "local all = s:CreateTrapezoid(-1, -1, 2, 2); s:AddRule(all, all, all, t); "
              "return string.format('%.2f %.2f %.3f %.1f', t:f(0.25), FuzzySet():f(0), "
              "s:Evaluate(0.5, 0.5, 0.5), (function() s:Reset(); return s:Evaluate(0, 0, 0) "
              "end)()) end)()"),
            "0.50 0.00 0.500 0.0");
}
}
