// The allocator of the broad-phase tree's node lines: small and large
// blocks come aligned and whole, and a vector grows through them keeping
// its contents.
#include "physics/LargePageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Sixteen four-byte ints fill the 64-byte alignment exactly, so consecutive lines have no padding
// between them.
struct alignas(64) Line
{
  int values[16];
};

bool AlignedTo(const void* p, std::size_t alignment)
{
  return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}
}

TEST(LargePageAllocatorTest, BlocksOfEverySizeAreAlignedAndWritable)
{
  constexpr std::size_t kLargePage = std::size_t(2) << 20;
  struct Case
  {
    std::size_t bytes;
    std::size_t alignment;
    std::size_t expectedAlignment;
  };
  // The rows step across the switch at half a large page: one byte less asks for just the
  // requested 64, while half a page or more must start on a 2 MB boundary. The last size, three
  // pages and 5 bytes, is not a whole number of pages.
  const Case cases[] = {
    {1, 1, alignof(std::max_align_t)},
    {100, 64, 64},
    {kLargePage / 2 - 1, 64, 64},
    {kLargePage / 2, 64, kLargePage},
    {3 * kLargePage + 5, 64, kLargePage},
  };
  for (const Case& c : cases)
  {
    void* block = Physics::TakeLargePageBlock(c.bytes, c.alignment);
    ASSERT_NE(block, nullptr) << c.bytes << " bytes";
    EXPECT_TRUE(AlignedTo(block, c.expectedAlignment)) << c.bytes << " bytes";
    // Writes the whole block, so one shorter than requested is overrun here.
    std::memset(block, 0xab, c.bytes);
    EXPECT_EQ(static_cast<unsigned char*>(block)[c.bytes - 1], 0xab);
    Physics::ReturnLargePageBlock(block);
  }
}

TEST(LargePageAllocatorTest, AVectorGrowsPastALargePageKeepingItsContents)
{
  std::vector<Line, Physics::LargePageAllocator<Line>> lines;
  // 40000 lines of 64 bytes are 2,560,000 bytes, more than the 2,097,152 of one large page. The
  // vector is not reserved, so it moves its lines through many block sizes on the way. Marking the
  // first and last int of a line shows a copy cut short at either end.
  for (int i = 0; i < 40000; ++i)
  {
    Line line{};
    line.values[0] = i;
    line.values[15] = -i;
    lines.push_back(line);
    ASSERT_TRUE(AlignedTo(lines.data(), alignof(Line)));
  }
  for (int i = 0; i < 40000; ++i)
  {
    ASSERT_EQ(lines[static_cast<std::size_t>(i)].values[0], i);
    ASSERT_EQ(lines[static_cast<std::size_t>(i)].values[15], -i);
  }
  EXPECT_TRUE(AlignedTo(lines.data(), std::size_t(2) << 20)) << "2.5 MB of lines";
}
