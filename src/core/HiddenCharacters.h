#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The characters of Unicode that show nothing of their own: the format
// characters (general category Cf: joiners, direction controls, the soft
// hyphen, tags), the other default-ignorable code points (variation
// selectors, fillers, the combining grapheme joiner) and the private-use
// characters (U+E000 to U+F8FF and the planes 15 and 16), which have no
// letter a font agrees on (the editor's fields use some as stand-ins).
// A text holding one looks like a text without it.  The ranges are those
// of Unicode 15.
namespace Util
{
enum class HiddenKind
{
  None,
  // General category Cf.
  Format,
  // Default_Ignorable_Code_Point, not of category Cf.
  Ignorable,
  // General category Co, and the rest of the planes 15 and 16.
  PrivateUse
};

HiddenKind HiddenKindOf(std::uint32_t code);

// Whether the hidden character at `index` of the code points shows as part
// of an emoji: a zero-width joiner of a registered emoji ZWJ sequence (it
// makes its emoji one picture: a woman and a wrench, a mechanic;
// Util::JoinsEmoji), a tag of a flag's tag sequence (a black flag, tags, a
// cancel tag).  An emoji's variation selector shows where its sequence is
// registered (Util::ShapesWord).
bool ShowsWithEmoji(const std::vector<std::uint32_t>& codes, std::size_t index);
// Whether the hidden character at `index` shows where it stands: with an
// emoji (ShowsWithEmoji), or as a joiner, separator or variation selector
// that shapes the word it stands in (Util::ShapesWord: after a virama,
// between two letters of a cursive script, in a registered variation
// sequence, ...).
bool ShowsWhereItStands(const std::vector<std::uint32_t>& codes, std::size_t index);
}
