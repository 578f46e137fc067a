/*
 * Checks the text forms of durations and timestamps, and the random helpers that share one
 * process-wide generator. The exact-value tests seed that generator and a local std::mt19937 alike
 * and compare results draw by draw, so both sides must draw in the same order. The range tests
 * need no seed and check only bounds.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace
{
// Runs the body with the process-wide generator seeded, then reseeds it
// unpredictably again.
template <typename Body>
void WithSeed(unsigned seed, Body body)
{
  Util::RandomGenerator().seed(seed);
  body();
  // Without this, later tests would continue the fixed sequence; an exception from the body skips
  // it.
  Util::RandomGenerator().seed(std::random_device{}());
}
}

TEST(FormatMinutesSeconds, WritesMinutesSecondsAndHundredths)
{
  const struct
  {
    float seconds;
    const char* text;
  } cases[] = {
    {75.5f, "1:15.50"},     {5.25f, "0:05.25"},   {0.5f, "0:00.50"},
    {0.0f, "0:00.00"},      {60.0f, "1:00.00"},   {125.0f, "2:05.00"},
    {3599.75f, "59:59.75"}, {9.0625f, "0:09.06"}, {0.0625f, "0:00.06"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Util::FormatMinutesSeconds(c.seconds), c.text) << c.seconds;
}

TEST(Timestamp, IsDashSeparatedAndZeroPadded)
{
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so month 2 is March.
  time.tm_year = 2016 - 1900;
  time.tm_mon = 2;
  time.tm_mday = 1;
  time.tm_hour = 14;
  time.tm_min = 5;
  time.tm_sec = 9;
  EXPECT_EQ(Util::FormatTimestamp(time), "--2016-03-01--14-05-09");
  EXPECT_TRUE(std::regex_match(Util::GetTimestamp(),
                               std::regex("--\\d{4}-\\d\\d-\\d\\d--\\d\\d-\\d\\d-\\d\\d")));
}

TEST(RandomNumbers, FollowTheStandardDistributionsOfTheGenerator)
{
  WithSeed(1234, [] {
    std::mt19937 reference(1234);
    for (int i = 0; i < 200; ++i)
    {
      const int expected = std::uniform_int_distribution<int>(-5, 9)(reference);
      // The upper bound is exclusive here but inclusive in the standard distribution, hence 10
      // against 9.
      EXPECT_EQ(Util::RandomInt(-5, 10), expected);
    }
    for (int i = 0; i < 200; ++i)
    {
      // One 32-bit draw divided by 2^32 lies in [0, 1), which scales to [2, 4).
      const double unit = static_cast<double>(reference()) / 4294967296.0;
      EXPECT_FLOAT_EQ(Util::RandomFloat(2.0f, 4.0f), static_cast<float>(2.0 + 2.0 * unit));
    }
  });
}

TEST(RandomNumbers, StayInTheirRanges)
{
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i)
  {
    EXPECT_EQ(Util::RandomInt(0, 1), 0);
    const int value = Util::RandomInt(-3, 3);
    EXPECT_GE(value, -3);
    EXPECT_LT(value, 3);
    seen.insert(value);
    const float f = Util::RandomFloat(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LT(f, 1.0f);
  }
  // The six values are -3 to 2.
  EXPECT_EQ(seen.size(), 6u);
  // An empty range gives its minimum.
  EXPECT_EQ(Util::RandomInt(5, 5), 5);
  // A reversed range also gives its first argument.
  EXPECT_EQ(Util::RandomInt(5, 3), 5);
}

TEST(RandomNumbers, FillRandomDrawsBelowEachEntry)
{
  WithSeed(99, [] {
    std::mt19937 reference(99);
    unsigned values[] = {1, 2, 0, 1000};
    EXPECT_EQ(Util::FillRandom(4, values), values);
    EXPECT_EQ(values[0], std::uniform_int_distribution<unsigned>(0, 0)(reference));
    EXPECT_EQ(values[1], std::uniform_int_distribution<unsigned>(0, 1)(reference));
    // An entry of 0 sets no bound and takes the raw draw.
    EXPECT_EQ(values[2], static_cast<unsigned>(reference()));
    EXPECT_EQ(values[3], std::uniform_int_distribution<unsigned>(0, 999)(reference));
  });
  unsigned values[] = {1, 2};
  Util::FillRandom(2, values);
  EXPECT_EQ(values[0], 0u);
  EXPECT_LE(values[1], 1u);
}
