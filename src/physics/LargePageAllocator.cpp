#include "physics/LargePageAllocator.h"

#include "core/HugePages.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr std::size_t kLargePage = Engine::kHugePageBytes;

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
  // Only a hint: without large pages the block works the same.
  if (block && alignment == kLargePage)
    Engine::AdviseHugePages(block, size);
  return block;
}

void ReturnLargePageBlock(void* block)
{
  std::free(block);
}
}
