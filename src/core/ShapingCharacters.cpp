#include "core/ShapingCharacters.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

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
constexpr std::uint32_t kVowelSeparator = 0x180E;
constexpr std::uint32_t kEmojiSelector = 0xFE0F;
constexpr std::uint32_t kBengaliVirama = 0x09CD;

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

// The Mongolian free variation selectors.
bool IsMongolianSelector(std::uint32_t code)
{
  return (code >= 0x180B && code <= 0x180D) || code == 0x180F;
}

bool IsOtherSelector(std::uint32_t code)
{
  return (code >= 0xFE00 && code <= 0xFE0F) || IsMongolianSelector(code);
}

// The consonants of the Bengali script (Bengali and Assamese): KA to HA,
// RRA, RHA, YYA, and the Assamese RA and WA.
bool IsBengaliConsonant(std::uint32_t code)
{
  return (code >= 0x0995 && code <= 0x09B9 && code != 0x09A9 && code != 0x09B1 && code != 0x09B3 &&
          code != 0x09B4 && code != 0x09B5) ||
         code == 0x09DC || code == 0x09DD || code == 0x09DF || code == 0x09F0 || code == 0x09F1;
}

// RA, the joiner, the virama and a consonant: the consonant's phala form
// (ya-phala, say) after a whole RA, where RA and virama alone would make a
// reph over the consonant.
bool JoinsRaWithPhala(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  return index > 0 && index + 2 < codes.size() &&
         (codes[index - 1] == 0x09B0 || codes[index - 1] == 0x09F0) &&
         codes[index + 1] == kBengaliVirama && IsBengaliConsonant(codes[index + 2]);
}

bool IsMongolianLetter(std::uint32_t code)
{
  return code >= 0x1820 && code <= 0x18AA && JoiningTypeOf(code) != JoiningType::None;
}

// The vowel separator between a Mongolian letter and the A or E that ends
// the word (a free variation selector after it aside): the vowel takes its
// separated final form and the letter before it a final one.
bool SeparatesFinalVowel(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  if (index == 0 || index + 1 >= codes.size() || !IsMongolianLetter(codes[index - 1]) ||
      (codes[index + 1] != 0x1820 && codes[index + 1] != 0x1821))
    return false;
  std::size_t after = index + 2;
  while (after < codes.size() && IsMongolianSelector(codes[after]))
    ++after;
  return after == codes.size() || !IsMongolianLetter(codes[after]);
}

// What an emoji of a ZWJ sequence carries after its base: a skin tone, a
// selector or a tag.
bool IsEmojiPart(std::uint32_t code)
{
  return (code >= 0x1F3FB && code <= 0x1F3FF) || code == kEmojiSelector ||
         (code >= 0xE0020 && code <= 0xE007F);
}

// The first code point of the emoji (its base) that ends right before `end`.
std::size_t EmojiStart(const std::vector<std::uint32_t>& codes, std::size_t end)
{
  std::size_t at = end;
  while (at > 0 && IsEmojiPart(codes[at - 1]))
    --at;
  return at > 0 ? at - 1 : 0;
}

// The end of the emoji whose base is at `start`.
std::size_t EmojiEnd(const std::vector<std::uint32_t>& codes, std::size_t start)
{
  std::size_t at = std::min(start + 1, codes.size());
  while (at < codes.size() && IsEmojiPart(codes[at]))
    ++at;
  return at;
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

bool IsPictograph(std::uint32_t code)
{
  return RangeOf(kPictographs, code) != nullptr;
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
    if (IsVirama(before) || (code == kJoiner && JoinsRaWithPhala(codes, index)))
      return true;
    // The non-joiner parts a letter that joins the next from one that
    // joins the one before it.
    const JoiningType left = JoiningBefore(codes, index);
    const JoiningType right = JoiningAfter(codes, index);
    return code == kNonJoiner && (left == JoiningType::Left || left == JoiningType::Dual) &&
           (right == JoiningType::Right || right == JoiningType::Dual);
  }
  if (code == kVowelSeparator)
    return SeparatesFinalVowel(codes, index);
  if (IsIdeographicSelector(code))
    return IsUnifiedIdeograph(before);
  if (IsOtherSelector(code))
    return IsVariationSequence(before, code);
  return false;
}

bool JoinsEmoji(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  if (index == 0 || index + 1 >= codes.size() || codes[index] != kJoiner)
    return false;
  // The emoji joined to the joiner's neighbours, on either side.
  std::size_t first = EmojiStart(codes, index);
  while (first > 0 && codes[first - 1] == kJoiner)
    first = EmojiStart(codes, first - 1);
  std::size_t end = EmojiEnd(codes, index + 1);
  while (end + 1 < codes.size() && codes[end] == kJoiner)
    end = EmojiEnd(codes, end + 1);
  std::u32string joined;
  for (std::size_t at = first; at < end; ++at)
    if (codes[at] != kEmojiSelector)
      joined += static_cast<char32_t>(codes[at]);
  return std::binary_search(std::begin(kEmojiJoins), std::end(kEmojiJoins),
                            std::u32string_view(joined));
}

bool BetweenEmoji(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  return index > 0 && index + 1 < codes.size() && IsPictograph(codes[EmojiStart(codes, index)]) &&
         IsPictograph(codes[index + 1]);
}
}
