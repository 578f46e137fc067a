/*
 * Shrinks a range to the 2 MiB pages wholly inside it and advises only those.
 */
#include "core/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace Engine
{
HugePageRange AdviseHugePages(const void* begin, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  // The start rounds up and the end down: 5 MiB from 0x300000 gives 0x400000 to 0x800000.
  const std::uintptr_t from = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t to = (start + bytes) & ~(kHugePageBytes - 1);
  // A small range can put `to` below `from`, where the unsigned difference would wrap.
  if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0)
    return {reinterpret_cast<const void*>(from), static_cast<std::size_t>(to - from)};
#else
  (void)begin;
  (void)bytes;
#endif
  return {};
}
}
