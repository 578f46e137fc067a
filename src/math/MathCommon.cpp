/*
 * Float array routines taking a pointer and a count; normalising and angles both build on the dot
 * product, so its overflow and underflow reach them too.
 */
#include "math/MathCommon.h"

#include <algorithm>
#include <limits>

#include "core/Debugger.h"

namespace Math
{
void BreakOnNanComponents(const float* values, int count)
{
  for (int i = 0; i < count; ++i)
  {
    if (std::isnan(values[i]))
      Platform::BreakIntoDebugger();
  }
}

float DotComponents(const float* a, const float* b, int count)
{
  // The first product is taken before the loop, so count must be at least 1.
  float sum = a[0] * b[0];
  for (int i = 1; i < count; ++i)
    sum += a[i] * b[i];
  return sum;
}

void NormalizeComponents(float* values, int count)
{
  const float lengthSquared = DotComponents(values, values, count);
  const float length = std::sqrt(lengthSquared);
  for (int i = 0; i < count; ++i)
  {
    // Tested first because a component of 1e20 squares to infinity, and dividing by that length
    // would quietly give 0.
    if (lengthSquared == std::numeric_limits<float>::infinity())
      values[i] = std::numeric_limits<float>::quiet_NaN();
    else if (length == 0.0f)
      values[i] = 0.0f;
    else
      values[i] /= length;
  }
}

float AngleBetween(const float* a, const float* b, int count)
{
  // A zero vector makes its reciprocal infinite, and the zero dot product times infinity is NaN.
  const float reciprocalA = 1.0f / std::sqrt(DotComponents(a, a, count));
  const float reciprocalB = 1.0f / std::sqrt(DotComponents(b, b, count));
  // Rounding can put this just past 1, where acos would give NaN, hence the clamp.
  float cosine = DotComponents(a, b, count) * (reciprocalA * reciprocalB);
  // std::clamp keeps a NaN as it is, which is what a zero vector should give.
  cosine = std::clamp(cosine, -1.0f, 1.0f);
  return std::acos(cosine);
}
}
