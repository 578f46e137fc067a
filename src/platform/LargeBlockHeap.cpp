#include "platform/LargeBlockHeap.h"

#include "core/HugePages.h"
#include "core/ThreadStart.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Platform
{
namespace
{
#if defined(__GLIBC__)
constexpr std::uintptr_t kHugePage = Engine::kHugePageBytes;
// The C library's own default pad of heap growth.
constexpr int kDefaultTopPad = 128 * 1024;
// Linux 5.14's advice that backs a range with memory as writes would,
// without writing anything.
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif

// Backs the range with memory, a huge page at a time from its start, where
// the heap hands out its first blocks.  Backing changes no byte the program
// sees (a page first backed reads zero, as it would on its first write), so
// it may run while the same memory is handed out and written.
void Prefault(std::uintptr_t from, std::size_t bytes)
{
  for (std::size_t done = 0; done < bytes; done += kHugePage)
    if (madvise(reinterpret_cast<void*>(from + done),
                std::min<std::size_t>(kHugePage, bytes - done), MADV_POPULATE_WRITE) != 0)
      return;
}

LargeBlockHeapResult Prepare()
{
  LargeBlockHeapResult result;
  // The environment's number, where a person set one, is the C library's
  // own and stays.
  if (!std::getenv("MALLOC_ARENA_MAX"))
    mallopt(M_ARENA_MAX, kMallocArenas);
  result.HeapPolicySet = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock)) == 1 &&
                         mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapReserve)) == 1;
  if (!result.HeapPolicySet)
    return result;
  // One heap growth of the reserve: a block just under the largest heap
  // block, padded by the reserve, makes the heap reach that far at once.
  mallopt(M_TOP_PAD, static_cast<int>(kHeapReserve));
  void* probe = std::malloc(kLargestHeapBlock - 4096);
  const auto begin = reinterpret_cast<std::uintptr_t>(probe);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Only a block that lies in the heap below its end (not in a mapping of
  // its own, as another allocator or a heap that could not grow gives) marks
  // the range from it to the heap's end.
  if (probe && begin < end && end - begin <= kLargestHeapBlock + 2 * kHeapReserve)
  {
    const Engine::HugePageRange advised = Engine::AdviseHugePages(probe, end - begin);
    if (advised.Bytes > 0)
    {
      const auto from = reinterpret_cast<std::uintptr_t>(advised.Begin);
      result.HugePageBegin = advised.Begin;
      result.HugePageBytes = advised.Bytes;
      // The heap's first megabytes are backed on a thread of their own while
      // the program starts, so that the driver finds them in place when it
      // clears its targets.  The thread touches no object of the program
      // and may still run when the program ends.
      // Without the thread the memory is backed as it is first written.
      const std::size_t bytes = std::min(kHeapPrefault, result.HugePageBytes);
      std::string notStarted;
      if (Core::StartDetachedThread([from, bytes] { Prefault(from, bytes); }, 0, notStarted))
        result.PrefaultBytes = bytes;
    }
  }
  std::free(probe);
  mallopt(M_TOP_PAD, kDefaultTopPad);
  return result;
}
#else
LargeBlockHeapResult Prepare()
{
  return LargeBlockHeapResult();
}
#endif
}

LargeBlockHeapResult PrepareLargeBlockHeap()
{
  static const LargeBlockHeapResult result = Prepare();
  return result;
}
}
