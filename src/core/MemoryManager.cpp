#include "core/MemoryManager.h"

#include "core/GameLog.h"

#include <cstdlib>
#include <new>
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
constexpr int kSizeShift = 8;

BlockHeader* Header(unsigned char* block)
{
  return reinterpret_cast<BlockHeader*>(block);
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

std::size_t RoundUp(std::size_t value, std::size_t multiple)
{
  return (value + multiple - 1) / multiple * multiple;
}

void* AllocateZeroedPage(std::size_t bytes)
{
  return std::calloc(1, bytes);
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

// The header of a payload, computed on integers so that null needs no
// pointer arithmetic.
const unsigned char* HeaderOf(const void* payload)
{
  return reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(payload) -
                                                MemoryManager::kHeaderBytes);
}
}

void MemoryManager::SpinLock::Pause() noexcept
{
  std::this_thread::yield();
}

MemoryManager::PageSource MemoryManager::MallocPages()
{
  return PageSource{ &AllocateZeroedPage, &ReleasePage };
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
}

MemoryManager::~MemoryManager()
{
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
  Byte* page = static_cast<Byte*>(m_Pages.allocate(kLinkBytes + pool.pageBytes));
  if (!page)
    return nullptr;
  // Zero-filled: the link is null and every fixed block is free.  A
  // first-fit page is one free block of the whole page.
  if (sizeClass == kFirstFitClass)
    Header(FirstBlock(page))->flags = WithFirstFitSize(
      ClassBits(kFirstFitClass) | kFirstBlock | kLastBlock, pool.pageBytes);
  ++pool.pageCount;
  return page;
}

MemoryManager::Byte* MemoryManager::Stamp(Byte* block, std::uint32_t flags)
{
  BlockHeader* header = Header(block);
  header->stamp = ++m_Stamp;
  header->flags = flags | kInUse;
  return block + kHeaderBytes;
}

void* MemoryManager::Allocate(std::size_t size)
{
  Outcome outcome = Outcome::Pooled;
  void* payload = nullptr;
  {
    std::lock_guard<SpinLock> lock(m_Mutex);
    payload = AllocateLocked(size, outcome);
  }
  if (outcome == Outcome::UseMalloc)
    return std::malloc(size == 0 ? 1 : size);
  if (outcome == Outcome::PageFailed)
    ReportOutOfMemory();
  return payload;
}

void* MemoryManager::AllocateLocked(std::size_t size, Outcome& outcome)
{
  for (int c = 0; c < kFixedClassCount; ++c)
  {
    if (kPayloadBytes[static_cast<std::size_t>(c)] >= size &&
        m_Classes[static_cast<std::size_t>(c)].firstPage)
      return TakeFixed(c, outcome);
  }
  return TakeFirstFit(size, outcome);
}

MemoryManager::Byte* MemoryManager::ScanFixed(int sizeClass, Byte* from, Byte* to)
{
  const std::size_t stride = m_Classes[static_cast<std::size_t>(sizeClass)].blockBytes;
  for (Byte* block = from; block < to; block += stride)
  {
    if (!(Header(block)->flags & kInUse))
      return block;
  }
  return nullptr;
}

MemoryManager::Byte* MemoryManager::TakeFixed(int sizeClass, Outcome& outcome)
{
  SizeClass& pool = m_Classes[static_cast<std::size_t>(sizeClass)];

  // Recently released blocks first.
  if (pool.releasedCount > 0)
  {
    Byte* block = pool.released[--pool.releasedCount];
    return Stamp(block, Header(block)->flags);
  }

  auto take = [&](Byte* page, Byte* block) {
    pool.hintBlock = block;
    pool.hintPage = page;
    Byte* first = FirstBlock(page);
    Byte* last = first + pool.pageBytes - pool.blockBytes;
    const std::uint32_t flags = ClassBits(sizeClass) | (block == first ? kFirstBlock : 0u) |
                                (block == last ? kLastBlock : 0u);
    return Stamp(block, flags);
  };

  // Then the page of the block taken last: from the hint to the page's end,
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
      if (Byte* block =
            ScanFixed(sizeClass, FirstBlock(page), FirstBlock(page) + pool.pageBytes))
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

MemoryManager::Byte* MemoryManager::TakeFirstFit(std::size_t size, Outcome& outcome)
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

  Byte** link = &pool.firstPage;
  for (;;)
  {
    if (!*link)
    {
      *link = AllocatePage(kFirstFitClass);
      if (!*link)
      {
        outcome = Outcome::PageFailed;
        return nullptr;
      }
    }
    Byte* page = *link;
    Byte* block = FirstBlock(page);
    for (;;)
    {
      BlockHeader* header = Header(block);
      std::size_t blockSize = FirstFitSize(header);
      if (!(header->flags & kInUse))
      {
        // Too small: merge with all the free blocks that follow in this page.
        if (blockSize < need)
        {
          while (!(header->flags & kLastBlock))
          {
            BlockHeader* next = Header(block + blockSize);
            if (next->flags & kInUse)
              break;
            blockSize += FirstFitSize(next);
            header->flags = WithFirstFitSize(header->flags | (next->flags & kLastBlock), blockSize);
          }
        }
        if (blockSize >= need)
        {
          if (blockSize - need > kSplitSlack)
          {
            // The rest becomes a free block right after the need and
            // inherits the last-block flag.
            BlockHeader* rest = Header(block + need);
            rest->stamp = 0;
            rest->flags = WithFirstFitSize(
              ClassBits(kFirstFitClass) | (header->flags & kLastBlock), blockSize - need);
            header->flags = WithFirstFitSize(header->flags & ~kLastBlock, need);
          }
          return Stamp(block, header->flags);
        }
      }
      if (header->flags & kLastBlock)
        break;
      block += blockSize;
    }
    link = &Link(page);
  }
}

MemoryManager::Location MemoryManager::Locate(const Byte* header) const
{
  for (int c = 0; c < kClassCount; ++c)
  {
    const SizeClass& pool = m_Classes[static_cast<std::size_t>(c)];
    for (Byte* page = pool.firstPage; page; page = Link(page))
    {
      // A page counts from its link up to its last byte.
      if (header < page || header >= FirstBlock(page) + pool.pageBytes)
        continue;
      Location location{ c, page, false };
      if (header < FirstBlock(page))
        return location;
      if (c != kFirstFitClass)
      {
        // Pages stay far below 4 GiB, so the offset has 32 bits and the
        // divisibility test by multiplication is exact.
        const std::uint64_t offset = static_cast<std::uint32_t>(header - FirstBlock(page));
        location.atBlock = offset * pool.strideReciprocal < pool.strideReciprocal;
        return location;
      }
      for (Byte* block = FirstBlock(page);; block += FirstFitSize(Header(block)))
      {
        if (block == header)
        {
          location.atBlock = true;
          break;
        }
        if (block > header || (Header(block)->flags & kLastBlock) ||
            FirstFitSize(Header(block)) == 0)
          break;
      }
      return location;
    }
  }
  return Location{};
}

MemoryManager::ReleaseResult MemoryManager::Release(void* payload)
{
  {
    std::lock_guard<SpinLock> lock(m_Mutex);
    const Byte* header = HeaderOf(payload);
    const Location location = Locate(header);
    if (location.sizeClass >= 0)
    {
      if (!location.atBlock)
        return ReleaseResult::BadAddress;
      Byte* block = const_cast<Byte*>(header);
      BlockHeader* blockHeader = Header(block);
      if (!(blockHeader->flags & kInUse))
        return ReleaseResult::AlreadyFree;
      SizeClass& pool = m_Classes[static_cast<std::size_t>(location.sizeClass)];
      if (location.sizeClass != kFirstFitClass && pool.releasedCount < kReleasedStackDepth)
        pool.released[pool.releasedCount++] = block;
      blockHeader->flags &= ~kInUse;
      return ReleaseResult::Released;
    }
  }
  std::free(payload);
  return ReleaseResult::NotPooled;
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
  std::lock_guard<SpinLock> lock(m_Mutex);
  return m_Classes[static_cast<std::size_t>(sizeClass)].releasedCount;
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
  return location.atBlock && (reinterpret_cast<const BlockHeader*>(header)->flags & kInUse);
}

void MemoryManager::ReportOutOfMemory()
{
  if (t_Reporting)
    return;
  const ReportingGuard guard;
  static char reportFlag = 1;
  GameLog::Get().ReportOnce(&reportFlag, "Out of memory.  Sorry.", true,
                            "Engine::MemoryManager::AllocatePage", "MemoryManager", __LINE__);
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
