#pragma once
#include "core/PageMap.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Engine
{
// The program's allocator behind the global operator new and delete.
//
// Small requests come from pools of fixed-size blocks in eight size classes
// (payloads of 8 to 1024 bytes), larger ones from a first-fit pool, and
// requests too large for the first-fit pool from malloc.  The pools take
// their memory from malloc in large pages whose sizes split a fixed budget by
// fixed weights.  Every block carries an 8-byte header right before its
// payload: an allocation stamp and the flags (in use, class, first and last
// block of its page, and for first-fit blocks the block's size).
//
// On 64-bit machines every payload is 16-byte aligned, as the compiler
// expects of operator new: block strides are the payload plus the header
// rounded up to 16 bytes, first-fit blocks are carved in multiples of 16, and
// each page starts with its pointer-sized link to the next page, so the first
// header sits 8 bytes before a 16-byte boundary.
//
// A manager is thread-safe.  Each thread keeps its own stacks of recently
// released blocks (one per fixed class, up to 32 blocks each, last in first
// out): releasing a small block and taking one back from the stack need no
// lock (a release finds its page through a page map).  A stacked block is
// free (not in use) but marked as stacked, so that no other thread's scan
// takes it.  Everything else (scans, first-fit blocks,
// new pages) runs under one spin lock, held only for the few steps of one
// allocation or release.  A thread that ends gives its stacked blocks back as
// free blocks.  The program uses one global manager, created on the first
// allocation and never destroyed; tests and benchmarks can create their own
// with their own pools.
class MemoryManager
{
public:
  static constexpr int kFixedClassCount = 8;
  static constexpr int kFirstFitClass = 8;
  static constexpr int kClassCount = 9;
  static constexpr std::size_t kHeaderBytes = 8;
  static constexpr std::size_t kPayloadAlignment = 16;
  static constexpr std::size_t kLinkBytes = sizeof(void*);
  static constexpr std::size_t kDefaultBudget = 52428800;
  static constexpr std::size_t kReleasedStackDepth = 32;
  // A first-fit block is split only when it is more than this larger than the need.
  static constexpr std::size_t kSplitSlack = 1024;
  // First-fit block sizes are kept in 24 bits of the header.
  static constexpr std::size_t kMaxFirstFitPage = (std::size_t(1) << 24) - 1;

  using Weights = std::array<unsigned, kClassCount>;
  static constexpr Weights kDefaultWeights = {76, 133, 4, 58, 3, 8, 7, 7, 7};
  static constexpr std::array<std::size_t, kFixedClassCount> kPayloadBytes = {8,   16,  32,  64,
                                                                              128, 256, 512, 1024};

  // Where pages come from: allocate must return zero-filled memory aligned to
  // 16 bytes, or null; release gives a page back.
  struct PageSource
  {
    void* (*allocate)(std::size_t bytes);
    void (*release)(void* page);
  };
  static PageSource MallocPages();

  enum class ReleaseResult
  {
    Released,    // a pool block that was in use is free now
    AlreadyFree, // a pool block that was already free; nothing changed
    NotPooled,   // not in any pool page: handed to free()
    BadAddress,  // inside a pool page but not at a block's payload: nothing changed
  };

  explicit MemoryManager(std::size_t budget = kDefaultBudget,
                         const Weights& weights = kDefaultWeights,
                         PageSource pages = MallocPages());
  // Gives every page back.  The global manager is never destroyed.
  ~MemoryManager();
  MemoryManager(const MemoryManager&) = delete;
  MemoryManager& operator=(const MemoryManager&) = delete;

  // A payload of at least `size` bytes, 16-byte aligned; null when the
  // memory is exhausted (a new page that cannot be had is reported FATAL).
  void* Allocate(std::size_t size);
  // Releases a payload that Allocate returned (null is allowed).
  ReleaseResult Release(void* payload);

  // The page-size rule: a class's share of the budget, and the share rounded
  // to whole blocks (down when rounding up would overshoot by at most half a
  // block, but at least one block).
  static std::size_t Share(std::size_t budget, unsigned weight, unsigned weightSum);
  static std::size_t PageBytesForShare(std::size_t share, std::size_t blockBytes);
  // The block stride of a fixed class: payload and header, rounded to 16.
  static std::size_t BlockBytes(int sizeClass);

  // Looking inside, for tests and diagnostics.
  std::size_t PageBytes(int sizeClass) const;
  std::size_t PageCount(int sizeClass) const;
  // The blocks on the class's released stacks, of every thread.
  std::size_t ReleasedCount(int sizeClass) const;
  // The class whose pool holds the payload, or -1 when it is not pooled.
  int ClassOf(const void* payload) const;
  // The size of the payload's block, header included (0 when not pooled).
  std::size_t BlockBytesOf(const void* payload) const;
  bool InUse(const void* payload) const;
  // The bytes of every pool block in use, headers included (blocks on the
  // released stacks are free); a walk of every page, under the lock.
  std::size_t BytesInUse() const;

  // The global manager behind operator new and delete.
  static MemoryManager& Global();
  // operator new's allocation: null when the memory is exhausted.
  static void* GlobalAllocate(std::size_t size) noexcept;
  // operator delete's release: a bad address is a FATAL report, then abort().
  static void GlobalRelease(void* payload) noexcept;

private:
  using Byte = unsigned char;
  // One thread's released-block stacks for one manager and the thread's set
  // of them (defined in the source).
  struct ThreadCache;
  struct ThreadState;
  static thread_local ThreadState s_Thread;
  // Hooks the thread's end, which gives its caches back; false when it
  // cannot be hooked.
  static bool HookThreadEnd() noexcept;

  struct SizeClass
  {
    Byte* firstPage = nullptr;
    std::size_t pageBytes = 0;
    std::size_t blockBytes = 0; // fixed classes only
    // 1 + 2^64 / blockBytes: an offset below 2^32 is a whole number of blocks
    // exactly when its product with this, modulo 2^64, is below it (no division).
    std::uint64_t strideReciprocal = 0;
    std::size_t pageCount = 0;
    Byte* hintBlock = nullptr;
    Byte* hintPage = nullptr;
    // First-fit class: every page before `scanPage` has a free bound below
    // `scanNeed`, so a request of that need or more starts its scan there
    // instead of stepping through all the full pages before it.
    Byte* scanPage = nullptr;
    std::size_t scanNeed = 0;
  };

  // What the page map keeps with each page, for finding a payload's page and
  // class without the lock.
  struct PageInfo
  {
    std::uint64_t strideReciprocal = 0; // fixed classes
    int sizeClass = -1;
  };
  using PageRange = PageMap<PageInfo>::Range;

  // Where a payload lies: its class and page, or none.
  struct Location
  {
    int sizeClass = -1;
    Byte* page = nullptr;
    bool atBlock = false;
  };

  enum class Outcome
  {
    Pooled,
    UseMalloc,
    PageFailed
  };

  void* AllocateSlowly(std::size_t size);
  // The class that serves a request: kFirstFitClass above the fixed sizes.
  int ServingClass(std::size_t size) const;
  // The top of the thread's released stack of a fixed class, taken; null
  // when the stack is empty.
  Byte* PopReleased(ThreadCache* cache, int sizeClass);
  Byte* TakeFixed(int sizeClass, ThreadCache* cache, Outcome& outcome);
  Byte* TakeFirstFit(std::size_t size, ThreadCache* cache, Outcome& outcome);
  Byte* ScanFixed(int sizeClass, Byte* from, Byte* to);
  Byte* AllocatePage(int sizeClass);
  Byte* Stamp(Byte* block, std::uint32_t flags, ThreadCache* cache);
  std::uint32_t NextStamp(ThreadCache* cache);
  ReleaseResult ReleaseFixed(Byte* block, int sizeClass, ThreadCache* cache);
  ReleaseResult ReleaseSlowly(void* payload);
  ReleaseResult ReleaseFixedSlowly(Byte* block, int sizeClass);
  static ReleaseResult ReleaseToMalloc(void* payload);
  ReleaseResult ReleaseLocked(const Byte* header, ThreadCache* cache);
  // The page range holding `header` without the lock; null when none does
  // (`complete` tells whether the page map holds every page).
  const PageRange* FindPageRange(const Byte* header, bool& complete) const;
  Location Locate(const Byte* header) const;
  Location LocateInPage(int sizeClass, Byte* page, const Byte* header) const;
  // The thread's stacks for this manager: LastCache only when they were the
  // ones used last (null otherwise), Cache finding or binding them.
  ThreadCache* LastCache() const;
  ThreadCache* Cache();
  ThreadCache* FindCache();
  ThreadCache* BindCache();
  // Gives a cache's stacked blocks back as free blocks and unbinds it (under
  // the cache registry lock).
  static void Unbind(ThreadCache& cache) noexcept;
  static void CloseThreadCaches() noexcept;
  static void ReportOutOfMemory();

  static Byte*& Link(Byte* page) { return *reinterpret_cast<Byte**>(page); }
  static Byte* FirstBlock(Byte* page) { return page + kLinkBytes; }

  // A lock of one atomic flag for std::lock_guard.
  class SpinLock
  {
  public:
    void lock() noexcept
    {
      while (m_Held.exchange(true, std::memory_order_acquire))
      {
        while (m_Held.load(std::memory_order_relaxed))
          Pause();
      }
    }
    void unlock() noexcept { m_Held.store(false, std::memory_order_release); }

  private:
    static void Pause() noexcept;
    std::atomic<bool> m_Held{false};
  };

  std::array<SizeClass, kClassCount> m_Classes;
  // The class serving each request size up to the largest fixed payload, by
  // steps of 8 bytes: the smallest class that holds the size when it has
  // pages, else the next larger one that has, else the first-fit class.
  static constexpr std::size_t kSizeStep = 8;
  std::array<std::uint8_t, kPayloadBytes[kFixedClassCount - 1] / kSizeStep + 1> m_ServingBySize{};
  // Each page from its link up to its last block; pages the map cannot hold
  // are found by walking the page chains under the lock.
  PageMap<PageInfo> m_PageMap;
  PageSource m_Pages;
  std::atomic<std::uint32_t> m_Stamp{0};
  // The thread caches bound to this manager (guarded by the cache registry lock).
  ThreadCache* m_Caches = nullptr;
  mutable SpinLock m_Mutex;
};
}
