/*
 * Turns three input numbers into one output through fuzzy rules. Sets come from CreateTriangle and
 * CreateTrapezoid, AddRule stores copies of them, and Evaluate reads them back through Set::f,
 * which asks SegmentValue about each line segment. Evaluate leaves the system unchanged, so its
 * result depends on nothing but the inputs and the rules held at that moment. The two Register
 * functions at the end expose both types and their methods by name.
 */
#include "gameplay/Fuzzy.h"

#include "reflection/Registrar.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Fuzzy
{
namespace
{
using Segment = std::pair<Math::Point2D, Math::Point2D>;

Segment MakeSegment(float x0, float y0, float x1, float y1)
{
  return Segment(Math::Point2D(x0, y0), Math::Point2D(x1, y1));
}

// The membership the segment gives x: 0 outside it and on a vertical one.
float SegmentValue(const Segment& segment, float x)
{
  // Copies, so that the ends can be put in ascending x without touching the set's own segment.
  Math::Point2D p0 = segment.first;
  Math::Point2D p1 = segment.second;
  if (p0.x > p1.x)
    std::swap(p0, p1);
  // The equal-x test must come before the division below. The membership beside a vertical edge
  // comes from the neighbouring segment or from the set's edge values.
  if (x < p0.x || x > p1.x || p0.x == p1.x)
    return 0.0f;
  // From (0, 0) to (4, 1), x = 1 gives 0 + 1 * 1 / 4 = 0.25.
  return p0.y + (p1.y - p0.y) * (x - p0.x) / (p1.x - p0.x);
}
}

const Meta::Data* Set::GetType() const
{
  return &Meta::TypeOf<Fuzzy::Set>();
}

float Set::f(float x) const
{
  float m = 0.0f;
  for (const Segment& segment : segments)
    m = std::max(m, SegmentValue(segment, x));
  // A 0 here may also mean that no segment contains x, so the edge values decide next. A NaN x
  // fails the comparisons that follow and ends at 0.
  if (m != 0.0f && !std::isnan(m))
    return m;
  if (rangeLow >= x)
    return valueBelow;
  if (x >= rangeHigh)
    return valueAbove;
  return 0.0f;
}

const Meta::Data* System::GetType() const
{
  return &Meta::TypeOf<Fuzzy::System>();
}

float System::Evaluate(float a, float b, float c) const
{
  std::array<float, kSamples> curve{};
  // Sample i stands for x = i / 50, both where the output is sampled and in
  // the centroid.
  auto at = [](int i) { return static_cast<float>(i) / static_cast<float>(kSamples - 1); };
  for (const Rule& rule : m_Rules)
  {
    // Memberships 0.8, 0.3 and 0.6 give strength 0.3, which then caps the output set.
    const float strength = std::min({rule.first.f(a), rule.second.f(b), rule.third.f(c)});
    for (int i = 0; i < kSamples; ++i)
    {
      const float v = std::min(rule.output.f(at(i)), strength);
      curve[i] = std::max(curve[i], v);
    }
  }
  float weighted = 0.0f;
  float total = 0.0f;
  for (int i = 0; i < kSamples; ++i)
  {
    weighted += curve[i] * at(i);
    total += curve[i];
  }
  // Without rules, or with every strength 0, the curve stays 0 and there is nothing to divide by.
  return total == 0.0f ? 0.0f : weighted / total;
}

void System::AddRule(const Set& first, const Set& second, const Set& third, const Set& output)
{
  m_Rules.push_back(Rule{first, second, third, output});
}

void System::Reset()
{
  m_Rules.clear();
}

Set System::CreateTriangle(float a, float b, float c) const
{
  std::array<float, 3> v{a, b, c};
  std::sort(v.begin(), v.end());
  Set set;
  set.rangeLow = v[0];
  set.rangeHigh = v[2];
  // Equal low values make the rising edge vertical, so the curve must hold 1 to its left: (0, 0,
  // 1) gives 1 at x = -5 and 0.5 at x = 0.5.
  set.valueBelow = v[0] == v[1] ? 1.0f : 0.0f;
  set.valueAbove = v[1] == v[2] ? 1.0f : 0.0f;
  set.segments.push_back(MakeSegment(v[0], 0.0f, v[1], 1.0f));
  set.segments.push_back(MakeSegment(v[1], 1.0f, v[2], 0.0f));
  return set;
}

Set System::CreateTrapezoid(float a, float b, float c, float d) const
{
  std::array<float, 4> v{a, b, c, d};
  std::sort(v.begin(), v.end());
  Set set;
  set.rangeLow = v[0];
  set.rangeHigh = v[3];
  // The shoulders work as in CreateTriangle, but the right one depends on the upper pair, v[2] and
  // v[3].
  set.valueBelow = v[0] == v[1] ? 1.0f : 0.0f;
  set.valueAbove = v[2] == v[3] ? 1.0f : 0.0f;
  set.segments.push_back(MakeSegment(v[0], 0.0f, v[1], 1.0f));
  set.segments.push_back(MakeSegment(v[1], 1.0f, v[2], 1.0f));
  set.segments.push_back(MakeSegment(v[2], 1.0f, v[3], 0.0f));
  return set;
}
}

template <>
void Meta::Register<Fuzzy::Set>(Meta::Data& record)
{
  Meta::Registrar<Fuzzy::Set> r(record, "FuzzySet");
  r.ValueHandler();
  r.Category("Rooms");
  r.Description("A fuzzy membership curve made of line segments.");
  r.Constructor<>();
  r.Comment("Membership of a value.");
  r.AddMethod("f", &Fuzzy::Set::f).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<Fuzzy::System>(Meta::Data& record)
{
  Meta::Registrar<Fuzzy::System> r(record, "FuzzySystem");
  r.ValueHandler();
  r.Category("Rooms");
  r.Description("Fuzzy rules over three inputs, evaluated to one output between 0 and 1.");
  r.Constructor<>();
  r.Comment("The centroid of the rules' combined output for three inputs (0 when none fired).");
  r.AddMethod("Evaluate", &Fuzzy::System::Evaluate).SetExpose();
  r.Comment("Adds a rule: three input sets and the output set.");
  r.AddMethod("AddRule", &Fuzzy::System::AddRule).SetExpose();
  r.Comment("Removes every rule.");
  r.AddMethod("Reset", &Fuzzy::System::Reset).SetExpose();
  r.Comment("A triangle (or shoulder) over three values.");
  r.AddMethod("CreateTriangle", &Fuzzy::System::CreateTriangle).SetExpose();
  r.Comment("A trapezoid over four values.");
  r.AddMethod("CreateTrapezoid", &Fuzzy::System::CreateTrapezoid).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
