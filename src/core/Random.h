#pragma once
#include <cstddef>
#include <ctime>
#include <random>
#include <string>

// Process-wide random numbers and time texts.
namespace Util
{
// The one generator for all gameplay randomness, seeded once from the
// system's random device.
std::mt19937& RandomGenerator();

// min + (max - min) * u with u one 32-bit draw divided by 2^32, so the result
// lies in [min, max).
float RandomFloat(float min, float max);
// A uniformly distributed integer from min to max - 1; min when max <= min.
int RandomInt(int min, int max);
// The weighted walk over `count` weights with a draw r (normally a
// RandomFloat from 0 to the weights' sum): while r > 0 it subtracts the
// weight of the current index and stops once r is no longer above 0,
// otherwise moves on.  The walk never passes the last index (count - 1), so
// weights edited after their sum was taken, or rounding, cannot run past the
// list; count 0 gives 0.  `weightAt(i)` returns weight i.
template <class WeightAt>
std::size_t WeightedIndex(float r, std::size_t count, WeightAt weightAt)
{
  std::size_t index = 0;
  if (count == 0)
    return 0;
  while (r > 0.0f)
  {
    r -= weightAt(index);
    if (r <= 0.0f || index + 1 >= count)
      break;
    ++index;
  }
  return index;
}
// Replaces each entry n by a uniform integer from 0 to n - 1 (an entry 0 by
// a full 32-bit draw).  Returns the array.
unsigned* FillRandom(std::size_t count, unsigned* values);

// The local time as "--YYYY-MM-DD--hh-mm-ss", for file names.
std::string GetTimestamp();
std::string FormatTimestamp(const std::tm& time);

// A duration as minutes ":" two-digit seconds "." two-digit hundredths
// (75.5 gives "1:15.50").
std::string FormatMinutesSeconds(float seconds);
}
