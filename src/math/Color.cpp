/*
 * Compares, combines and checks colours by handing all four channels, alpha included, to shared
 * component helpers; the arithmetic results pass through one clamping function.
 */
#include "math/Color.h"

#include <cstdio>

#include "math/MathCommon.h"

namespace Math
{
namespace
{
Color Saturated(float r, float g, float b, float a)
{
  return Color(Saturate(r), Saturate(g), Saturate(b), Saturate(a));
}
}

bool Color::IsNAN() const
{
  return AnyNan(Data(), 4);
}

void Color::BreakOnNAN() const
{
  BreakOnNanComponents(Data(), 4);
}

void Color::PrintToStdout() const
{
  std::printf("Color(%f,%f,%f,%f)", static_cast<double>(r), static_cast<double>(g),
              static_cast<double>(b), static_cast<double>(a));
}

bool Color::operator==(const Color& other) const
{
  return FirstNearRestExact(Data(), other.Data(), 4);
}

// Only a partial order: of black and white, both with alpha 1, neither is less than the other, so
// it cannot serve as a sorting key.
bool Color::operator<(const Color& other) const
{
  return AllLess(Data(), other.Data(), 4);
}

bool Color::operator<=(const Color& other) const
{
  return AllLessOrEqual(Data(), other.Data(), 4);
}

Color Color::operator+(const Color& o) const
{
  return Saturated(r + o.r, g + o.g, b + o.b, a + o.a);
}

Color Color::operator-(const Color& o) const
{
  // Alpha is subtracted too, so two opaque colours give alpha 0.
  return Saturated(r - o.r, g - o.g, b - o.b, a - o.a);
}

Color Color::operator*(float s) const
{
  return Saturated(r * s, g * s, b * s, a * s);
}

// Dividing by +0 gives 1 for a positive channel (infinity is clamped) and 0 for a zero one (NaN
// becomes 0).
Color Color::operator/(float s) const
{
  return Saturated(r / s, g / s, b / s, a / s);
}

Color& Color::operator+=(const Color& other)
{
  *this = *this + other;
  return *this;
}
}
