#include "core/HiddenCharacters.h"

#include "core/ShapingCharacters.h"

#include <algorithm>
#include <iterator>

namespace Util
{
namespace
{
struct HiddenRange
{
  std::uint32_t first;
  std::uint32_t last;
  HiddenKind kind;
};

// In ascending order, not overlapping.  Default-ignorable code points that
// are of category Cf are listed as Cf; the unassigned code points inside
// default-ignorable blocks are default-ignorable too.
constexpr HiddenRange kHidden[] = {
  {0x00AD, 0x00AD, HiddenKind::Format},        // soft hyphen
  {0x034F, 0x034F, HiddenKind::Ignorable},     // combining grapheme joiner
  {0x0600, 0x0605, HiddenKind::Format},        // Arabic number signs
  {0x061C, 0x061C, HiddenKind::Format},        // Arabic letter mark
  {0x06DD, 0x06DD, HiddenKind::Format},        // Arabic end of ayah
  {0x070F, 0x070F, HiddenKind::Format},        // Syriac abbreviation mark
  {0x0890, 0x0891, HiddenKind::Format},        // Arabic pound and piastre marks above
  {0x08E2, 0x08E2, HiddenKind::Format},        // Arabic disputed end of ayah
  {0x115F, 0x1160, HiddenKind::Ignorable},     // Hangul choseong and jungseong fillers
  {0x17B4, 0x17B5, HiddenKind::Ignorable},     // Khmer inherent vowels
  {0x180B, 0x180D, HiddenKind::Ignorable},     // Mongolian free variation selectors
  {0x180E, 0x180E, HiddenKind::Format},        // Mongolian vowel separator
  {0x180F, 0x180F, HiddenKind::Ignorable},     // Mongolian free variation selector four
  {0x200B, 0x200F, HiddenKind::Format},        // zero-width space, joiners, marks
  {0x202A, 0x202E, HiddenKind::Format},        // direction embeddings and overrides
  {0x2060, 0x2064, HiddenKind::Format},        // word joiner, invisible operators
  {0x2065, 0x2065, HiddenKind::Ignorable},     // unassigned
  {0x2066, 0x206F, HiddenKind::Format},        // direction isolates, deprecated controls
  {0x3164, 0x3164, HiddenKind::Ignorable},     // Hangul filler
  {0xE000, 0xF8FF, HiddenKind::PrivateUse},    // private use area
  {0xFE00, 0xFE0F, HiddenKind::Ignorable},     // variation selectors
  {0xFEFF, 0xFEFF, HiddenKind::Format},        // zero-width no-break space (byte-order mark)
  {0xFFA0, 0xFFA0, HiddenKind::Ignorable},     // halfwidth Hangul filler
  {0xFFF0, 0xFFF8, HiddenKind::Ignorable},     // unassigned
  {0xFFF9, 0xFFFB, HiddenKind::Format},        // interlinear annotation
  {0x110BD, 0x110BD, HiddenKind::Format},      // Kaithi number sign
  {0x110CD, 0x110CD, HiddenKind::Format},      // Kaithi number sign above
  {0x13430, 0x1343F, HiddenKind::Format},      // Egyptian hieroglyph format controls
  {0x1BCA0, 0x1BCA3, HiddenKind::Format},      // shorthand format controls
  {0x1D173, 0x1D17A, HiddenKind::Format},      // musical beam and phrase controls
  {0xE0000, 0xE0000, HiddenKind::Ignorable},   // unassigned
  {0xE0001, 0xE0001, HiddenKind::Format},      // language tag
  {0xE0002, 0xE001F, HiddenKind::Ignorable},   // unassigned
  {0xE0020, 0xE007F, HiddenKind::Format},      // tags
  {0xE0080, 0xE0FFF, HiddenKind::Ignorable},   // variation selectors supplement, unassigned
  {0xF0000, 0x10FFFF, HiddenKind::PrivateUse}, // supplementary private use areas A and B
};

constexpr std::uint32_t kJoiner = 0x200D;
constexpr std::uint32_t kBlackFlag = 0x1F3F4;
constexpr std::uint32_t kFirstTag = 0xE0020;
constexpr std::uint32_t kCancelTag = 0xE007F;

bool IsTag(std::uint32_t code)
{
  return code >= kFirstTag && code <= kCancelTag;
}

// The tag at `index` lies in a run of tags that follows a black flag and
// ends with the cancel tag.
bool InFlagTags(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  std::size_t first = index;
  while (first > 0 && IsTag(codes[first - 1]) && codes[first - 1] != kCancelTag)
    --first;
  std::size_t last = index;
  while (last + 1 < codes.size() && IsTag(codes[last + 1]) && codes[last] != kCancelTag)
    ++last;
  return first > 0 && codes[first - 1] == kBlackFlag && codes[last] == kCancelTag && last > first;
}
}

HiddenKind HiddenKindOf(std::uint32_t code)
{
  const auto after =
    std::upper_bound(std::begin(kHidden), std::end(kHidden), code,
                     [](std::uint32_t c, const HiddenRange& r) { return c < r.first; });
  if (after == std::begin(kHidden))
    return HiddenKind::None;
  const HiddenRange& range = *std::prev(after);
  return code <= range.last ? range.kind : HiddenKind::None;
}

bool ShowsWithEmoji(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  if (index >= codes.size())
    return false;
  const std::uint32_t code = codes[index];
  if (code == kJoiner)
    return JoinsEmoji(codes, index);
  if (IsTag(code))
    return InFlagTags(codes, index);
  return false;
}

bool ShowsWhereItStands(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  return ShowsWithEmoji(codes, index) || ShapesWord(codes, index);
}
}
