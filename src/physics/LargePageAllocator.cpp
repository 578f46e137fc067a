#include "physics/LargePageAllocator.h"

#include <algorithm>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace
{
constexpr std::size_t kLargePage = std::size_t(2) << 20;

std::size_t RoundUp(std::size_t value, std::size_t step)
{
  return (value + step - 1) / step * step;
}
}

namespace Physics
{
void* TakeLargePageBlock(std::size_t bytes, std::size_t alignment)
{
  alignment = std::max(alignment, alignof(std::max_align_t));
  if (bytes >= kLargePage / 2)
    alignment = kLargePage;
  // aligned_alloc wants a size that is a multiple of the alignment.
  if (bytes > static_cast<std::size_t>(-1) - alignment)
    return nullptr;
  const std::size_t size = RoundUp(std::max<std::size_t>(bytes, 1), alignment);
  void* block = std::aligned_alloc(alignment, size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only a hint: without large pages the block works the same.
  if (block && alignment == kLargePage)
    madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void ReturnLargePageBlock(void* block)
{
  std::free(block);
}
}
