#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Where an invisible joiner, separator or variation selector changes what
// is shown, as Unicode's rules for identifiers (those of internationalized
// domain names) and its rules for the scripts take it: a zero-width joiner
// or non-joiner right after a virama (Devanagari KA, VIRAMA, U+200D, SSA: a
// half form of KA before SSA instead of their ligature; U+200C: KA with its
// virama shown); a zero-width joiner between a Bengali RA and its virama
// before a consonant (the consonant's phala under a whole RA instead of a
// reph over it: RA, U+200D, VIRAMA, YA, the ordinary spelling of RA with
// ya-phala); a zero-width non-joiner between two letters of a cursive
// script that would join without it (the Persian word for a library, whose
// two parts U+200C keeps apart), marks between them aside; the Mongolian
// vowel separator between a letter and the final A or E of a word, which
// then take their separated forms; a variation selector in a registered
// variation sequence (a standardized or an emoji sequence, or an
// ideographic selector, U+E0100 to U+E01EF, after any unified ideograph:
// the registry of those sequences is not among the character data the
// tables are made from); a zero-width joiner inside a registered emoji ZWJ
// sequence, which joins its emoji into one picture.  The tables are those
// of Unicode 15 (ShapingTables.inc, made by tools/unicode_tables.py).
namespace Util
{
// How a character joins its neighbours in a cursive script (Arabic, Syriac,
// N'Ko, Mongolian, ...): Unicode's Joining_Type.
enum class JoiningType
{
  // Joins nothing: the letters of the other scripts, digits, blanks.
  None,
  // Joins the characters on both sides (the zero-width joiner, the tatweel).
  JoinCausing,
  // Joins the letter before it and the letter after it (ب).
  Dual,
  // Joins only the letter before it (ا, د).
  Right,
  // Joins only the letter after it.
  Left,
  // Leaves the joining of its neighbours as it is (the marks above and below).
  Transparent
};

JoiningType JoiningTypeOf(std::uint32_t code);
// A sign of canonical combining class 9, which kills a consonant's vowel.
bool IsVirama(std::uint32_t code);
// A unified ideograph of the CJK blocks and their extensions.
bool IsUnifiedIdeograph(std::uint32_t code);
// An emoji, or a symbol kept for emoji to come (Extended_Pictographic).
bool IsPictograph(std::uint32_t code);
// Whether the selector after the base is a standardized or an emoji variation
// sequence (U+FE00 to U+FE0F, the Mongolian free variation selectors).
bool IsVariationSequence(std::uint32_t base, std::uint32_t selector);

// Whether the zero-width joiner, non-joiner, Mongolian vowel separator or
// variation selector at `index` of the code points shapes the word there
// by the rules above.
bool ShapesWord(const std::vector<std::uint32_t>& codes, std::size_t index);
// Whether the zero-width joiner at `index` joins the emoji around it into
// the picture of a registered emoji ZWJ sequence: the emoji it joins (each
// with its skin tone and selector), and those joined to them, are one such
// sequence, written with its emoji selectors or without them.
bool JoinsEmoji(const std::vector<std::uint32_t>& codes, std::size_t index);
// Whether the character at `index` stands between two emoji (the one before
// with its skin tone or selector).
bool BetweenEmoji(const std::vector<std::uint32_t>& codes, std::size_t index);
// The joining type of the nearest character before `index` (after it) that
// is not transparent; None at the text's start (end).
JoiningType JoiningBefore(const std::vector<std::uint32_t>& codes, std::size_t index);
JoiningType JoiningAfter(const std::vector<std::uint32_t>& codes, std::size_t index);
}
