// The data-file text of a rotation: saving what was read and reading it again
// gives the same text, angles as typed stay as typed, and the rotation moves
// by no more than a few thousandths of a degree.
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "math/MathText.h"

using namespace Math;

namespace
{
std::string Written(const Quaternion& q)
{
  std::ostringstream text;
  Write(text, q);
  return text.str();
}

Quaternion ReadText(const std::string& text)
{
  std::istringstream stream(text);
  Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
  EXPECT_TRUE(Read(stream, q)) << text;
  return q;
}

// The angle in degrees of the turn between two rotations.
double DegreesBetween(const Quaternion& a, const Quaternion& b)
{
  const double la = a.Length(), lb = b.Length();
  double minus = 0.0, plus = 0.0;
  for (int i = 0; i < 4; ++i)
  {
    const double p = a.Data()[i] / la, q = b.Data()[i] / lb;
    minus += (p - q) * (p - q);
    plus += (p + q) * (p + q);
  }
  // The chord between the unit quaternions is 2 sin(angle / 4).
  return 4.0 * std::asin(std::min(1.0, std::sqrt(std::min(minus, plus)) / 2.0)) * 57.29577951;
}

// Writes what was read, reads that and writes again: the texts must match and
// the rotation must have stayed put.
void ExpectStable(const std::string& typed, double tolerance = 0.003)
{
  const Quaternion read = ReadText(typed);
  const std::string first = Written(read);
  const Quaternion again = ReadText(first);
  EXPECT_EQ(Written(again), first) << typed;
  EXPECT_LE(DegreesBetween(read, again), tolerance) << typed << " written as " << first;
}
}

TEST(QuaternionText, SavesSettleAfterTheFirstWrite)
{
  struct Case
  {
    const char* typed;
    const char* written;
  };
  const Case cases[] = {
    // Angles as typed stay as typed (the fuzzer's first finding wrote
    // "2.66804e-08 45 1", then "5.33608e-08 45 1").
    {"{0 45 1}", "{ 0 45 1 }"},
    {"{ 10 20 30 }", "{ 10 20 30 }"},
    {"{ 12.5 -45 0.25 }", "{ 12.5 -45 0.25 }"},
    {"{ 0.12345 1 2 }", "{ 0.12345 1 2 }"},
    {"{ 0 180 0 }", "{ 0 180 0 }"},
    {"{ 0 0 -180 }", "{ 0 0 180 }"},
    // Close to the pole, but still told apart from it.
    {"{ 88 10 20 }", "{ 88 10 20 }"},
    {"{ 89.9 10 20 }", "{ 89.9 10 20 }"},
    {"{ 89.99 30 20 }", "{ 89.99 30 20 }"},
    {"{ -89.99 -30 120 }", "{ -89.99 -30 120 }"},
    // At the pole yaw and roll are one turn: it goes into the roll.
    {"{ 90 30 20 }", "{ 90 0 -10 }"},
    {"{ -90 10 20 }", "{ -90 0 30 }"},
    {"{ -89.9999 10 20 }", "{ -90 0 30 }"},
    // Other spellings of a turn are written in the principal range.
    {"{ 180 0 0 }", "{ 0 180 180 }"},
    {"{ 720 0 0 }", "{ 0 0 0 }"},
    {"{ 0 720 -720 }", "{ 0 0 0 }"},
    {"{ 1e-07 -3e-9 0 }", "{ 0 0 0 }"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(Written(ReadText(c.typed)), c.written) << c.typed;
    ExpectStable(c.typed);
  }
  // Large and odd values still settle.
  for (const char* typed :
       {"{ 123.456789 1 2 }", "{ 1e30 5 5 }", "{ 3e38 -7 0.001 }", "{ 45 45 45 }"})
    ExpectStable(typed);
}

TEST(QuaternionText, SavesSettleForAnyAngles)
{
  std::mt19937 random(35);
  std::uniform_real_distribution<double> anyAngle(-360.0, 360.0), unit(-1.0, 1.0);
  for (int i = 0; i < 3000; ++i)
  {
    double pitch = anyAngle(random);
    if (i % 2 == 1)
    {
      // Near the pole, from a few degrees down to a millionth.
      pitch = (i % 4 == 1 ? 90.0 : -90.0) + unit(random) * std::pow(10.0, 1 - i % 8);
    }
    std::ostringstream typed;
    typed.precision(9);
    typed << "{ " << pitch << ' ' << anyAngle(random) << ' ' << anyAngle(random) << " }";
    ExpectStable(typed.str());
  }
  // Rotations that never came from a text (scripts, physics) settle too.
  std::normal_distribution<float> component;
  for (int i = 0; i < 1000; ++i)
  {
    const Quaternion q(component(random), component(random), component(random), component(random));
    const std::string first = Written(q);
    EXPECT_EQ(Written(ReadText(first)), first);
    EXPECT_LE(DegreesBetween(q, ReadText(first)), 0.003) << first;
  }
}
