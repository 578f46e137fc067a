#include "CoreTestSupport.h"

#include "core/GameLog.h"
#include "core/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using Engine::MemoryManager;

namespace
{
using Weights = MemoryManager::Weights;

bool Aligned16(const void* p)
{
  return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

// Only class 0, with pages of 64 blocks: small enough to fill.
std::unique_ptr<MemoryManager> SmallClassZeroManager()
{
  const Weights weights = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  return std::make_unique<MemoryManager>(64 * MemoryManager::BlockBytes(0), weights);
}

// Only the first-fit pool, with a page of the whole budget.
std::unique_ptr<MemoryManager> FirstFitOnlyManager(std::size_t budget)
{
  const Weights weights = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::make_unique<MemoryManager>(budget, weights);
}

// First-fit blocks are carved in multiples of 16 bytes.
std::size_t FirstFitNeed(std::size_t size)
{
  return (size + 8 + 15) / 16 * 16;
}
}

TEST(MemoryManagerPages, TheSizeRuleGivesTheTablesPageSizes)
{
  // Block sizes as payload + 8-byte header; the rule must give these pages.
  const std::size_t blocks[] = {16, 24, 40, 72, 136, 264, 520, 1032};
  const std::size_t pages[] = {13150448, 23013288, 692160,  10035936,
                               518976,   1384416,  1211600, 1210536};
  std::size_t shareSum = 0;
  for (int c = 0; c < 8; ++c)
  {
    const std::size_t share =
      MemoryManager::Share(52428800, MemoryManager::kDefaultWeights[c], 303);
    shareSum += share;
    EXPECT_EQ(MemoryManager::PageBytesForShare(share, blocks[c]), pages[c]) << "class " << c;
  }
  EXPECT_EQ(52428800 - shareSum, 1211230u);
}

TEST(MemoryManagerPages, RoundingKeepsAtLeastOneBlock)
{
  EXPECT_EQ(MemoryManager::PageBytesForShare(0, 16), 0u);
  EXPECT_EQ(MemoryManager::PageBytesForShare(5, 16), 16u);  // one block even when overshooting
  EXPECT_EQ(MemoryManager::PageBytesForShare(32, 16), 32u); // exact fit
  EXPECT_EQ(MemoryManager::PageBytesForShare(40, 16), 32u); // 48 overshoots by 8: round down
  EXPECT_EQ(MemoryManager::PageBytesForShare(39, 16), 48u); // 48 overshoots by 9: round up
  EXPECT_EQ(MemoryManager::Share(SIZE_MAX, 7, 303),
            SIZE_MAX / 303 * 7 + (SIZE_MAX % 303) * 7 / 303);
}

TEST(MemoryManagerPages, AManagerLaysOutAlignedPagesByTheRule)
{
  MemoryManager manager;
  const std::size_t strides[] = {16, 32, 48, 80, 144, 272, 528, 1040};
  for (int c = 0; c < 8; ++c)
  {
    EXPECT_EQ(MemoryManager::BlockBytes(c), strides[c]);
    const std::size_t share =
      MemoryManager::Share(52428800, MemoryManager::kDefaultWeights[c], 303);
    EXPECT_EQ(manager.PageBytes(c), MemoryManager::PageBytesForShare(share, strides[c]));
    EXPECT_EQ(manager.PageBytes(c) % strides[c], 0u);
    EXPECT_EQ(manager.PageCount(c), 1u);
  }
  EXPECT_EQ(manager.PageBytes(8), 1211230u);
  EXPECT_EQ(manager.PageCount(8), 1u);
}

TEST(MemoryManagerClasses, EachSizeGoesToTheSmallestClassThatHoldsIt)
{
  MemoryManager manager;
  const struct
  {
    std::size_t size;
    int sizeClass;
  } cases[] = {
    {0, 0},    {1, 0},    {8, 0},    {9, 1},      {16, 1},      {17, 2},       {32, 2},  {33, 3},
    {64, 3},   {65, 4},   {128, 4},  {129, 5},    {256, 5},     {257, 6},      {512, 6}, {513, 7},
    {1024, 7}, {1025, 8}, {4000, 8}, {605607, 8}, {605608, -1}, {4000000, -1},
  };
  for (const auto& c : cases)
  {
    void* p = manager.Allocate(c.size);
    ASSERT_NE(p, nullptr) << c.size;
    EXPECT_TRUE(Aligned16(p)) << c.size;
    EXPECT_EQ(manager.ClassOf(p), c.sizeClass) << c.size;
    std::memset(p, 0xAB, c.size);
    const auto expected = c.sizeClass < 0 ? MemoryManager::ReleaseResult::NotPooled
                                          : MemoryManager::ReleaseResult::Released;
    EXPECT_EQ(manager.Release(p), expected) << c.size;
  }
}

TEST(MemoryManagerClasses, AClassWithoutPagesPassesToTheNextLarger)
{
  const Weights weights = {0, 1, 0, 0, 0, 0, 0, 0, 1};
  MemoryManager manager(100000, weights);
  void* p = manager.Allocate(4);
  EXPECT_EQ(manager.ClassOf(p), 1);
  void* q = manager.Allocate(20);
  EXPECT_EQ(manager.ClassOf(q), 8);
  manager.Release(p);
  manager.Release(q);
}

TEST(MemoryManagerClasses, WithoutAFirstFitPageLargerRequestsGoToMalloc)
{
  // Class 0 takes 1000 bytes, leaving 10 for the first-fit pool: too small
  // for any block.
  const Weights weights = {100, 0, 0, 0, 0, 0, 0, 0, 1};
  MemoryManager manager(1010, weights);
  EXPECT_EQ(manager.PageBytes(8), 0u);
  EXPECT_EQ(manager.PageCount(8), 0u);
  void* p = manager.Allocate(9);
  EXPECT_EQ(manager.ClassOf(p), -1);
  EXPECT_EQ(manager.Release(p), MemoryManager::ReleaseResult::NotPooled);
}

TEST(MemoryManagerClasses, TheMallocThresholdFollowsTheFirstFitPage)
{
  for (std::size_t budget : {std::size_t(52428800), std::size_t(303000), std::size_t(151500)})
  {
    MemoryManager manager(budget);
    // Twice the need (size + 8) must not exceed the first-fit page.
    const std::size_t largestPooled = manager.PageBytes(8) / 2 - 8;
    void* pooled = manager.Allocate(largestPooled);
    void* large = manager.Allocate(largestPooled + 1);
    EXPECT_EQ(manager.ClassOf(pooled), 8) << budget;
    EXPECT_EQ(manager.ClassOf(large), -1) << budget;
    EXPECT_TRUE(Aligned16(pooled) && Aligned16(large));
    EXPECT_EQ(manager.Release(pooled), MemoryManager::ReleaseResult::Released);
    EXPECT_EQ(manager.Release(large), MemoryManager::ReleaseResult::NotPooled);
  }
}

TEST(MemoryManagerStacks, ReleasedBlocksComeBackLastInFirstOut)
{
  auto manager = SmallClassZeroManager();
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i)
    blocks.push_back(manager->Allocate(8));
  EXPECT_EQ(manager->PageCount(0), 1u);

  // 33 releases: the stack keeps 32, the 33rd block is only marked free.
  for (int i = 0; i <= 32; ++i)
    EXPECT_EQ(manager->Release(blocks[i]), MemoryManager::ReleaseResult::Released);
  EXPECT_EQ(manager->ReleasedCount(0), 32u);
  EXPECT_FALSE(manager->InUse(blocks[32]));

  for (int i = 31; i >= 0; --i)
    EXPECT_EQ(manager->Allocate(8), blocks[i]);
  EXPECT_EQ(manager->ReleasedCount(0), 0u);

  // The scan around the hint finds the 33rd block; then the page is full.
  EXPECT_EQ(manager->Allocate(8), blocks[32]);
  void* onNewPage = manager->Allocate(8);
  EXPECT_EQ(manager->PageCount(0), 2u);
  EXPECT_EQ(manager->ClassOf(onNewPage), 0);
  for (void* p : blocks)
    manager->Release(p);
  manager->Release(onNewPage);
}

TEST(MemoryManagerStacks, ASecondReleaseChangesNothing)
{
  auto manager = SmallClassZeroManager();
  void* a = manager->Allocate(8);
  void* b = manager->Allocate(8);
  EXPECT_EQ(manager->Release(a), MemoryManager::ReleaseResult::Released);
  EXPECT_EQ(manager->Release(a), MemoryManager::ReleaseResult::AlreadyFree);
  EXPECT_EQ(manager->ReleasedCount(0), 1u);
  // The block is handed out once, not twice.
  void* first = manager->Allocate(8);
  void* second = manager->Allocate(8);
  EXPECT_EQ(first, a);
  EXPECT_NE(second, a);
  EXPECT_NE(second, b);
}

TEST(MemoryManagerStacks, AddressesInsideAPageThatAreNoBlockAreRefused)
{
  auto manager = SmallClassZeroManager();
  auto* first = static_cast<unsigned char*>(manager->Allocate(8));
  auto* second = static_cast<unsigned char*>(manager->Allocate(8));
  EXPECT_EQ(manager->Release(second + 4), MemoryManager::ReleaseResult::BadAddress);
  // The first block's payload minus 8 points its header into the page's link.
  EXPECT_EQ(manager->Release(first - 8), MemoryManager::ReleaseResult::BadAddress);
  EXPECT_TRUE(manager->InUse(first));
  EXPECT_TRUE(manager->InUse(second));

  auto ffManager = FirstFitOnlyManager(100000);
  auto* block = static_cast<unsigned char*>(ffManager->Allocate(2000));
  EXPECT_EQ(ffManager->Release(block + 16), MemoryManager::ReleaseResult::BadAddress);
  EXPECT_EQ(ffManager->Release(block), MemoryManager::ReleaseResult::Released);
  EXPECT_EQ(manager->Release(nullptr), MemoryManager::ReleaseResult::NotPooled);
}

// What the memory checks of other tests read: every block in use, of every
// page and pool, with its header; released ones, stacked or not, are free.
TEST(MemoryManagerPages, BytesInUseCountsTheBlocksInUseOfEveryPage)
{
  auto manager = SmallClassZeroManager();
  EXPECT_EQ(manager->BytesInUse(), 0u);
  std::vector<void*> blocks;
  for (int i = 0; i < 65; ++i)
    blocks.push_back(manager->Allocate(8));
  EXPECT_EQ(manager->PageCount(0), 2u);
  EXPECT_EQ(manager->BytesInUse(), 65 * MemoryManager::BlockBytes(0));
  // 32 releases stay on the thread's stack, 8 more are only marked free.
  for (int i = 0; i < 40; ++i)
    manager->Release(blocks[i]);
  EXPECT_EQ(manager->BytesInUse(), 25 * MemoryManager::BlockBytes(0));
  for (int i = 40; i < 65; ++i)
    manager->Release(blocks[i]);
  EXPECT_EQ(manager->BytesInUse(), 0u);

  auto firstFit = FirstFitOnlyManager(100000);
  void* large = firstFit->Allocate(2000);
  void* small = firstFit->Allocate(100);
  EXPECT_EQ(firstFit->BytesInUse(), FirstFitNeed(2000) + FirstFitNeed(100));
  firstFit->Release(large);
  EXPECT_EQ(firstFit->BytesInUse(), FirstFitNeed(100));
  firstFit->Release(small);
  EXPECT_EQ(firstFit->BytesInUse(), 0u);
}

TEST(MemoryManagerFirstFit, FreeNeighboursAreMergedAndSmallRestsStayWithTheBlock)
{
  auto manager = FirstFitOnlyManager(100000);
  auto* a = static_cast<unsigned char*>(manager->Allocate(2000));
  auto* b = static_cast<unsigned char*>(manager->Allocate(2000));
  auto* c = static_cast<unsigned char*>(manager->Allocate(2000));
  EXPECT_EQ(b, a + FirstFitNeed(2000));
  EXPECT_EQ(c, b + FirstFitNeed(2000));
  EXPECT_EQ(manager->BlockBytesOf(a), FirstFitNeed(2000));

  // a and b merge into one block; its rest of 512 bytes is not split off.
  manager->Release(a);
  manager->Release(b);
  void* merged = manager->Allocate(3500);
  EXPECT_EQ(merged, a);
  EXPECT_EQ(manager->BlockBytesOf(merged), 2 * FirstFitNeed(2000));

  // A block more than 1024 bytes larger than the need is split.
  manager->Release(merged);
  void* front = manager->Allocate(1500);
  EXPECT_EQ(front, a);
  EXPECT_EQ(manager->BlockBytesOf(front), FirstFitNeed(1500));
  void* rest = manager->Allocate(1500);
  EXPECT_EQ(rest, a + FirstFitNeed(1500));
  EXPECT_TRUE(Aligned16(rest));
  manager->Release(front);
  manager->Release(rest);
  manager->Release(c);

  // Everything free again: one merged block serves the largest pooled request.
  void* whole = manager->Allocate(manager->PageBytes(8) / 2 - 8);
  EXPECT_EQ(whole, a);
  EXPECT_EQ(manager->PageCount(8), 1u);
}

TEST(MemoryManagerFirstFit, AFullPageGetsANewPageBehindIt)
{
  auto manager = FirstFitOnlyManager(40000);
  std::vector<void*> blocks;
  for (int i = 0; i < 9; ++i)
    blocks.push_back(manager->Allocate(4000));
  EXPECT_EQ(manager->PageCount(8), 1u);
  blocks.push_back(manager->Allocate(4000));
  blocks.push_back(manager->Allocate(4000));
  EXPECT_EQ(manager->PageCount(8), 2u);
  for (void* p : blocks)
  {
    EXPECT_EQ(manager->ClassOf(p), 8);
    EXPECT_TRUE(Aligned16(p));
    EXPECT_EQ(manager->Release(p), MemoryManager::ReleaseResult::Released);
  }
}

// Requests start their scan past the pages that could not serve an earlier
// one; that shortcut must never hand out a later block than a scan from the
// first page would: a hole freed on an early page, or a small request that
// fits a page the larger ones passed by, is still found first.
TEST(MemoryManagerFirstFit, TheFirstBlockThatFitsIsTakenAfterManyFullPages)
{
  auto manager = FirstFitOnlyManager(40000);
  std::vector<void*> blocks;
  for (int i = 0; i < 20 * 9; ++i)
    blocks.push_back(manager->Allocate(4000));
  ASSERT_EQ(manager->PageCount(8), 20u);

  // A small request fits the rest of the first page, which the 4000-byte
  // requests passed by.
  auto* firstPageEnd = static_cast<unsigned char*>(blocks[8]) + FirstFitNeed(4000);
  EXPECT_EQ(manager->Allocate(100), firstPageEnd);

  // A block freed on the third page serves the next request of its size,
  // before the free room of the last page.
  manager->Release(blocks[2 * 9 + 4]);
  EXPECT_EQ(manager->Allocate(4000), blocks[2 * 9 + 4]);
  // Freed on the second page after the third served: the second is first.
  manager->Release(blocks[9 + 1]);
  manager->Release(blocks[2 * 9 + 5]);
  EXPECT_EQ(manager->Allocate(4000), blocks[9 + 1]);
  EXPECT_EQ(manager->Allocate(4000), blocks[2 * 9 + 5]);
  // Neither a larger request nor a new page is taken while a hole fits.
  EXPECT_EQ(manager->PageCount(8), 20u);
}

TEST(MemoryManagerFirstFit, AMergedBlockAbsorbsTheStartsOfItsNeighbours)
{
  auto manager = FirstFitOnlyManager(100000);
  auto* a = static_cast<unsigned char*>(manager->Allocate(2000));
  auto* b = static_cast<unsigned char*>(manager->Allocate(2000));
  void* c = manager->Allocate(2000);
  manager->Release(a);
  manager->Release(b);
  void* merged = manager->Allocate(3500);
  ASSERT_EQ(merged, a);
  // b's start lies inside the merged block now.
  EXPECT_EQ(manager->ClassOf(b), -1);
  EXPECT_EQ(manager->Release(b), MemoryManager::ReleaseResult::BadAddress);
  EXPECT_TRUE(manager->InUse(merged));
  EXPECT_EQ(manager->Release(merged), MemoryManager::ReleaseResult::Released);
  EXPECT_EQ(manager->Release(merged), MemoryManager::ReleaseResult::AlreadyFree);
  manager->Release(c);
}

TEST(MemoryManagerPages, BlocksOnManyPagesAreAllFound)
{
  // Far more pages than releases look up directly, many of them sharing
  // address ranges of a megabyte.
  for (const bool firstFit : {false, true})
  {
    auto manager = firstFit ? FirstFitOnlyManager(40000) : SmallClassZeroManager();
    const std::size_t size = firstFit ? 4000 : 8;
    const int sizeClass = firstFit ? 8 : 0;
    std::vector<void*> blocks;
    for (int i = 0; i < 100 * (firstFit ? 9 : 64); ++i)
      blocks.push_back(manager->Allocate(size));
    EXPECT_EQ(manager->PageCount(sizeClass), 100u) << firstFit;
    for (void* p : blocks)
      EXPECT_EQ(manager->ClassOf(p), sizeClass);
    auto* last = static_cast<unsigned char*>(blocks.back());
    EXPECT_EQ(manager->Release(last + 4), MemoryManager::ReleaseResult::BadAddress);
    void* foreign = std::malloc(64);
    EXPECT_EQ(manager->ClassOf(foreign), -1);
    EXPECT_EQ(manager->Release(foreign), MemoryManager::ReleaseResult::NotPooled);
    for (void* p : blocks)
      EXPECT_EQ(manager->Release(p), MemoryManager::ReleaseResult::Released);
    for (void* p : blocks)
      EXPECT_FALSE(manager->InUse(p));
  }
}

TEST(MemoryManagerThreads, LargeBlocksFromTwoThreadsStayApartAndIntact)
{
  MemoryManager manager;
  std::atomic<int> corrupted{0};
  std::atomic<int> misaligned{0};
  auto work = [&](unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> sizes(1025, 700000);
    struct Live
    {
      unsigned char* p;
      std::size_t size;
    };
    std::vector<Live> live;
    const auto pattern = static_cast<unsigned char>(seed);
    auto releaseOne = [&](std::size_t index) {
      const Live block = live[index];
      for (std::size_t i = 0; i < block.size; i += 97)
        if (block.p[i] != pattern)
          ++corrupted;
      manager.Release(block.p);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
    };
    for (int round = 0; round < 3000; ++round)
    {
      if (live.size() >= 12 || (!live.empty() && random() % 3 == 0))
        releaseOne(random() % live.size());
      const std::size_t size = sizes(random);
      auto* p = static_cast<unsigned char*>(manager.Allocate(size));
      if (!Aligned16(p))
        ++misaligned;
      std::memset(p, pattern, size);
      live.push_back({p, size});
    }
    while (!live.empty())
      releaseOne(live.size() - 1);
  };
  std::thread first(work, 0x11u);
  std::thread second(work, 0x77u);
  first.join();
  second.join();
  EXPECT_EQ(corrupted.load(), 0);
  EXPECT_EQ(misaligned.load(), 0);

  // With everything released the free blocks merge back together.
  const std::size_t pages = manager.PageCount(8);
  void* whole = manager.Allocate(manager.PageBytes(8) / 2 - 8);
  EXPECT_EQ(manager.ClassOf(whole), 8);
  EXPECT_EQ(manager.PageCount(8), pages);
  manager.Release(whole);
}

TEST(MemoryManagerThreads, BlocksStackedByOneThreadAreNotHandedOutByAnother)
{
  auto manager = SmallClassZeroManager();
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i)
    blocks.push_back(manager->Allocate(8));
  // The page is full; this thread stacks 32 released blocks.
  for (int i = 0; i < 32; ++i)
    manager->Release(blocks[i]);
  EXPECT_EQ(manager->ReleasedCount(0), 32u);

  void* other = nullptr;
  std::thread([&] { other = manager->Allocate(8); }).join();
  for (int i = 0; i < 32; ++i)
    EXPECT_NE(other, blocks[i]) << i;
  EXPECT_EQ(manager->PageCount(0), 2u);

  for (int i = 31; i >= 0; --i)
    EXPECT_EQ(manager->Allocate(8), blocks[i]);
  for (void* p : blocks)
    manager->Release(p);
  manager->Release(other);
}

TEST(MemoryManagerThreads, AnEndingThreadGivesItsStackedBlocksBack)
{
  auto manager = SmallClassZeroManager();
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i)
    blocks.push_back(manager->Allocate(8));

  std::size_t countedWhileAlive = 0;
  std::thread([&] {
    for (void* p : blocks)
      EXPECT_EQ(manager->Release(p), MemoryManager::ReleaseResult::Released);
    countedWhileAlive = manager->ReleasedCount(0);
  }).join();
  EXPECT_EQ(countedWhileAlive, 32u);
  EXPECT_EQ(manager->ReleasedCount(0), 0u);
  for (void* p : blocks)
  {
    EXPECT_FALSE(manager->InUse(p));
    EXPECT_EQ(manager->Release(p), MemoryManager::ReleaseResult::AlreadyFree);
  }

  // Every block is free again and found by the scan: no new page.
  std::vector<void*> again;
  for (int i = 0; i < 64; ++i)
    again.push_back(manager->Allocate(8));
  EXPECT_EQ(manager->PageCount(0), 1u);
  for (void* p : again)
    manager->Release(p);
}

TEST(MemoryManagerThreads, TheReleasedCountAddsTheStacksOfEveryThread)
{
  MemoryManager manager;
  std::vector<void*> mine;
  for (int i = 0; i < 3; ++i)
    mine.push_back(manager.Allocate(40));
  for (void* p : mine)
    manager.Release(p);

  std::atomic<bool> stacked{false};
  std::atomic<bool> done{false};
  std::thread other([&] {
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i)
      blocks.push_back(manager.Allocate(40));
    for (void* p : blocks)
      manager.Release(p);
    stacked = true;
    while (!done)
      std::this_thread::yield();
  });
  while (!stacked)
    std::this_thread::yield();
  EXPECT_EQ(manager.ReleasedCount(3), 8u);
  done = true;
  other.join();
  EXPECT_EQ(manager.ReleasedCount(3), 3u);
  EXPECT_EQ(manager.ReleasedCount(0), 0u);
}

TEST(MemoryManagerThreads, SmallBlocksPassedBetweenThreadsStayIntact)
{
  // Each thread allocates small blocks, fills them with its pattern and hands
  // half of them to the next thread, which checks and releases them.
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  MemoryManager manager;
  struct Handed
  {
    unsigned char* p;
    std::size_t size;
    unsigned char pattern;
  };
  std::vector<std::vector<Handed>> inboxes(kThreads);
  std::vector<std::unique_ptr<std::mutex>> locks;
  for (int i = 0; i < kThreads; ++i)
    locks.push_back(std::make_unique<std::mutex>());
  std::atomic<int> corrupted{0};
  std::atomic<int> misaligned{0};
  auto check = [&](const Handed& block) {
    for (std::size_t i = 0; i < block.size; ++i)
      if (block.p[i] != block.pattern)
      {
        ++corrupted;
        break;
      }
    manager.Release(block.p);
  };
  auto work = [&](int index) {
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 1u);
    const auto pattern = static_cast<unsigned char>(0x31 * (index + 1));
    std::vector<Handed> own;
    for (int round = 0; round < kRounds; ++round)
    {
      const std::size_t size = 1 + random() % 1024;
      auto* p = static_cast<unsigned char*>(manager.Allocate(size));
      if (!Aligned16(p))
        ++misaligned;
      std::memset(p, pattern, size);
      const Handed block{p, size, pattern};
      if (random() % 2)
      {
        std::lock_guard<std::mutex> lock(*locks[static_cast<std::size_t>((index + 1) % kThreads)]);
        inboxes[static_cast<std::size_t>((index + 1) % kThreads)].push_back(block);
      }
      else
        own.push_back(block);
      if (own.size() > 64)
      {
        check(own.front());
        own.erase(own.begin());
      }
      if (round % 16 == 0)
      {
        std::vector<Handed> received;
        {
          std::lock_guard<std::mutex> lock(*locks[static_cast<std::size_t>(index)]);
          received.swap(inboxes[static_cast<std::size_t>(index)]);
        }
        for (const Handed& block : received)
          check(block);
      }
    }
    for (const Handed& block : own)
      check(block);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back(work, i);
  for (std::thread& thread : threads)
    thread.join();
  // What is left is released on a thread that ends too.
  std::thread([&] {
    for (const auto& inbox : inboxes)
      for (const Handed& block : inbox)
        check(block);
  }).join();
  EXPECT_EQ(corrupted.load(), 0);
  EXPECT_EQ(misaligned.load(), 0);
  // The threads have ended: nothing is left on any stack.
  for (int c = 0; c < 8; ++c)
    EXPECT_EQ(manager.ReleasedCount(c), 0u) << c;
}

TEST(MemoryManagerThreads, AThreadUsingManyManagersLosesNoBlock)
{
  // More managers than a thread keeps stacks for at once: the stacks of the
  // one given up become free blocks of their manager.
  std::vector<std::unique_ptr<MemoryManager>> managers;
  std::vector<void*> blocks;
  for (int i = 0; i < 6; ++i)
  {
    managers.push_back(SmallClassZeroManager());
    blocks.push_back(managers.back()->Allocate(8));
  }
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(managers[i]->Release(blocks[i]), MemoryManager::ReleaseResult::Released);
  std::size_t stacked = 0;
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_FALSE(managers[i]->InUse(blocks[i])) << i;
    stacked += managers[i]->ReleasedCount(0);
  }
  EXPECT_GE(stacked, 4u);
  EXPECT_LT(stacked, 6u);
  // Every manager hands its block out again.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(managers[i]->Allocate(8), blocks[i]) << i;
}

TEST(MemoryManagerThreads, ANewManagerStartsWithEmptyStacks)
{
  // A manager made where a destroyed one was does not inherit its stacks.
  alignas(MemoryManager) unsigned char storage[sizeof(MemoryManager)];
  auto* first = new (storage)
    MemoryManager(64 * MemoryManager::BlockBytes(0), Weights{1, 0, 0, 0, 0, 0, 0, 0, 0});
  first->Release(first->Allocate(8));
  EXPECT_EQ(first->ReleasedCount(0), 1u);
  first->~MemoryManager();
  auto* second = new (storage)
    MemoryManager(64 * MemoryManager::BlockBytes(0), Weights{1, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(second->ReleasedCount(0), 0u);
  void* p = second->Allocate(8);
  EXPECT_TRUE(second->InUse(p));
  EXPECT_EQ(second->Release(p), MemoryManager::ReleaseResult::Released);
  EXPECT_EQ(second->ReleasedCount(0), 1u);
  second->~MemoryManager();
}

namespace
{
int g_PagesLeft = 0;

void* LimitedPages(std::size_t bytes)
{
  return g_PagesLeft-- > 0 ? std::calloc(1, bytes) : nullptr;
}

void FreePage(void* page)
{
  std::free(page);
}
}

TEST(MemoryManagerFailure, APageThatCannotBeHadIsReportedOnceIgnored)
{
  TestSupport::TemporaryFolder folder{"eh-core"};
  CoreTest::ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", "ignore");
  GameLog::Destroy();
  GameLog::Get().Open(folder / "GameLog.log");

  g_PagesLeft = 1;
  const Weights weights = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  MemoryManager manager(4 * MemoryManager::BlockBytes(0), weights,
                        MemoryManager::PageSource{&LimitedPages, &FreePage});
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i)
    blocks.push_back(manager.Allocate(8));
  EXPECT_EQ(manager.Allocate(8), nullptr);
  EXPECT_EQ(manager.Allocate(8), nullptr);
  const std::string log = TestSupport::ReadFile(folder / "GameLog.log");
  const std::string entry = "[FATAL] Out of memory.  Sorry.\n"
                            "Function: Engine::MemoryManager::AllocatePage\nMemoryManager\nLine: ";
  EXPECT_EQ(log.rfind(entry, 0), 0u) << log;
  EXPECT_EQ(log.find(entry, 1), std::string::npos) << "Ignore silences the site";
  for (void* p : blocks)
    manager.Release(p);
  GameLog::Destroy();
}

#if !defined(EMBERHOLLOW_SYSTEM_MALLOC)
TEST(GlobalAllocation, OperatorNewServesFromTheGlobalPools)
{
  MemoryManager& global = MemoryManager::Global();
  auto small = std::make_unique<int>(5);
  auto large = std::make_unique<char[]>(3000);
  EXPECT_EQ(global.ClassOf(small.get()), 0);
  EXPECT_EQ(global.ClassOf(large.get()), 8);
  EXPECT_TRUE(Aligned16(large.get()));

  struct alignas(64) Wide
  {
    char bytes[64];
  };
  auto wide = std::make_unique<Wide>();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 64, 0u);
  EXPECT_EQ(global.ClassOf(wide.get()), -1);

  void* nothrow = ::operator new(100, std::nothrow);
  EXPECT_EQ(global.ClassOf(nothrow), 4);
  ::operator delete(nothrow, std::nothrow);
  EXPECT_FALSE(global.InUse(nothrow));
}

TEST(GlobalAllocation, ABadFreeAddressIsAFatalReportThenAbort)
{
  TestSupport::TemporaryFolder folder{"eh-core"};
  const std::string logPath = folder / "GameLog.log";
  EXPECT_EXIT(
    {
      GameLog::Destroy();
      GameLog::Get().Open(logPath);
      char* p = new char[100];
      volatile std::size_t offset = 16;
      ::operator delete[](p + offset);
    },
    ::testing::KilledBySignal(SIGABRT), "");
  const std::string log = TestSupport::ReadFile(logPath);
  EXPECT_EQ(log.rfind("[FATAL] Bad free address\nFunction: Engine::MemoryManager::GlobalRelease\n"
                      "MemoryManager\nLine: ",
                      0),
            0u)
    << log;
}
#endif
