#include "core/PageMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using Engine::PageMap;

namespace
{
using Map = PageMap<int>;

constexpr std::uintptr_t kKiB = 1024;
constexpr std::uintptr_t kMiB = 1024 * kKiB;
// Far from address zero, so that "just before a range" is a real address.
constexpr std::uintptr_t kBase = 64 * 1024 * kMiB;

// The record of the range holding the address, -1 for none, -2 when the map
// says it may not know.
int RecordAt(const Map& map, std::uintptr_t address)
{
  bool complete = true;
  const Map::Range* range = map.Find(address, complete);
  if (range)
    return range->record;
  return complete ? -1 : -2;
}
}

TEST(PageMap, FindsTheRangeOfEveryAddressAndNothingBetween)
{
  const auto map = std::make_unique<Map>();
  // Pages of a few megabytes, small ones sharing granules, a gap, a page
  // ending exactly at the next one's start.
  ASSERT_TRUE(map->Add(kBase, 3 * kMiB + 8, 1));
  ASSERT_TRUE(map->Add(kBase + 3 * kMiB + 8, 40 * kKiB, 2));
  ASSERT_TRUE(map->Add(kBase + 3 * kMiB + 48 * kKiB, 16, 3));
  ASSERT_TRUE(map->Add(kBase + 9 * kMiB, 518976, 4));
  EXPECT_EQ(map->Count(), 4u);

  const struct
  {
    std::uintptr_t address;
    int record;
  } cases[] = {
    {kBase - 1, -1},
    {kBase, 1},
    {kBase + 3 * kMiB + 7, 1},
    {kBase + 3 * kMiB + 8, 2},
    {kBase + 3 * kMiB + 40 * kKiB + 7, 2},
    {kBase + 3 * kMiB + 40 * kKiB + 8, -1},
    {kBase + 3 * kMiB + 48 * kKiB, 3},
    {kBase + 3 * kMiB + 48 * kKiB + 16, -1},
    {kBase + 9 * kMiB - 1, -1},
    {kBase + 9 * kMiB + 518975, 4},
    {kBase + 9 * kMiB + 518976, -1},
    {kBase + 100 * kMiB, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecordAt(*map, c.address), c.record) << std::hex << c.address - kBase;
}

TEST(PageMap, AGranuleOfManyRangesIsSearchedInTheList)
{
  // Five tiny ranges in one granule: more than a table slot names.
  const auto map = std::make_unique<Map>();
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(map->Add(kBase + static_cast<std::uintptr_t>(i) * 64, 32, i));
  for (int i = 0; i < 5; ++i)
  {
    const std::uintptr_t start = kBase + static_cast<std::uintptr_t>(i) * 64;
    EXPECT_EQ(RecordAt(*map, start + 31), i);
    EXPECT_EQ(RecordAt(*map, start + 32), -1);
  }
}

TEST(PageMap, RangesTheTableCannotHoldAreStillFound)
{
  // One range larger than the table's 256 MiB, then a small one: both are
  // found (through the list), and addresses outside stay in no range.
  const auto map = std::make_unique<Map>();
  ASSERT_TRUE(map->Add(kBase, 300 * kMiB, 1));
  ASSERT_TRUE(map->Add(kBase + 400 * kMiB, kMiB, 2));
  EXPECT_EQ(RecordAt(*map, kBase + 299 * kMiB), 1);
  EXPECT_EQ(RecordAt(*map, kBase + 400 * kMiB + 5), 2);
  EXPECT_EQ(RecordAt(*map, kBase + 350 * kMiB), -1);
}

TEST(PageMap, AFullListRefusesRangesAndStopsAnsweringNone)
{
  const auto map = std::make_unique<Map>();
  for (std::size_t i = 0; i < Map::kCapacity; ++i)
    ASSERT_TRUE(map->Add(kBase + i * kMiB, kKiB, static_cast<int>(i)));
  EXPECT_EQ(RecordAt(*map, kBase + 5 * kMiB + 3), 5);
  // An address in no held range may now lie in a refused one.
  EXPECT_FALSE(map->Add(kBase + 500 * kMiB, kKiB, 99));
  EXPECT_EQ(map->Count(), Map::kCapacity);
  EXPECT_EQ(RecordAt(*map, kBase + 500 * kMiB), -2);
  EXPECT_EQ(RecordAt(*map, kBase + 5 * kMiB + 3), 5);
}
