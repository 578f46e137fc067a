#pragma once
#include <cstddef>

// Where the process keeps its large memory blocks.
//
// The GPU driver (the software rasteriser on machines without a GPU) keeps
// every render target, texture and buffer in ordinary process memory and
// clears each one when it is made; the 2D layer's surfaces are the same.
// By default the C library gives each block of 128 KB or more its own
// mapping, so every start faults in each 4 KB page of tens of megabytes one
// by one, and the first resize, which releases and re-creates all targets,
// faults them in once more.  PrepareLargeBlockHeap, called once at the very
// start of the program, changes that:
// - blocks up to kLargestHeapBlock come from the heap, and freed heap
//   memory stays with the process, so that a target re-created at the same
//   size reuses the memory its predecessor had;
// - the heap reserves kHeapReserve bytes of address space ahead and asks
//   the kernel to back them with huge pages where it can (transparent huge
//   pages in "madvise" or "always" mode): one fault and one translation
//   entry per 2 MB instead of per 4 KB, which on virtual machines costs far
//   less;
// - a thread of its own has the kernel back the first kHeapPrefault bytes of
//   the reserve (about what start-up uses) while the program starts, so that
//   the driver finds its memory in place.  Backing writes nothing.
// - the threads share at most kMallocArenas of the C library's arenas
//   (unless MALLOC_ARENA_MAX names another number): by default each thread
//   that allocates gets an arena of its own up to eight per processor, and
//   each arena reserves 64 MB of address space.  The driver and the text
//   library start some thirty threads, whose reserves alone would take two
//   gigabytes: under a limit of the address space (ulimit -v) the game ran
//   out of it before its first frame, where a few arenas leave it playing.
// Where the C library or the kernel offers none of this (another allocator,
// huge pages switched off, an older kernel), the calls change nothing and
// the program runs as before.
namespace Platform
{
constexpr std::size_t kLargestHeapBlock = std::size_t(32) << 20;
constexpr std::size_t kHeapReserve = std::size_t(256) << 20;
constexpr std::size_t kHeapPrefault = std::size_t(128) << 20;
constexpr int kMallocArenas = 4;

struct LargeBlockHeapResult
{
  bool HeapPolicySet = false;           // the C library took the thresholds
  const void* HugePageBegin = nullptr;  // the heap range advised for huge pages
  std::size_t HugePageBytes = 0;
  std::size_t PrefaultBytes = 0;        // backed ahead from its start
};

// Idempotent: a second call changes nothing and returns the first result.
LargeBlockHeapResult PrepareLargeBlockHeap();
}
