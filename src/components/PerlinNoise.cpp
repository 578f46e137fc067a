/*
 * Sums four octaves of cosine-interpolated lattice noise. No state is kept, so the same argument
 * gives the same value.
 */
#include "components/PerlinNoise.h"

#include <cmath>

namespace PerlinNoise
{
float Noise(int32_t n)
{
  // Wrapping 32-bit arithmetic, done unsigned to keep it defined.
  const uint32_t u = static_cast<uint32_t>(n);
  const uint32_t m = u ^ (u << 13);
  // The mask clears the top bit, so q is never negative. For n = 0, q is 1376312589 and the result
  // about -0.28.
  const uint32_t q = (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0f - static_cast<float>(q) * (1.0f / 1073741824.0f);
}

float Smoothed(float v)
{
  const int32_t n = static_cast<int32_t>(std::trunc(v));
  return Noise(n - 1) / 4.0f + Noise(n) / 2.0f + Noise(n + 1) / 4.0f;
}

float Interpolated(float v)
{
  const float f = v - std::trunc(v);
  // As f goes from 0 to 1, g rises from 0 to 1 with no slope at either end; f = 0.25 gives about
  // 0.146.
  const float g = (1.0f - std::cos(f * 3.14159265358979f)) * 0.5f;
  const float b = std::floor(v);
  return Smoothed(b) * (1.0f - g) + Smoothed(b + 1.0f) * g;
}

float Sample(float x)
{
  // 2^octave and 0.5^octave, exact in float.
  static constexpr float kFrequency[4] = {1.0f, 2.0f, 4.0f, 8.0f};
  static constexpr float kAmplitude[4] = {1.0f, 0.5f, 0.25f, 0.125f};
  float total = 0.0f;
  for (int octave = 0; octave < 4; ++octave)
    total += Interpolated(x * kFrequency[octave]) * kAmplitude[octave];
  return total;
}
}
