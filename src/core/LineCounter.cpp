/*
 * Finds line feeds for LineCounter, as a 64-bit word for one chunk or as a plain sum over a longer
 * span.
 */
#include "core/LineCounter.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Util
{
std::uint64_t LineCounter::ChunkLineEnds(const std::string& text, std::size_t chunk)
{
  const char* const at = text.data() + chunk;
  // The last chunk may be short, even empty when the text ends on a chunk boundary; bits past the
  // end stay 0.
  const std::size_t size = std::min(kChunk, text.size() - chunk);
  std::uint64_t ends = 0;
#if defined(__SSE2__)
  // Sixteen characters compared at once.
  if (size == kChunk)
  {
    const __m128i lineEnd = _mm_set1_epi8('\n');
    for (std::size_t part = 0; part < kChunk / 16; ++part)
    {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
      const auto bits =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineEnd)));
      // A line feed at character 35 is bit 3 of part 2, shifted by 32 to bit 35.
      ends |= std::uint64_t(bits) << (16 * part);
    }
    return ends;
  }
#endif
  for (std::size_t i = 0; i < size; ++i)
    ends |= std::uint64_t(at[i] == '\n') << i;
  return ends;
}

std::size_t LineCounter::LineEndsBetween(const std::string& text, std::size_t from, std::size_t to)
{
  return static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                             text.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
}
}
