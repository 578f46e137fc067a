#pragma once
#include "math/Point2D.h"

#include <utility>
#include <vector>

namespace Meta
{
class Data;
}

// A small fuzzy-logic engine for the game scripts: membership curves made of
// line segments, and rules that combine three inputs into one output.
namespace Fuzzy
{
// A membership function ("FuzzySet"): the largest value of the segments that
// contain x; where none gives more than 0, valueBelow at or below rangeLow,
// valueAbove at or above rangeHigh, else 0.  A default set has no segments
// and every range and edge value 0, so its membership is 0 everywhere.
struct Set
{
  Set() = default;
  Set(const Set&) = default;
  Set& operator=(const Set&) = default;
  virtual ~Set() = default;
  virtual const Meta::Data* GetType() const;

  // Membership of x (between 0 and 1 for the sets the system makes).
  float f(float x) const;

  std::vector<std::pair<Math::Point2D, Math::Point2D>> segments;
  float rangeLow = 0.0f;
  float rangeHigh = 0.0f;
  float valueBelow = 0.0f;
  float valueAbove = 0.0f;
};

// A rule: the output set counts as far as the weakest of the three inputs.
struct Rule
{
  Set first;
  Set second;
  Set third;
  Set output;
};

// A rule system ("FuzzySystem").  Evaluate cuts each rule's output set at the
// rule's strength, combines the cut sets by their maximum over 51 samples of
// the output domain [0, 1] and returns the centroid (0 when nothing fired).
class System
{
public:
  static constexpr int kSamples = 51;

  System() = default;
  System(const System&) = default;
  System& operator=(const System&) = default;
  virtual ~System() = default;
  virtual const Meta::Data* GetType() const;

  float Evaluate(float a, float b, float c) const;
  void AddRule(const Set& first, const Set& second, const Set& third, const Set& output);
  void Reset();
  std::size_t GetRuleCount() const { return m_Rules.size(); }

  // A triangle over the sorted values lo <= mid <= hi: rising from lo to
  // mid, falling to hi; lo == mid makes a left shoulder, mid == hi a right one.
  Set CreateTriangle(float a, float b, float c) const;
  // A trapezoid over the sorted values: rising, flat at 1, falling.
  Set CreateTrapezoid(float a, float b, float c, float d) const;

private:
  std::vector<Rule> m_Rules;
};
}
