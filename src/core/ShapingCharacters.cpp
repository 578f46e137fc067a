#include "core/ShapingCharacters.h"

#include <algorithm>
#include <iterator>

namespace Util
{
namespace
{
struct JoiningRange
{
  std::uint32_t first;
  std::uint32_t last;
  JoiningType type;
};

struct CodeRange
{
  std::uint32_t first;
  std::uint32_t last;
};

struct VariationSequence
{
  std::uint32_t base;
  std::uint32_t selector;
};

constexpr bool operator<(const VariationSequence& a, const VariationSequence& b)
{
  return a.base < b.base || (a.base == b.base && a.selector < b.selector);
}

#include "core/ShapingTables.inc"

constexpr std::uint32_t kNonJoiner = 0x200C;
constexpr std::uint32_t kJoiner = 0x200D;

// The range of the ascending table that holds the code, or nullptr.
template <typename Range, std::size_t Size>
const Range* RangeOf(const Range (&table)[Size], std::uint32_t code)
{
  const Range* after =
    std::upper_bound(std::begin(table), std::end(table), code,
                     [](std::uint32_t c, const Range& r) { return c < r.first; });
  if (after == std::begin(table))
    return nullptr;
  const Range* range = std::prev(after);
  return code <= range->last ? range : nullptr;
}

bool IsIdeographicSelector(std::uint32_t code)
{
  return code >= 0xE0100 && code <= 0xE01EF;
}

bool IsOtherSelector(std::uint32_t code)
{
  return (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0x180B && code <= 0x180F && code != 0x180E);
}
}

JoiningType JoiningTypeOf(std::uint32_t code)
{
  const JoiningRange* range = RangeOf(kJoining, code);
  return range ? range->type : JoiningType::None;
}

bool IsVirama(std::uint32_t code)
{
  return RangeOf(kViramas, code) != nullptr;
}

bool IsUnifiedIdeograph(std::uint32_t code)
{
  return RangeOf(kIdeographs, code) != nullptr;
}

bool IsVariationSequence(std::uint32_t base, std::uint32_t selector)
{
  return std::binary_search(std::begin(kSequences), std::end(kSequences),
                            VariationSequence{base, selector});
}

JoiningType JoiningBefore(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  for (std::size_t at = std::min(index, codes.size()); at > 0; --at)
  {
    const JoiningType type = JoiningTypeOf(codes[at - 1]);
    if (type != JoiningType::Transparent)
      return type;
  }
  return JoiningType::None;
}

JoiningType JoiningAfter(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  for (std::size_t at = index + 1; at < codes.size(); ++at)
  {
    const JoiningType type = JoiningTypeOf(codes[at]);
    if (type != JoiningType::Transparent)
      return type;
  }
  return JoiningType::None;
}

bool ShapesWord(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  if (index >= codes.size() || index == 0)
    return false;
  const std::uint32_t code = codes[index];
  const std::uint32_t before = codes[index - 1];
  if (code == kNonJoiner || code == kJoiner)
  {
    if (IsVirama(before))
      return true;
    // The non-joiner parts a letter that joins the next from one that
    // joins the one before it.
    const JoiningType left = JoiningBefore(codes, index);
    const JoiningType right = JoiningAfter(codes, index);
    return code == kNonJoiner && (left == JoiningType::Left || left == JoiningType::Dual) &&
           (right == JoiningType::Right || right == JoiningType::Dual);
  }
  if (IsIdeographicSelector(code))
    return IsUnifiedIdeograph(before);
  if (IsOtherSelector(code))
    return IsVariationSequence(before, code);
  return false;
}
}
