#include "core/MemoryManager.h"

#include "core/GameLog.h"
#include "core/HugePages.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <thread>

namespace Engine
{
namespace
{
// The 8-byte header before every payload.
struct BlockHeader
{
  std::uint32_t stamp;
  std::uint32_t flags;
};

constexpr std::uint32_t kInUse = 1u << 0;
constexpr int kClassShift = 1;
constexpr std::uint32_t kClassMask = 0xFu << kClassShift;
constexpr std::uint32_t kFirstBlock = 1u << 5;
constexpr std::uint32_t kLastBlock = 1u << 6;
// A free block on a thread's released stack: no scan takes it.
constexpr std::uint32_t kStacked = 1u << 7;
constexpr int kSizeShift = 8;

// The blocks after a block taken by a scan whose headers are fetched ahead.
constexpr std::size_t kScanLookahead = 4;

// A thread takes allocation stamps from the manager's counter this many at a time.
constexpr std::uint32_t kStampBatch = 256;
// The managers a thread keeps released stacks for at once.
constexpr std::size_t kCacheSlots = 4;

BlockHeader* Header(unsigned char* block)
{
  return reinterpret_cast<BlockHeader*>(block);
}

// The flags of a block, which a thread changes without the lock when it
// stacks or unstacks a fixed-class block while another thread scans.
std::atomic<std::uint32_t>& Flags(unsigned char* block)
{
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
                "block flags are read and written as atomic words");
  return *reinterpret_cast<std::atomic<std::uint32_t>*>(block + offsetof(BlockHeader, flags));
}

std::uint32_t LoadFlags(const unsigned char* header)
{
  return Flags(const_cast<unsigned char*>(header)).load(std::memory_order_acquire);
}

// A released-stack entry: the block's address and, in its two low bits, the
// block's first-block and last-block flags.
static_assert(kLastBlock == kFirstBlock << 1, "the edge flags are adjacent bits");
constexpr int kEdgeShift = 5;
static_assert(kFirstBlock == 1u << kEdgeShift, "the edge flags start at bit 5");

std::uintptr_t StackEntry(unsigned char* block, std::uint32_t flags)
{
  return reinterpret_cast<std::uintptr_t>(block) |
         ((flags & (kFirstBlock | kLastBlock)) >> kEdgeShift);
}

unsigned char* StackedBlock(std::uintptr_t entry)
{
  return reinterpret_cast<unsigned char*>(entry & ~std::uintptr_t(3));
}

std::uint32_t StackedEdgeFlags(std::uintptr_t entry)
{
  return static_cast<std::uint32_t>(entry & 3) << kEdgeShift;
}

// The smallest fixed class whose payload holds `size` (at most 1024).
int FixedClassFor(std::size_t size)
{
  if (size <= 8)
    return 0;
  return 64 - __builtin_clzll(static_cast<unsigned long long>(size - 1)) - 3;
}

std::size_t RoundUp(std::size_t value, std::size_t multiple)
{
  return (value + multiple - 1) / multiple * multiple;
}

// The block map kept behind each first-fit page: for every 16-byte step of
// the page one bit "a block starts here" and one bit "a free block starts
// here", and above the free bits one bit per word "this word has a bit set".
// It lets a release check its address and a request visit the free blocks
// without walking the headers of the blocks in use.  Last comes a bound of
// the largest block the page's free blocks could make: a request above it
// passes the page by without a look at its blocks, so that a request after
// many full pages costs a step per page rather than a visit of each one's
// free blocks.
class FirstFitMap
{
public:
  static constexpr std::size_t kNone = SIZE_MAX;

  static std::size_t Words(std::size_t pageBytes)
  {
    const std::size_t steps =
      RoundUp(pageBytes, MemoryManager::kPayloadAlignment) / MemoryManager::kPayloadAlignment;
    return (steps + 63) / 64;
  }
  // Where the map starts behind a page of `pageBytes` (link not counted).
  static std::size_t Offset(std::size_t pageBytes)
  {
    return RoundUp(MemoryManager::kLinkBytes + pageBytes, sizeof(std::uint64_t));
  }
  static std::size_t Bytes(std::size_t pageBytes)
  {
    const std::size_t words = Words(pageBytes);
    return (2 * words + (words + 63) / 64 + 2) * sizeof(std::uint64_t);
  }

  FirstFitMap(unsigned char* page, std::size_t pageBytes)
    : m_Words(Words(pageBytes)),
      m_Starts(reinterpret_cast<std::uint64_t*>(page + Offset(pageBytes))),
      m_Free(m_Starts + m_Words), m_Summary(m_Free + m_Words),
      m_Bound(m_Summary + (m_Words + 63) / 64), m_Ordinal(m_Bound + 1)
  {
  }

  // The page's place in its list (0 for the first page); pages are only
  // ever added at the end.
  std::size_t Ordinal() const { return static_cast<std::size_t>(*m_Ordinal); }
  void SetOrdinal(std::size_t ordinal) { *m_Ordinal = ordinal; }

  // At least the size of the largest run of free blocks (which a request
  // merges into one block), in bytes.  A scan that finds no block for a
  // request sets it to the largest run it met; a release raises it.
  std::size_t FreeBound() const { return static_cast<std::size_t>(*m_Bound); }
  void SetFreeBound(std::size_t bytes) { *m_Bound = bytes; }

  bool IsStart(std::size_t step) const { return Test(m_Starts, step); }
  void SetStart(std::size_t step, bool start) { Set(m_Starts, step, start); }
  bool IsFree(std::size_t step) const { return Test(m_Free, step); }
  void SetFree(std::size_t step, bool free)
  {
    Set(m_Free, step, free);
    const std::size_t word = step / 64;
    Set(m_Summary, word, m_Free[word] != 0);
  }

  // The first step at or after `step` where a free block starts, or kNone.
  std::size_t NextFree(std::size_t step) const
  {
    std::size_t word = step / 64;
    if (word >= m_Words)
      return kNone;
    const std::uint64_t bits = m_Free[word] & (~std::uint64_t(0) << (step % 64));
    if (bits)
      return word * 64 + Lowest(bits);
    // The next word with a bit set, from the summary.
    ++word;
    std::size_t summaryWord = word / 64;
    const std::size_t summaryWords = (m_Words + 63) / 64;
    if (summaryWord >= summaryWords)
      return kNone;
    std::uint64_t summary = m_Summary[summaryWord] & (~std::uint64_t(0) << (word % 64));
    while (!summary)
    {
      if (++summaryWord == summaryWords)
        return kNone;
      summary = m_Summary[summaryWord];
    }
    word = summaryWord * 64 + Lowest(summary);
    return word * 64 + Lowest(m_Free[word]);
  }

private:
  static std::size_t Lowest(std::uint64_t bits)
  {
    return static_cast<std::size_t>(__builtin_ctzll(bits));
  }
  static bool Test(const std::uint64_t* bits, std::size_t index)
  {
    return (bits[index / 64] >> (index % 64)) & 1;
  }
  static void Set(std::uint64_t* bits, std::size_t index, bool value)
  {
    const std::uint64_t mask = std::uint64_t(1) << (index % 64);
    if (value)
      bits[index / 64] |= mask;
    else
      bits[index / 64] &= ~mask;
  }

  std::size_t m_Words;
  std::uint64_t* m_Starts;
  std::uint64_t* m_Free;
  std::uint64_t* m_Summary;
  std::uint64_t* m_Bound;
  std::uint64_t* m_Ordinal;
};

// Guards the bindings between thread caches and managers.
std::mutex& CacheRegistryLock()
{
  static std::mutex lock;
  return lock;
}

std::uint32_t ClassBits(int sizeClass)
{
  return static_cast<std::uint32_t>(sizeClass) << kClassShift;
}

std::size_t FirstFitSize(const BlockHeader* header)
{
  return header->flags >> kSizeShift;
}

std::uint32_t WithFirstFitSize(std::uint32_t flags, std::size_t size)
{
  return (flags & ((1u << kSizeShift) - 1)) | static_cast<std::uint32_t>(size << kSizeShift);
}

// Pages of megabytes are asked to be backed by huge pages where the system
// offers them on request: a scan that moves on into memory not touched yet
// then meets one fault per 2 MiB instead of one per 4 KiB, and the headers it
// fetches ahead lie in memory already mapped.
void* AllocateZeroedPage(std::size_t bytes)
{
  void* page = std::calloc(1, bytes);
  if (page && bytes >= 2 * kHugePageBytes)
    AdviseHugePages(page, bytes);
  return page;
}

void ReleasePage(void* page)
{
  std::free(page);
}

// Out-of-memory reports allocate too; a failure while reporting is not
// reported again.
thread_local bool t_Reporting = false;

class ReportingGuard
{
public:
  ReportingGuard() { t_Reporting = true; }
  ~ReportingGuard() { t_Reporting = false; }
  ReportingGuard(const ReportingGuard&) = delete;
  ReportingGuard& operator=(const ReportingGuard&) = delete;
};

// Whether a header lies a whole number of fixed-class blocks after the first
// block of its page.  Pages stay far below 4 GiB, so the offset has 32 bits
// and the divisibility test by multiplication is exact.
bool AtFixedBlock(std::uintptr_t header, std::uintptr_t page, std::uint64_t strideReciprocal)
{
  const std::uintptr_t firstBlock = page + MemoryManager::kLinkBytes;
  if (header < firstBlock)
    return false;
  const std::uint64_t offset = static_cast<std::uint32_t>(header - firstBlock);
  return offset * strideReciprocal < strideReciprocal;
}

// The header of a payload, computed on integers so that null needs no
// pointer arithmetic.
const unsigned char* HeaderOf(const void* payload)
{
  return reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(payload) -
                                                MemoryManager::kHeaderBytes);
}
}

struct MemoryManager::ThreadCache
{
  // The manager the stacks belong to; null for a free slot.  The manager's
  // destructor clears it from whatever thread destroys the manager.
  std::atomic<MemoryManager*> owner;
  // The next cache bound to the same manager.
  ThreadCache* next;
  // The stamps this thread has taken from the manager's counter and not used.
  std::uint32_t stampNext;
  std::uint32_t stampEnd;
  // Written by the owning thread only; read by ReleasedCount from any thread.
  std::array<std::atomic<std::uint32_t>, kFixedClassCount> counts;
  // Each stacked block's address with its first-block and last-block flags in
  // the two low bits (a header address is a multiple of 8), so that taking
  // it back writes its header without reading it first.
  std::array<std::array<std::uintptr_t, kReleasedStackDepth>, kFixedClassCount> blocks;
};

// Plain data, so that a thread reaches its caches without an initialisation
// check; zero-filled when the thread starts.
struct MemoryManager::ThreadState
{
  ThreadCache slots[kCacheSlots];
  // The slot a lookup found last (null until the first).
  ThreadCache* last;
  std::size_t nextEviction;
  // Set when the thread's end has given its caches back, or could not be
  // hooked: from then on its allocations and releases go through the lock.
  bool closed;
  // Set once the thread's end is hooked.
  bool endHooked;
};

thread_local MemoryManager::ThreadState MemoryManager::s_Thread;

// The thread's end is hooked by a key of the threads library, whose value
// a thread sets without allocating (for the first keys of a process).  A
// thread_local object with a destructor would register it with memory
// from the heap, and the C library ends the process ("failed to register
// TLS destructor") when a thread starts while memory is short.  The key's
// destructor runs after the thread's own objects are destroyed, so their
// releases still find the caches.
bool MemoryManager::HookThreadEnd() noexcept
{
  static pthread_key_t key{};
  static const bool made =
    pthread_key_create(&key, [](void*) { MemoryManager::CloseThreadCaches(); }) == 0;
  static int hooked = 0;
  return made && pthread_setspecific(key, &hooked) == 0;
}

void MemoryManager::SpinLock::Pause() noexcept
{
  std::this_thread::yield();
}

MemoryManager::PageSource MemoryManager::MallocPages()
{
  return PageSource{&AllocateZeroedPage, &ReleasePage};
}

std::size_t MemoryManager::Share(std::size_t budget, unsigned weight, unsigned weightSum)
{
  if (weightSum == 0)
    return 0;
  // weight * budget / weightSum without forming the full product.
  const std::size_t quotient = budget / weightSum;
  const std::size_t remainder = budget % weightSum;
  return weight * quotient + weight * remainder / weightSum;
}

std::size_t MemoryManager::PageBytesForShare(std::size_t share, std::size_t blockBytes)
{
  if (share == 0 || blockBytes == 0)
    return 0;
  std::size_t blocks = (share + blockBytes - 1) / blockBytes;
  const std::size_t overshoot = blocks * blockBytes - share;
  if (overshoot > 0 && overshoot <= blockBytes / 2 && blocks > 1)
    --blocks;
  return blocks * blockBytes;
}

std::size_t MemoryManager::BlockBytes(int sizeClass)
{
  return RoundUp(kPayloadBytes[static_cast<std::size_t>(sizeClass)] + kHeaderBytes,
                 kPayloadAlignment);
}

MemoryManager::MemoryManager(std::size_t budget, const Weights& weights, PageSource pages)
  : m_Pages(pages)
{
  unsigned weightSum = 0;
  for (unsigned weight : weights)
    weightSum += weight;

  std::size_t shareSum = 0;
  for (int c = 0; c < kFixedClassCount; ++c)
  {
    const std::size_t share = Share(budget, weights[static_cast<std::size_t>(c)], weightSum);
    shareSum += share;
    SizeClass& sizeClass = m_Classes[static_cast<std::size_t>(c)];
    sizeClass.blockBytes = BlockBytes(c);
    sizeClass.strideReciprocal = UINT64_MAX / sizeClass.blockBytes + 1;
    sizeClass.pageBytes = PageBytesForShare(share, sizeClass.blockBytes);
  }
  SizeClass& firstFit = m_Classes[kFirstFitClass];
  firstFit.pageBytes = budget > shareSum ? budget - shareSum : 0;
  if (firstFit.pageBytes > kMaxFirstFitPage)
    firstFit.pageBytes = kMaxFirstFitPage;
  // A page too small for one header could never serve a request anyway.
  if (firstFit.pageBytes < kPayloadAlignment)
    firstFit.pageBytes = 0;

  // The first page of every class that has a page size.  A class whose page
  // cannot be had stays without pages and its requests go to larger classes.
  for (int c = 0; c < kClassCount; ++c)
  {
    SizeClass& sizeClass = m_Classes[static_cast<std::size_t>(c)];
    if (sizeClass.pageBytes != 0)
      sizeClass.firstPage = AllocatePage(c);
  }
  std::array<int, kFixedClassCount> servingClass{};
  int serving = kFirstFitClass;
  for (int c = kFixedClassCount - 1; c >= 0; --c)
  {
    if (m_Classes[static_cast<std::size_t>(c)].firstPage)
      serving = c;
    servingClass[static_cast<std::size_t>(c)] = serving;
  }
  for (std::size_t step = 0; step < m_ServingBySize.size(); ++step)
  {
    const std::size_t size = step * kSizeStep;
    m_ServingBySize[step] =
      static_cast<std::uint8_t>(servingClass[static_cast<std::size_t>(FixedClassFor(size))]);
  }
}

int MemoryManager::ServingClass(std::size_t size) const
{
  if (size > kPayloadBytes[kFixedClassCount - 1])
    return kFirstFitClass;
  return m_ServingBySize[(size + kSizeStep - 1) / kSizeStep];
}

// Inlined into Allocate, whose lock-free path it is.
[[gnu::always_inline]] inline MemoryManager::Byte* MemoryManager::PopReleased(ThreadCache* cache,
                                                                              int sizeClass)
{
  std::atomic<std::uint32_t>& count = cache->counts[static_cast<std::size_t>(sizeClass)];
  const std::uint32_t stacked = count.load(std::memory_order_relaxed);
  if (stacked == 0)
    return nullptr;
  const std::uintptr_t entry = cache->blocks[static_cast<std::size_t>(sizeClass)][stacked - 1];
  count.store(stacked - 1, std::memory_order_relaxed);
  return Stamp(StackedBlock(entry), ClassBits(sizeClass) | StackedEdgeFlags(entry), cache);
}

MemoryManager::~MemoryManager()
{
  {
    // Threads that kept released stacks for this manager drop them: the
    // blocks go away with the pages.
    std::lock_guard<std::mutex> registry(CacheRegistryLock());
    for (ThreadCache* cache = m_Caches; cache; cache = cache->next)
      cache->owner.store(nullptr, std::memory_order_relaxed);
    m_Caches = nullptr;
  }
  for (SizeClass& sizeClass : m_Classes)
  {
    Byte* page = sizeClass.firstPage;
    while (page)
    {
      Byte* next = Link(page);
      m_Pages.release(page);
      page = next;
    }
  }
}

MemoryManager::Byte* MemoryManager::AllocatePage(int sizeClass)
{
  SizeClass& pool = m_Classes[static_cast<std::size_t>(sizeClass)];
  // A first-fit page carries its block map behind the blocks.
  const std::size_t bytes = sizeClass == kFirstFitClass ? FirstFitMap::Offset(pool.pageBytes) +
                                                            FirstFitMap::Bytes(pool.pageBytes)
                                                        : kLinkBytes + pool.pageBytes;
  Byte* page = static_cast<Byte*>(m_Pages.allocate(bytes));
  if (!page)
    return nullptr;
  // Zero-filled: the link is null and every fixed block is free.  A
  // first-fit page is one free block of the whole page.
  if (sizeClass == kFirstFitClass)
  {
    Header(FirstBlock(page))->flags =
      WithFirstFitSize(ClassBits(kFirstFitClass) | kFirstBlock | kLastBlock, pool.pageBytes);
    FirstFitMap map(page, pool.pageBytes);
    map.SetStart(0, true);
    map.SetFree(0, true);
    map.SetFreeBound(pool.pageBytes);
    map.SetOrdinal(pool.pageCount);
  }
  ++pool.pageCount;

  // Published for releases that look for their page without the lock.
  m_PageMap.Add(reinterpret_cast<std::uintptr_t>(page), kLinkBytes + pool.pageBytes,
                PageInfo{pool.strideReciprocal, sizeClass});
  return page;
}

std::uint32_t MemoryManager::NextStamp(ThreadCache* cache)
{
  if (!cache)
    return m_Stamp.fetch_add(1, std::memory_order_relaxed) + 1;
  if (cache->stampNext == cache->stampEnd)
  {
    cache->stampNext = m_Stamp.fetch_add(kStampBatch, std::memory_order_relaxed) + 1;
    cache->stampEnd = cache->stampNext + kStampBatch;
  }
  return cache->stampNext++;
}

MemoryManager::Byte* MemoryManager::Stamp(Byte* block, std::uint32_t flags, ThreadCache* cache)
{
  Header(block)->stamp = NextStamp(cache);
  Flags(block).store((flags & ~kStacked) | kInUse, std::memory_order_relaxed);
  return block + kHeaderBytes;
}

// Most threads use one manager: the slot found last is tried first.
MemoryManager::ThreadCache* MemoryManager::LastCache() const
{
  ThreadCache* last = s_Thread.last;
  return last && last->owner.load(std::memory_order_relaxed) == this ? last : nullptr;
}

MemoryManager::ThreadCache* MemoryManager::Cache()
{
  if (ThreadCache* last = LastCache())
    return last;
  return FindCache();
}

// Kept out of Cache, so that the allocation and release paths stay short.
[[gnu::noinline]] MemoryManager::ThreadCache* MemoryManager::FindCache()
{
  ThreadState& state = s_Thread;
  for (ThreadCache& cache : state.slots)
  {
    if (cache.owner.load(std::memory_order_relaxed) == this)
    {
      state.last = &cache;
      return &cache;
    }
  }
  ThreadCache* bound = BindCache();
  if (bound)
    state.last = bound;
  return bound;
}

MemoryManager::ThreadCache* MemoryManager::BindCache()
{
  ThreadState& state = s_Thread;
  if (state.closed)
    return nullptr;
  // The first binding of a thread hooks its end, which gives its caches
  // back; a thread whose end cannot be hooked takes no cache.
  if (!state.endHooked)
  {
    if (!HookThreadEnd())
    {
      state.closed = true;
      return nullptr;
    }
    state.endHooked = true;
  }

  std::lock_guard<std::mutex> registry(CacheRegistryLock());
  ThreadCache* slot = nullptr;
  for (ThreadCache& cache : state.slots)
  {
    if (!cache.owner.load(std::memory_order_relaxed))
    {
      slot = &cache;
      break;
    }
  }
  if (!slot)
  {
    slot = &state.slots[state.nextEviction++ % kCacheSlots];
    Unbind(*slot);
  }
  for (std::atomic<std::uint32_t>& count : slot->counts)
    count.store(0, std::memory_order_relaxed);
  slot->stampNext = 0;
  slot->stampEnd = 0;
  slot->next = m_Caches;
  m_Caches = slot;
  slot->owner.store(this, std::memory_order_relaxed);
  return slot;
}

void MemoryManager::Unbind(ThreadCache& cache) noexcept
{
  MemoryManager* owner = cache.owner.load(std::memory_order_relaxed);
  if (!owner)
    return;
  for (std::size_t c = 0; c < kFixedClassCount; ++c)
  {
    const std::uint32_t count = cache.counts[c].load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < count; ++i)
    {
      std::atomic<std::uint32_t>& flags = Flags(StackedBlock(cache.blocks[c][i]));
      flags.store(flags.load(std::memory_order_relaxed) & ~kStacked, std::memory_order_release);
    }
    cache.counts[c].store(0, std::memory_order_relaxed);
  }
  ThreadCache** link = &owner->m_Caches;
  while (*link && *link != &cache)
    link = &(*link)->next;
  if (*link)
    *link = cache.next;
  cache.owner.store(nullptr, std::memory_order_relaxed);
}

void MemoryManager::CloseThreadCaches() noexcept
{
  ThreadState& state = s_Thread;
  std::lock_guard<std::mutex> registry(CacheRegistryLock());
  state.closed = true;
  for (ThreadCache& cache : state.slots)
    Unbind(cache);
}

void* MemoryManager::Allocate(std::size_t size)
{
  // A small block from this thread's released stack needs no lock (and this
  // path no call, so that it needs no stack frame either).
  if (ThreadCache* cache = LastCache())
  {
    const int sizeClass = ServingClass(size);
    if (sizeClass != kFirstFitClass)
    {
      if (Byte* payload = PopReleased(cache, sizeClass))
        return payload;
    }
  }
  return AllocateSlowly(size);
}

// Kept out of Allocate, so that the released-stack path stays short.
[[gnu::noinline]] void* MemoryManager::AllocateSlowly(std::size_t size)
{
  const int sizeClass = ServingClass(size);
  ThreadCache* cache = Cache();
  // The thread's stacks for this manager were not the ones used last.
  if (cache && sizeClass != kFirstFitClass)
  {
    if (Byte* payload = PopReleased(cache, sizeClass))
      return payload;
  }
  Outcome outcome = Outcome::Pooled;
  void* payload = nullptr;
  {
    std::lock_guard<SpinLock> lock(m_Mutex);
    payload = sizeClass != kFirstFitClass ? TakeFixed(sizeClass, cache, outcome)
                                          : TakeFirstFit(size, cache, outcome);
  }
  if (outcome == Outcome::UseMalloc)
    return std::malloc(size == 0 ? 1 : size);
  if (outcome == Outcome::PageFailed)
    ReportOutOfMemory();
  return payload;
}

MemoryManager::Byte* MemoryManager::ScanFixed(int sizeClass, Byte* from, Byte* to)
{
  const std::size_t stride = m_Classes[static_cast<std::size_t>(sizeClass)].blockBytes;
  for (Byte* block = from; block < to; block += stride)
  {
    // A block on some thread's released stack is free but not to be taken.
    if (!(LoadFlags(block) & (kInUse | kStacked)))
      return block;
  }
  return nullptr;
}

// The calling thread's released stack was empty (or it has none): a scan.
MemoryManager::Byte* MemoryManager::TakeFixed(int sizeClass, ThreadCache* cache, Outcome& outcome)
{
  SizeClass& pool = m_Classes[static_cast<std::size_t>(sizeClass)];

  auto take = [&](Byte* page, Byte* block) {
    pool.hintBlock = block;
    pool.hintPage = page;
    Byte* first = FirstBlock(page);
    Byte* last = first + pool.pageBytes - pool.blockBytes;
    const std::uint32_t flags = ClassBits(sizeClass) | (block == first ? kFirstBlock : 0u) |
                                (block == last ? kLastBlock : 0u);
    // The next scan starts at this hint and mostly takes one of the blocks
    // right after it, often memory not touched for long: their headers are
    // fetched now, while the caller uses this block.
    for (std::size_t ahead = 1; ahead <= kScanLookahead; ++ahead)
    {
      const Byte* next = block + ahead * pool.blockBytes;
      if (next > last)
        break;
      __builtin_prefetch(next, 1);
    }
    return Stamp(block, flags, cache);
  };

  // First the page of the block taken last: from the hint to the page's end,
  // then from the page's start up to the hint.
  if (pool.hintBlock)
  {
    Byte* pageEnd = FirstBlock(pool.hintPage) + pool.pageBytes;
    Byte* block = ScanFixed(sizeClass, pool.hintBlock, pageEnd);
    if (!block)
      block = ScanFixed(sizeClass, FirstBlock(pool.hintPage), pool.hintBlock);
    if (block)
      return take(pool.hintPage, block);
  }

  // Then every page from the first; a new page when all are full.
  Byte** link = &pool.firstPage;
  while (*link)
  {
    Byte* page = *link;
    const bool reachedByLink = link != &pool.firstPage;
    if (!(reachedByLink && page == pool.hintPage))
    {
      if (Byte* block = ScanFixed(sizeClass, FirstBlock(page), FirstBlock(page) + pool.pageBytes))
        return take(page, block);
    }
    link = &Link(page);
  }
  Byte* page = AllocatePage(sizeClass);
  if (!page)
  {
    outcome = Outcome::PageFailed;
    return nullptr;
  }
  *link = page;
  return take(page, FirstBlock(page));
}

MemoryManager::Byte* MemoryManager::TakeFirstFit(std::size_t size, ThreadCache* cache,
                                                 Outcome& outcome)
{
  SizeClass& pool = m_Classes[kFirstFitClass];
  if (size > pool.pageBytes || 2 * (size + kHeaderBytes) > pool.pageBytes)
  {
    outcome = Outcome::UseMalloc;
    return nullptr;
  }
  // Blocks are carved in multiples of 16 so that every payload stays aligned;
  // only a page's last block may have another size.
  const std::size_t need = RoundUp(size + kHeaderBytes, kPayloadAlignment);

  // The pages before the scan start cannot serve this need: the first page
  // that can is at or after it, and first fit is kept.
  Byte* page = pool.scanPage && need >= pool.scanNeed ? pool.scanPage : pool.firstPage;
  // Where a new page is linked when the scan runs out of pages.
  Byte** link = &pool.firstPage;
  for (;; link = &Link(page), page = *link)
  {
    if (!page)
    {
      page = AllocatePage(kFirstFitClass);
      if (!page)
      {
        outcome = Outcome::PageFailed;
        return nullptr;
      }
      *link = page;
    }
    Byte* first = FirstBlock(page);
    FirstFitMap map(page, pool.pageBytes);
    // A page whose free blocks cannot make a block of the need is passed by.
    if (map.FreeBound() < need)
      continue;
    std::size_t largest = 0;
    // Only free blocks can serve a request or grow by merging: visit them in
    // address order, exactly as a walk over every block would meet them.
    for (std::size_t step = map.NextFree(0); step != FirstFitMap::kNone;)
    {
      Byte* block = first + step * kPayloadAlignment;
      BlockHeader* header = Header(block);
      std::size_t blockSize = FirstFitSize(header);
      // Too small: merge with all the free blocks that follow in this page.
      if (blockSize < need)
      {
        while (!(header->flags & kLastBlock))
        {
          const std::size_t nextStep = step + blockSize / kPayloadAlignment;
          if (!map.IsFree(nextStep))
            break;
          BlockHeader* next = Header(block + blockSize);
          map.SetStart(nextStep, false);
          map.SetFree(nextStep, false);
          blockSize += FirstFitSize(next);
          header->flags = WithFirstFitSize(header->flags | (next->flags & kLastBlock), blockSize);
        }
      }
      if (blockSize >= need)
      {
        map.SetFree(step, false);
        if (blockSize - need > kSplitSlack)
        {
          // The rest becomes a free block right after the need and
          // inherits the last-block flag.
          BlockHeader* rest = Header(block + need);
          rest->stamp = 0;
          rest->flags = WithFirstFitSize(ClassBits(kFirstFitClass) | (header->flags & kLastBlock),
                                         blockSize - need);
          header->flags = WithFirstFitSize(header->flags & ~kLastBlock, need);
          const std::size_t restStep = step + need / kPayloadAlignment;
          map.SetStart(restStep, true);
          map.SetFree(restStep, true);
        }
        // Every page before this one was passed by or scanned without a
        // block of the need.
        pool.scanPage = page;
        pool.scanNeed = need;
        return Stamp(block, header->flags, cache);
      }
      largest = std::max(largest, blockSize);
      if (header->flags & kLastBlock)
        break;
      step = map.NextFree(step + blockSize / kPayloadAlignment);
    }
    // No block served: each run of free blocks was merged into one, the
    // largest of them is the page's bound now.
    map.SetFreeBound(largest);
  }
}

const MemoryManager::PageRange* MemoryManager::FindPageRange(const Byte* header,
                                                             bool& complete) const
{
  return m_PageMap.Find(reinterpret_cast<std::uintptr_t>(header), complete);
}

MemoryManager::Location MemoryManager::LocateInPage(int sizeClass, Byte* page,
                                                    const Byte* header) const
{
  Location location{sizeClass, page, false};
  if (header < FirstBlock(page))
    return location;
  const SizeClass& pool = m_Classes[static_cast<std::size_t>(sizeClass)];
  if (sizeClass != kFirstFitClass)
  {
    location.atBlock = AtFixedBlock(reinterpret_cast<std::uintptr_t>(header),
                                    reinterpret_cast<std::uintptr_t>(page), pool.strideReciprocal);
    return location;
  }
  const std::size_t offset = static_cast<std::size_t>(header - FirstBlock(page));
  location.atBlock = offset % kPayloadAlignment == 0 &&
                     FirstFitMap(page, pool.pageBytes).IsStart(offset / kPayloadAlignment);
  return location;
}

// Under the lock.
MemoryManager::Location MemoryManager::Locate(const Byte* header) const
{
  bool complete = true;
  if (const PageRange* range = FindPageRange(header, complete))
    return LocateInPage(range->record.sizeClass, reinterpret_cast<Byte*>(range->start), header);
  if (complete)
    return Location{};
  for (int c = 0; c < kClassCount; ++c)
  {
    const SizeClass& pool = m_Classes[static_cast<std::size_t>(c)];
    for (Byte* page = pool.firstPage; page; page = Link(page))
    {
      if (header >= page && header < FirstBlock(page) + pool.pageBytes)
        return LocateInPage(c, page, header);
    }
  }
  return Location{};
}

// Inlined into Release, whose lock-free path it ends.
[[gnu::always_inline]] inline MemoryManager::ReleaseResult MemoryManager::ReleaseFixed(
  Byte* block, int sizeClass, ThreadCache* cache)
{
  std::atomic<std::uint32_t>& flags = Flags(block);
  const std::uint32_t current = flags.load(std::memory_order_relaxed);
  if (!(current & kInUse))
    return ReleaseResult::AlreadyFree;
  if (cache)
  {
    std::atomic<std::uint32_t>& count = cache->counts[static_cast<std::size_t>(sizeClass)];
    const std::uint32_t stacked = count.load(std::memory_order_relaxed);
    if (stacked < kReleasedStackDepth)
    {
      cache->blocks[static_cast<std::size_t>(sizeClass)][stacked] = StackEntry(block, current);
      count.store(stacked + 1, std::memory_order_relaxed);
      flags.store((current & ~kInUse) | kStacked, std::memory_order_relaxed);
      return ReleaseResult::Released;
    }
  }
  // Free for any scan from now on.
  flags.store(current & ~kInUse, std::memory_order_release);
  return ReleaseResult::Released;
}

// Under the lock.
MemoryManager::ReleaseResult MemoryManager::ReleaseLocked(const Byte* header, ThreadCache* cache)
{
  const Location location = Locate(header);
  if (location.sizeClass < 0)
    return ReleaseResult::NotPooled;
  if (!location.atBlock)
    return ReleaseResult::BadAddress;
  Byte* block = const_cast<Byte*>(header);
  if (location.sizeClass != kFirstFitClass)
    return ReleaseFixed(block, location.sizeClass, cache);
  BlockHeader* blockHeader = Header(block);
  if (!(blockHeader->flags & kInUse))
    return ReleaseResult::AlreadyFree;
  blockHeader->flags &= ~kInUse;
  const std::size_t pageBytes = m_Classes[kFirstFitClass].pageBytes;
  FirstFitMap map(location.page, pageBytes);
  map.SetFree(static_cast<std::size_t>(block - FirstBlock(location.page)) / kPayloadAlignment,
              true);
  // The block may join a run of free blocks before it and one after it,
  // neither larger than the bound.
  map.SetFreeBound(std::min(pageBytes, 2 * map.FreeBound() + FirstFitSize(blockHeader)));
  // A page before the scan start may serve again: scans start at it.
  SizeClass& pool = m_Classes[kFirstFitClass];
  if (pool.scanPage && map.Ordinal() < FirstFitMap(pool.scanPage, pageBytes).Ordinal())
    pool.scanPage = location.page;
  return ReleaseResult::Released;
}

MemoryManager::ReleaseResult MemoryManager::Release(void* payload)
{
  const Byte* header = HeaderOf(payload);
  // The header is read once the address is known to be a block; its fetch
  // can start now (a prefetch never faults, whatever the address).
  __builtin_prefetch(header);
  bool complete = true;
  const PageRange* range = FindPageRange(header, complete);
  // A small block needs no lock: its page is found in the page map and it
  // goes on this thread's released stack.
  if (range && range->record.sizeClass != kFirstFitClass)
  {
    if (!AtFixedBlock(reinterpret_cast<std::uintptr_t>(header), range->start,
                      range->record.strideReciprocal))
      return ReleaseResult::BadAddress;
    Byte* block = const_cast<Byte*>(header);
    if (ThreadCache* cache = LastCache())
      return ReleaseFixed(block, range->record.sizeClass, cache);
    return ReleaseFixedSlowly(block, range->record.sizeClass);
  }
  if (!range && complete)
    return ReleaseToMalloc(payload);
  return ReleaseSlowly(payload);
}

// A small block released by a thread whose stacks for this manager were not
// the ones used last.
[[gnu::noinline]] MemoryManager::ReleaseResult MemoryManager::ReleaseFixedSlowly(Byte* block,
                                                                                 int sizeClass)
{
  return ReleaseFixed(block, sizeClass, FindCache());
}

[[gnu::noinline]] MemoryManager::ReleaseResult MemoryManager::ReleaseToMalloc(void* payload)
{
  std::free(payload);
  return ReleaseResult::NotPooled;
}

// First-fit blocks and pages beyond the page map: under the lock, kept out of
// Release so that the released-stack path stays short.
[[gnu::noinline]] MemoryManager::ReleaseResult MemoryManager::ReleaseSlowly(void* payload)
{
  const Byte* header = HeaderOf(payload);
  ThreadCache* cache = Cache();
  ReleaseResult result;
  {
    std::lock_guard<SpinLock> lock(m_Mutex);
    result = ReleaseLocked(header, cache);
  }
  if (result == ReleaseResult::NotPooled)
    std::free(payload);
  return result;
}

std::size_t MemoryManager::PageBytes(int sizeClass) const
{
  return m_Classes[static_cast<std::size_t>(sizeClass)].pageBytes;
}

std::size_t MemoryManager::PageCount(int sizeClass) const
{
  std::lock_guard<SpinLock> lock(m_Mutex);
  return m_Classes[static_cast<std::size_t>(sizeClass)].pageCount;
}

std::size_t MemoryManager::ReleasedCount(int sizeClass) const
{
  if (sizeClass < 0 || sizeClass >= kFixedClassCount)
    return 0;
  std::lock_guard<std::mutex> registry(CacheRegistryLock());
  std::size_t count = 0;
  for (const ThreadCache* cache = m_Caches; cache; cache = cache->next)
    count += cache->counts[static_cast<std::size_t>(sizeClass)].load(std::memory_order_relaxed);
  return count;
}

int MemoryManager::ClassOf(const void* payload) const
{
  std::lock_guard<SpinLock> lock(m_Mutex);
  const Location location = Locate(HeaderOf(payload));
  return location.atBlock ? location.sizeClass : -1;
}

std::size_t MemoryManager::BlockBytesOf(const void* payload) const
{
  std::lock_guard<SpinLock> lock(m_Mutex);
  const Byte* header = HeaderOf(payload);
  const Location location = Locate(header);
  if (!location.atBlock)
    return 0;
  if (location.sizeClass == kFirstFitClass)
    return FirstFitSize(reinterpret_cast<const BlockHeader*>(header));
  return m_Classes[static_cast<std::size_t>(location.sizeClass)].blockBytes;
}

bool MemoryManager::InUse(const void* payload) const
{
  std::lock_guard<SpinLock> lock(m_Mutex);
  const Byte* header = HeaderOf(payload);
  const Location location = Locate(header);
  return location.atBlock && (LoadFlags(header) & kInUse);
}

std::size_t MemoryManager::BytesInUse() const
{
  std::lock_guard<SpinLock> lock(m_Mutex);
  std::size_t bytes = 0;
  for (int c = 0; c < kClassCount; ++c)
  {
    const SizeClass& pool = m_Classes[static_cast<std::size_t>(c)];
    for (Byte* page = pool.firstPage; page; page = Link(page))
    {
      Byte* const first = FirstBlock(page);
      if (c != kFirstFitClass)
      {
        for (Byte* block = first; block < first + pool.pageBytes; block += pool.blockBytes)
          if (LoadFlags(block) & kInUse)
            bytes += pool.blockBytes;
        continue;
      }
      // First-fit blocks follow each other by their sizes up to the last.
      for (Byte* block = first;;)
      {
        const BlockHeader* header = Header(block);
        const std::size_t size = FirstFitSize(header);
        if (header->flags & kInUse)
          bytes += size;
        if ((header->flags & kLastBlock) || size == 0)
          break;
        block += size;
      }
    }
  }
  return bytes;
}

void MemoryManager::ReportOutOfMemory()
{
  if (t_Reporting)
    return;
  const ReportingGuard guard;
  EH_REPORT_SITE_AT(true, "Out of memory.  Sorry.", "Engine::MemoryManager::AllocatePage",
                    "MemoryManager", __LINE__);
}

MemoryManager& MemoryManager::Global()
{
  // Built in memory of its own from malloc and never destroyed, so that
  // releases during static destruction still find it.
  static MemoryManager* const manager = new (std::malloc(sizeof(MemoryManager))) MemoryManager();
  return *manager;
}

void* MemoryManager::GlobalAllocate(std::size_t size) noexcept
{
  try
  {
    return Global().Allocate(size);
  }
  catch (...)
  {
    // A report that could not be written still leaves the caller without memory.
    return nullptr;
  }
}

void MemoryManager::GlobalRelease(void* payload) noexcept
{
  if (!payload)
    return;
  if (Global().Release(payload) != ReleaseResult::BadAddress)
    return;
  try
  {
    EH_FATAL("Bad free address");
  }
  catch (...)
  {
  }
  std::abort();
}
}
