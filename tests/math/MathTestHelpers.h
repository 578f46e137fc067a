/*
 * Compares math values float by float and reports the first component out of tolerance along with
 * all the actual values. Near and MatrixNearFloats reduce their arguments to float pointers and
 * leave the work to ComponentsNear.
 */
#pragma once
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "math/Matrix4x4.h"

namespace MathTest
{
inline ::testing::AssertionResult ComponentsNear(const float* actual, const float* expected,
                                                 int count, float tolerance)
{
  for (int i = 0; i < count; ++i)
  {
    // The negated <= makes a NaN fail, since comparisons with NaN are false. A tolerance of 0
    // demands equal values.
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
    {
      std::ostringstream text;
      text << "component " << i << " is " << actual[i] << ", expected " << expected[i]
           << " (tolerance " << tolerance << "); actual:";
      for (int j = 0; j < count; ++j)
        text << ' ' << actual[j];
      return ::testing::AssertionFailure() << text.str();
    }
  }
  return ::testing::AssertionSuccess();
}

// Compares every float of two values of a math type (anything with Data()).
template <typename T>
::testing::AssertionResult Near(const T& actual, const T& expected, float tolerance = 1e-5f)
{
  // The count comes from the size of T, so T must hold nothing but its floats.
  return ComponentsNear(actual.Data(), expected.Data(), sizeof(T) / sizeof(float), tolerance);
}

// Compares our row-major matrix with sixteen floats in memory order.
inline ::testing::AssertionResult MatrixNearFloats(const Math::Matrix4x4& actual,
                                                   const float* expected, float tolerance)
{
  return ComponentsNear(actual.Data(), expected, 16, tolerance);
}
}
