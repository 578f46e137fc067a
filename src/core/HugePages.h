#pragma once
#include <cstddef>

namespace Engine
{
// The size of the large pages the system backs memory with on request.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// The whole large pages inside a range, and whether the system took them.
struct HugePageRange
{
  const void* Begin = nullptr;
  std::size_t Bytes = 0;
};

// Asks the system to back the whole large pages inside [begin, begin +
// bytes) with large pages.  Only advice: where the system refuses it (or has
// no such pages), the memory works the same.  Returns the advised range;
// empty when the range holds no whole large page or the advice was refused.
HugePageRange AdviseHugePages(const void* begin, std::size_t bytes);
}
