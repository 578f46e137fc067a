#include "platform/LargeBlockHeap.h"

#include "support/Fork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Sanitizers bring an allocator of their own, which takes no such policy.
#if defined(__SANITIZE_ADDRESS__)
#define EH_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EH_OWN_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__) && !defined(EH_OWN_ALLOCATOR)
namespace
{
// The address range of the process's heap: the mappings "[heap]" in
// /proc/self/maps (advice splits the heap into several).
bool HeapRange(std::uintptr_t& begin, std::uintptr_t& end)
{
  std::ifstream maps("/proc/self/maps");
  std::string line;
  bool found = false;
  while (std::getline(maps, line))
  {
    if (line.find("[heap]") == std::string::npos)
      continue;
    std::istringstream in(line);
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    if (!(in >> std::hex >> from >> dash >> to))
      return false;
    begin = found ? std::min(begin, from) : from;
    end = found ? std::max(end, to) : to;
    found = true;
  }
  return found;
}
}

TEST(LargeBlockHeap, TargetSizedBlocksComeFromTheHeapInsideTheHugePageRange)
{
  const Platform::LargeBlockHeapResult result = Platform::PrepareLargeBlockHeap();
  ASSERT_TRUE(result.HeapPolicySet);
  // A second call changes nothing.
  const Platform::LargeBlockHeapResult again = Platform::PrepareLargeBlockHeap();
  EXPECT_EQ(again.HugePageBegin, result.HugePageBegin);
  EXPECT_EQ(again.HugePageBytes, result.HugePageBytes);

  const auto rangeBegin = reinterpret_cast<std::uintptr_t>(result.HugePageBegin);
  const std::uintptr_t rangeEnd = rangeBegin + result.HugePageBytes;
  // Sizes of render targets (1024 x 768 and 1920 x 1080 in 4 bytes) and the
  // largest heap block.
  for (const std::size_t size : {std::size_t(1024 * 768 * 4), std::size_t(1920 * 1080 * 4),
                                 Platform::kLargestHeapBlock - 65536})
  {
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    std::uintptr_t heapBegin = 0;
    std::uintptr_t heapEnd = 0;
    ASSERT_TRUE(HeapRange(heapBegin, heapEnd));
    EXPECT_TRUE(address >= heapBegin && address + size <= heapEnd) << size;
    if (result.HugePageBytes > 0)
    {
      EXPECT_TRUE(address < rangeEnd && address + size > rangeBegin) << size;
    }
    std::free(block);
  }
}

TEST(LargeBlockHeap, BlocksWrittenWhileTheHeapIsBackedAheadKeepTheirBytes)
{
  // The backing thread runs through the first part of the heap while blocks
  // there are handed out and written: none of their bytes may change.
  const Platform::LargeBlockHeapResult result = Platform::PrepareLargeBlockHeap();
  ASSERT_TRUE(result.HeapPolicySet);
  EXPECT_LE(result.PrefaultBytes, result.HugePageBytes);
  std::vector<std::pair<unsigned char*, std::size_t>> blocks;
  for (int i = 0; i < 48; ++i)
  {
    const std::size_t size = (std::size_t(1) << 20) + std::size_t(i) * 40000;
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x40 + i, size);
    blocks.emplace_back(block, size);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (std::size_t i = 0; i < blocks.size(); ++i)
  {
    const auto [block, size] = blocks[i];
    const auto expected = static_cast<unsigned char>(0x40 + i);
    std::size_t changed = 0;
    for (std::size_t at = 0; at < size; ++at)
      changed += block[at] != expected;
    EXPECT_EQ(changed, 0u) << "block " << i;
    std::free(block);
  }
}

// The heap of the C library a small block comes from: 0 for the main
// arena's; another arena's blocks are marked so in the size word before
// them, and lie in heaps aligned to the largest size of one (64 MB),
// whose start tells them apart (each arena here has one heap).
namespace
{
std::uintptr_t HeapOf(const void* block)
{
  constexpr std::uintptr_t kNotMainArena = 0x4;
  constexpr std::uintptr_t kHeapAlignment = std::uintptr_t(64) << 20;
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t size =
    *reinterpret_cast<const std::uintptr_t*>(address - sizeof(std::uintptr_t));
  return (size & kNotMainArena) ? address & ~(kHeapAlignment - 1) : 0;
}
}

// Each thread that allocated got an arena of its own, up to eight per
// processor, each reserving 64 MB of address space: the driver's and the
// text library's threads took two gigabytes of it, and under a limit of the
// address space the game could not start.  The threads now share a few.
TEST(LargeBlockHeap, ManyThreadsShareAFewArenas)
{
  TestSupport::ChildWork child([]() -> std::string {
    ::unsetenv("MALLOC_ARENA_MAX");
    Platform::PrepareLargeBlockHeap();
    constexpr int kThreads = 24;
    std::atomic<int> holding{0};
    std::mutex heapsLock;
    std::set<std::uintptr_t> heaps;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&holding, &heapsLock, &heaps] {
        void* block = std::malloc(1000);
        {
          const std::lock_guard<std::mutex> lock(heapsLock);
          heaps.insert(HeapOf(block));
        }
        ++holding;
        // Every thread holds its block until all hold one, so that none
        // hands its arena on to the next.
        while (holding.load() < kThreads)
          std::this_thread::yield();
        std::free(block);
      });
    for (std::thread& thread : threads)
      thread.join();
    return std::to_string(heaps.size()) + " arenas";
  });
  EXPECT_EQ(child.Outcome(), std::to_string(Platform::kMallocArenas) + " arenas");
}

TEST(LargeBlockHeap, AFreedTargetsMemoryIsTakenByTheNextOfItsSize)
{
  Platform::PrepareLargeBlockHeap();
  const std::size_t size = 1024 * 768 * 4;
  void* first = std::malloc(size);
  ASSERT_NE(first, nullptr);
  std::memset(first, 2, size);
  std::free(first);
  void* second = std::malloc(size);
  EXPECT_EQ(second, first);
  std::free(second);
  // Blocks above the largest heap block are still given.
  void* huge = std::malloc(Platform::kLargestHeapBlock * 2);
  EXPECT_NE(huge, nullptr);
  std::free(huge);
}
#endif
