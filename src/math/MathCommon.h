#pragma once
#include <cmath>

// Constants and small scalar helpers shared by the math value types.
namespace Math
{
// Degrees to radians and back, as the engine has always used them.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;

// Tolerance of the value types' equality on their first component; every
// further component has to match exactly.
constexpr float kEqualityTolerance = 0.0001f;

// Near-equality of one component: the absolute difference against a tolerance.
// Going through the difference (and not through ==) keeps the rule uniform:
// a NaN, or two infinities of the same sign, never compare equal.
inline bool ComponentNearEqual(float a, float b, float tolerance)
{
  return std::fabs(a - b) <= tolerance;
}

// The first component with the tolerance, the others exactly.
inline bool FirstNearRestExact(const float* a, const float* b, int count)
{
  if (!ComponentNearEqual(a[0], b[0], kEqualityTolerance))
    return false;
  for (int i = 1; i < count; ++i)
  {
    if (!ComponentNearEqual(a[i], b[i], 0.0f))
      return false;
  }
  return true;
}

inline bool AllLess(const float* a, const float* b, int count)
{
  for (int i = 0; i < count; ++i)
  {
    if (!(a[i] < b[i]))
      return false;
  }
  return true;
}

inline bool AllLessOrEqual(const float* a, const float* b, int count)
{
  for (int i = 0; i < count; ++i)
  {
    if (!(a[i] <= b[i]))
      return false;
  }
  return true;
}

inline bool AnyNan(const float* values, int count)
{
  for (int i = 0; i < count; ++i)
  {
    if (std::isnan(values[i]))
      return true;
  }
  return false;
}

// Requests one debugger break for every NaN component, in order.  The break
// only happens while a debugger is attached; otherwise nothing happens, so a
// NaN check left in a script cannot kill the game.
void BreakOnNanComponents(const float* values, int count);

// Divides the components by their length: zero stays zero, an infinite
// squared length gives quiet NaNs, anything else has length 1 afterwards.
void NormalizeComponents(float* values, int count);

float DotComponents(const float* a, const float* b, int count);

// The angle in radians between two directions, from the cosine clamped to
// [-1, 1]; a zero-length direction gives NaN.
float AngleBetween(const float* a, const float* b, int count);
}
