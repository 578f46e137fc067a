/*
 * Draws numbers from one shared Mersenne Twister and formats dates and durations as text. An added
 * or dropped draw shifts the results of later ones.
 */
#include "core/Random.h"

#include <cmath>
#include <cstdio>

namespace Util
{
std::mt19937& RandomGenerator()
{
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

float RandomFloat(float min, float max)
{
  // Dividing in double keeps all 32 bits of the draw, so unit stays below 1.
  const double unit = static_cast<double>(RandomGenerator()()) / 4294967296.0;
  const float value = static_cast<float>(min + (static_cast<double>(max) - min) * unit);
  // Rounding to float can reach max itself; keep the range half-open.
  if (max > min && value >= max)
    return std::nextafter(max, min);
  return value;
}

int RandomInt(int min, int max)
{
  // Returning here takes no draw and keeps max - 1 from overflowing or falling below min.
  if (max <= min)
    return min;
  std::uniform_int_distribution<int> distribution(min, max - 1);
  return distribution(RandomGenerator());
}

unsigned* FillRandom(std::size_t count, unsigned* values)
{
  for (std::size_t i = 0; i < count; ++i)
  {
    // Each entry is its own bound: 6 becomes 0 to 5. For 0, the bound 0 - 1 would wrap.
    if (values[i] == 0)
      values[i] = static_cast<unsigned>(RandomGenerator()());
    else
      values[i] = std::uniform_int_distribution<unsigned>(0, values[i] - 1)(RandomGenerator());
  }
  return values;
}

std::string FormatTimestamp(const std::tm& time)
{
  char text[64];
  std::snprintf(text, sizeof(text), "--%04i-%02i-%02i--%02i-%02i-%02i", time.tm_year + 1900,
                time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  return text;
}

std::string GetTimestamp()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FormatTimestamp(local);
}

std::string FormatMinutesSeconds(float seconds)
{
  const int minutes = static_cast<int>(seconds / 60.0f);
  const int whole = static_cast<int>(seconds);
  const int secs = whole % 60;
  // The remainder by the whole seconds is the fraction: 75.5 by 75 leaves 0.5, so 50. Under one
  // second that divisor would be 0.
  const int hundredths =
    whole == 0 ? static_cast<int>(seconds * 100.0f)
               : static_cast<int>(std::fmod(static_cast<double>(seconds), whole) * 100.0);
  std::string text = std::to_string(minutes) + ":";
  if (secs < 10)
    text += "0";
  text += std::to_string(secs) + ".";
  if (hundredths < 10)
    text += "0";
  text += std::to_string(hundredths);
  return text;
}
}
