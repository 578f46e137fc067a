// The one rule for the names a person gives archetypes, rooms and random
// presets: what it refuses, with the reason a person reads, and what it
// allows (letters of any script, emoji, the words the files use).
#include "core/NameRule.h"

#include "core/Utf8.h"
#include "support/ShapedWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::string kEmptyReason = "The name is empty.";
const std::string kBegins = "The name begins with a blank.";
const std::string kEnds = "The name ends with a blank.";
const std::string kHoldsBlank = "The name holds a blank.";
const std::string kOpen = "The name holds \"{\", which the files take for the start of a block.";
const std::string kClose = "The name holds \"}\", which the files take for the end of a block.";
const std::string kQuote =
  "The name holds a double quote (\"), which the files take for the start of a text.";
const std::string kSlash = "The name holds \"/\", which would lead its file into another folder.";
const std::string kBackslash =
  "The name holds \"\\\", which would lead its file into another folder.";
const std::string kDot = "The name holds \".\": the name of a file ends at its first \".\".";
const std::string kControl = "The name holds a control character.";

// A name, what it holds, and the reason the rule gives for it.
struct Refused
{
  const char* what;
  std::string name;
  std::string reason;
};

void ExpectReasons(const std::vector<Refused>& cases)
{
  for (const Refused& c : cases)
    EXPECT_EQ(Util::NameRefusal(c.name), c.reason) << c.what;
}

using TestSupport::TextOf;

// The reason of a character that shows nothing: its code and what it is.
std::string Invisible(const char* code, const char* what)
{
  return std::string("The name holds an invisible character (") + code + ", " + what +
         "): it would look like a name without it.";
}

// The reason of a direction control, which may reorder what is shown.
std::string Direction(const char* code)
{
  return std::string("The name holds a direction control (") + code +
         "), which shows nothing of its own but can change the order in which the name's "
         "letters are shown.";
}

const std::string kVowelSeparatorPlace =
  "The name holds a Mongolian vowel separator (U+180E) where a name does not take one: only "
  "between a Mongolian letter and the A or E that ends the word, whose shapes it changes.";
const std::string kJoinerPlace =
  "The name holds a zero-width joiner (U+200D) where a name does not take one: only right after "
  "a virama, between a Bengali RA and the virama before a consonant, or between the emoji of a "
  "registered emoji sequence.";
}

TEST(NameRule, EveryRefusedKindIsRefusedWithItsReason)
{
  ExpectReasons({
    {"empty", "", kEmptyReason},
    {"a blank before", " Crate", kBegins},
    {"a blank after", "Crate ", kEnds},
    {"a blank inside", "Big Crate", kHoldsBlank},
    {"a no-break space",
     "Big\xC2\xA0"
     "Crate",
     kHoldsBlank},
    {"an ideographic space after", "Crate\xE3\x80\x80", kEnds},
    {"a tab", "Tab\there", "The name holds a tab."},
    {"a line break", "Line\nbreak", "The name holds a line break."},
    {"a carriage return", "Crate\r", "The name holds a line break."},
    {"a control character",
     "Cr\x01"
     "ate",
     kControl},
    {"DEL", "Crate\x7F", kControl},
    {"a control character of Latin-1", "Crate\xC2\x85", kControl},
    {"a closing brace", "Gu}ard", kClose},
    {"an opening brace alone", "{", kOpen},
    {"braces", "Crate{2}", kOpen},
    {"a double quote", "Cr\"ate", kQuote},
    {"a slash", "a/b", kSlash},
    {"a backslash", "a\\b", kBackslash},
    {"a dot", "x.y", kDot},
    {"two dots", "..", kDot},
    {"252 bytes", std::string(252, 'a'),
     "The name is 252 bytes long; a name may have at most 251 (its file's name, with \".txt\", "
     "at most 255)."},
    {"300 bytes", std::string(300, 'a'),
     "The name is 300 bytes long; a name may have at most 251 (its file's name, with \".txt\", "
     "at most 255)."},
    {"252 bytes of two-byte letters", std::string(250, 'a') + "\xC3\xA9",
     "The name is 252 bytes long; a name may have at most 251 (its file's name, with \".txt\", "
     "at most 255)."},
  });
}

// A name that is not UTF-8 (a file copied from a system of another code
// page) would reach the GUI's fields and lists, which take nothing else;
// an invisible character makes a name look like another.  Reproducer for
// the bytes: every fault was said as a byte that "begins no UTF-8
// character", also a lead byte whose character was cut short, an overlong
// form, a surrogate and a code beyond U+10FFFF; each is named for what it
// is.
TEST(NameRule, BytesThatAreNoUtf8AndInvisibleCharactersAreRefused)
{
  const std::string codePage = " (a name written in another code page).";
  const auto odd = [&](const char* byte) {
    return std::string("The name holds the byte ") + byte +
           ", which begins no UTF-8 character" + codePage;
  };
  const auto cut = [](const char* byte, const char* size, const std::string& missing) {
    return std::string("The name holds the byte ") + byte + ", which begins a UTF-8 character of " +
           size + " bytes, but " + missing;
  };
  const auto overlong = [](const char* bytes, const char* code, const char* shortest) {
    return std::string("The name holds the bytes ") + bytes + ", an overlong form of " + code +
           ", which UTF-8 writes in " + shortest + " and in no longer form.";
  };
  ExpectReasons({
    {"a Latin-1 letter at the end", "Caf\xE9",
     cut("\\xE9", "three", "the name ends before its second byte" + codePage)},
    {"a Latin-1 letter before another letter", "Caf\xE9s",
     cut("\\xE9", "three",
         "its second byte is missing: in its place stands \"s\", which continues no character" +
           codePage)},
    {"two Latin-1 letters", "\xE9t\xE9",
     cut("\\xE9", "three",
         "its second byte is missing: in its place stands \"t\", which continues no character" +
           codePage)},
    {"a Latin-1 letter before a lead byte", "na\xEF\xE9",
     cut("\\xEF", "three",
         "its second byte is missing: in its place stands \\xE9, which continues no character" +
           codePage)},
    {"a byte that only continues a character",
     "\x80"
     "Crate",
     odd("\\x80")},
    {"a character cut short at the end", "Crate\xF0\x9F\x93",
     cut("\\xF0", "four", "the name ends before its fourth byte.")},
    {"a character cut short before a letter",
     "\xE2\x82"
     "x",
     cut("\\xE2", "three",
         "its third byte is missing: in its place stands \"x\", which continues no character.")},
    {"an overlong form of a slash",
     "a\xC0\xAF"
     "b",
     overlong("\\xC0\\xAF", "U+002F", "one byte")},
    {"an overlong form of three bytes", "\xE0\x80\xAF",
     overlong("\\xE0\\x80\\xAF", "U+002F", "one byte")},
    {"an overlong form of four bytes", "\xF0\x82\x82\xAC",
     overlong("\\xF0\\x82\\x82\\xAC", "U+20AC", "three bytes")},
    {"a lead byte of overlong forms alone", "Crate\xC1", odd("\\xC1")},
    {"a surrogate", "\xED\xA0\x80",
     "The name holds the bytes \\xED\\xA0\\x80, which would be U+D800, a surrogate, which "
     "UTF-8 never holds (surrogates stand only in pairs in UTF-16)."},
    {"a code beyond U+10FFFF", "\xF4\x90\x80\x80",
     "The name holds the bytes \\xF4\\x90\\x80\\x80, which would be U+110000, beyond "
     "U+10FFFF, where Unicode ends."},
    {"a lead byte of codes beyond U+10FFFF", "\xF5\x80\x80\x80",
     "The name holds the bytes \\xF5\\x80\\x80\\x80, which would be U+140000, beyond "
     "U+10FFFF, where Unicode ends."},
    {"a byte that is never UTF-8", "Crate\xFF", odd("\\xFF")},
    {"a zero-width space at the end", "Guard\xE2\x80\x8B",
     Invisible("U+200B", "a zero-width space")},
    {"a zero-width non-joiner",
     "Gu\xE2\x80\x8C"
     "ard",
     Invisible("U+200C", "a zero-width non-joiner")},
    {"a zero-width joiner between letters",
     "Gu\xE2\x80\x8D"
     "ard",
     Invisible("U+200D", "a zero-width joiner")},
    {"a zero-width joiner after an emoji, at the end", "\xF0\x9F\x93\xA6\xE2\x80\x8D",
     Invisible("U+200D", "a zero-width joiner")},
    {"a zero-width joiner before an emoji", "a\xE2\x80\x8D\xF0\x9F\x93\xA6",
     Invisible("U+200D", "a zero-width joiner")},
    {"a word joiner",
     "Gu\xE2\x81\xA0"
     "ard",
     Invisible("U+2060", "a word joiner")},
    {"a byte-order mark before", "\xEF\xBB\xBFGuard", Invisible("U+FEFF", "a byte-order mark")},
    // Reproducer: a direction control was said to make the name look like
    // one without it, which an override does not: it reverses what follows.
    {"a right-to-left mark", "Guard\xE2\x80\x8F", Direction("U+200F")},
    {"a right-to-left override", "\xE2\x80\xAEGuard", Direction("U+202E")},
    {"a right-to-left override inside", TextOf({'G', 'u', 0x202E, 'a', 'r', 'd'}),
     Direction("U+202E")},
    {"a left-to-right isolate",
     "Gu\xE2\x81\xA6"
     "ard",
     Direction("U+2066")},
    {"an Arabic letter mark",
     "\xD8\x9C"
     "Guard",
     Direction("U+061C")},
  });
}

// Reproducer: characters that show nothing passed the rule when it was not
// one of those it listed (an invisible separator, a soft hyphen, a filler,
// a selector alone, a tag alone), and so did the field's stand-ins (a
// private-use character, stored from a paste).  Every character of the
// format category, every default-ignorable one and every private-use one
// is refused, named by its code.
TEST(NameRule, EveryCharacterThatShowsNothingIsRefusedByItsKind)
{
  const auto privateUse = [](const char* code) {
    return std::string("The name holds a private-use character (") + code +
           "), which has no letter of its own to show.";
  };
  ExpectReasons({
    {"an invisible separator",
     "Gu\xE2\x81\xA3"
     "ard",
     Invisible("U+2063", "a format character")},
    {"a soft hyphen",
     "Gu\xC2\xAD"
     "ard",
     Invisible("U+00AD", "a soft hyphen")},
    {"a combining grapheme joiner",
     "Gu\xCD\x8F"
     "ard",
     Invisible("U+034F", "a combining grapheme joiner")},
    // A filler may show as a gap; signs and controls of the format category
    // that show, or arrange what is beside them, are said to do so.
    {"a Hangul filler", "\xE3\x85\xA4",
     "The name holds a Hangul filler (U+3164), which has no letter of its own: it shows as a "
     "gap, or as nothing."},
    {"an Arabic number sign before digits", TextOf({0x0600, 0x0661, 0x0662}),
     "The name holds a sign written over the digits after it (U+0600), a format character; a "
     "name takes none."},
    {"an Egyptian hieroglyph joiner", TextOf({0x13000, 0x13430, 0x13001}),
     "The name holds a control that arranges the signs beside it (U+13430), a format "
     "character; a name takes none."},
    {"a Mongolian vowel separator after a Latin letter", "Guard\xE1\xA0\x8E", kVowelSeparatorPlace},
    {"an emoji selector alone", "Guard\xEF\xB8\x8F", Invisible("U+FE0F", "a variation selector")},
    {"an emoji selector at the start", "\xEF\xB8\x8F\xF0\x9F\x93\xA6",
     Invisible("U+FE0F", "a variation selector")},
    {"a tag alone", "Guard\xF3\xA0\x81\x81", Invisible("U+E0041", "a tag character")},
    {"a flag's tags without their flag", "Guard\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xBF",
     Invisible("U+E0067", "a tag character")},
    {"a variation selector of the supplement after a letter", "Guard\xF3\xA0\x84\x80",
     Invisible("U+E0100", "a variation selector")},
    {"a musical beam control", "Guard\xF0\x9D\x85\xB3",
     "The name holds a control that arranges the signs beside it (U+1D173), a format "
     "character; a name takes none."},
    {"an interlinear annotation", "Guard\xEF\xBF\xB9", Invisible("U+FFF9", "a format character")},
    {"an unassigned default-ignorable", "Guard\xE2\x81\xA5",
     Invisible("U+2065", "a character that shows nothing")},
    {"the field's first stand-in",
     "Ember\xEE\x80\x80"
     "hollow",
     privateUse("U+E000")},
    {"the last of the private use area", "Guard\xEF\xA3\xBF", privateUse("U+F8FF")},
    {"a character of plane 15", "Guard\xF3\xB0\x80\x80", privateUse("U+F0000")},
    {"a character of plane 16", "Guard\xF4\x8F\xBF\xBD", privateUse("U+10FFFD")},
  });
}

TEST(NameRule, LettersOfAnyScriptEmojiAndTheFilesOwnWordsAreAllowed)
{
  const std::string allowed[] = {
    "Crate",
    "Crate_2",
    "Crate-2(old)#3",
    "\xD0\xAF\xD1\x89\xD0\xB8\xD0\xBA",                         // Cyrillic
    "\xE7\xAE\xB1\xE5\xAD\x90",                                 // Chinese
    "\xD8\xB5\xD9\x86\xD8\xAF\xD9\x88\xD9\x82",                 // Arabic
    "\xCE\x9A\xCE\xB9\xCE\xB2\xCF\x8E\xCF\x84\xCE\xB9\xCE\xBF", // Greek
    "\xF0\x9F\x93\xA6",                                         // an emoji
    "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x94\xA7",             // an emoji of three joined
    "\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x94\xA5", // a heart on fire (a selector, joined)
    "\xE2\x9D\xA4\xEF\xB8\x8F",                             // a heart with its emoji selector
    "Room1\xEF\xB8\x8F\xE2\x83\xA3",                        // a keycap
    // The flag of Scotland: a black flag, its tags and the cancel tag.
    "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3"
    "\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF",
    "\xE2\x80\xA2Guard", // a bullet, which shows
    "Transform",
    "Objects",
    "RoomFloor",
    "true",
    std::string(251, 'a'),
    std::string(249, 'a') + "\xC3\xA9",
  };
  for (const std::string& name : allowed)
    EXPECT_EQ(Util::NameRefusal(name), "") << name;
}

// Reproducer: ordinary words of several scripts were refused as holding an
// invisible character that "would look like a name without it", which is
// not true of them: the Persian word for a library, whose non-joiner keeps
// its two parts from joining; Devanagari KA, VIRAMA, SSA with a joiner
// (a half KA) or a non-joiner (KA with its virama shown) after the virama;
// Sinhala SHRI, whose joiner after the virama makes the RA a sign; a
// Japanese place name whose first ideograph takes its variant by an
// ideographic selector.  A joiner or a selector that shapes the word where
// it stands is the name's, as the rules for identifiers take it.  And
// Bengali RA, a joiner, the virama and YA (RA with ya-phala: without the
// joiner the RA would be a reph over the YA), the ordinary spelling of a
// word such as "rally", was refused; so was a Mongolian word whose vowel
// separator gives its last vowel the separated form, with a reason untrue
// of it.  Both shape the word where they stand.
TEST(NameRule, JoinersAndSelectorsThatShapeTheWordAreAllowed)
{
  const struct
  {
    const char* what;
    std::string name;
  } allowed[] = {
    {"Persian: a non-joiner between two letters that join",
     TextOf({0x06A9, 0x062A, 0x0627, 0x0628, 0x200C, 0x062E, 0x0627, 0x0646, 0x0647})},
    {"Devanagari: a joiner after a virama", TextOf({0x0915, 0x094D, 0x200D, 0x0937})},
    {"Devanagari: a non-joiner after a virama", TextOf({0x0915, 0x094D, 0x200C, 0x0937})},
    {"Sinhala: a joiner after a virama", TextOf({0x0DC1, 0x0DCA, 0x200D, 0x0DBB, 0x0DD3})},
    {"Japanese: an ideographic selector after an ideograph", TextOf({0x845B, 0xE0100, 0x57CE})},
    // Marks between the letters leave their joining as it is.
    {"Arabic: a mark before the non-joiner", TextOf({0x0628, 0x064E, 0x200C, 0x062A})},
    {"Arabic: a mark after the non-joiner", TextOf({0x0628, 0x200C, 0x0651, 0x062A})},
    {"Persian: a non-joiner before a letter that joins only backwards",
     TextOf({0x0645, 0x06CC, 0x200C, 0x0627})},
    {"Syriac: a non-joiner between two letters that join", TextOf({0x0712, 0x200C, 0x0713})},
    {"N'Ko: a non-joiner between two letters that join", TextOf({0x07CA, 0x200C, 0x07D3})},
    {"Mongolian: a non-joiner between two letters that join", TextOf({0x1820, 0x200C, 0x1828})},
    {"Malayalam: a joiner after the virama at the end", TextOf({0x0D28, 0x0D4D, 0x200D})},
    {"Bengali: a non-joiner after a virama", TextOf({0x0995, 0x09CD, 0x200C, 0x09B7})},
    {"an ideographic selector after an ideograph of extension B", TextOf({0x20000, 0xE0101})},
    {"a standardized sequence of an ideograph", TextOf({0x6F22, 0xFE00, 0x5B57})},
    {"a standardized sequence of a mathematical sign", TextOf({0x2269, 0xFE00})},
    {"a standardized sequence of a Mongolian letter", TextOf({0x1820, 0x180B, 0x1828})},
    {"a digit in its emoji form", TextOf({'R', 'o', 'o', 'm', '1', 0xFE0F})},
    {"Bengali: RA, a joiner and the virama before YA",
     TextOf({0x09B0, 0x200D, 0x09CD, 0x09AF, 0x09BE, 0x09B2, 0x09BF})},
    {"Assamese: its RA, a joiner and the virama before YA",
     TextOf({0x09F0, 0x200D, 0x09CD, 0x09AF})},
    {"Mongolian: a vowel separator before the last E",
     TextOf({0x1832, 0x1821, 0x1837, 0x182D, 0x1821, 0x180E, 0x1821})},
    {"Mongolian: a vowel separator before the last A, a selector after it",
     TextOf({0x182D, 0x1820, 0x1837, 0x180E, 0x1820, 0x180B})},
    {"Mongolian: a vowel separator before the last A of the first word",
     TextOf({0x182D, 0x1820, 0x1837, 0x180E, 0x1820, '_', 0x1832, 0x1821})},
  };
  for (const auto& c : allowed)
  {
    EXPECT_EQ(Util::NameRefusal(c.name), "") << c.what;
    // Shown as it is, in lists and reports alike.
    EXPECT_EQ(Util::ShownText(c.name), c.name) << c.what;
  }
}

// The same joiners and selectors anywhere else shape nothing, and stay
// refused with a reason that is true of the name: one that shows nothing
// there would look like a name without it; a joiner that may still change
// its neighbours (beside a letter of a cursive script, before a virama,
// beside another joiner) is refused by where a name takes one.
TEST(NameRule, JoinersAndSelectorsElsewhereAreRefusedWithAReasonTrueOfTheName)
{
  const std::string nonJoiner = Invisible("U+200C", "a zero-width non-joiner");
  const std::string joiner = Invisible("U+200D", "a zero-width joiner");
  const std::string nonJoinerPlace =
    "The name holds a zero-width non-joiner (U+200C) where a name does not take one: only right "
    "after a virama, or between two letters of a cursive script that would join without it.";
  const std::string& joinerPlace = kJoinerPlace;
  const auto selector = [](const char* code) { return Invisible(code, "a variation selector"); };
  ExpectReasons({
    {"a non-joiner at the start", TextOf({0x200C, 0x06A9, 0x062A, 0x0627, 0x0628}), nonJoiner},
    {"a non-joiner at the end", TextOf({0x06A9, 0x062A, 0x0627, 0x0628, 0x200C}), nonJoiner},
    {"a non-joiner after a letter that joins only backwards",
     TextOf({0x06A9, 0x062A, 0x0627, 0x200C, 0x0628}), nonJoiner},
    {"a non-joiner before a Latin letter", TextOf({0x0628, 0x200C, 'a'}), nonJoiner},
    {"a non-joiner between Latin letters", TextOf({'G', 'u', 0x200C, 'a', 'r', 'd'}), nonJoiner},
    {"a non-joiner between consonants without a virama", TextOf({0x0915, 0x200C, 0x0937}),
     nonJoiner},
    {"two non-joiners between letters that join", TextOf({0x0628, 0x200C, 0x200C, 0x062A}),
     nonJoiner},
    {"a non-joiner between two blanks", TextOf({'a', ' ', 0x200C, ' ', 'b'}),
     "The name holds a blank."},
    {"a non-joiner before a virama", TextOf({0x0915, 0x200C, 0x094D, 0x0937}), nonJoinerPlace},
    {"a non-joiner beside a joiner", TextOf({0x0628, 0x200C, 0x200D, 0x062A}), nonJoinerPlace},
    {"a joiner between Latin letters", TextOf({'G', 'u', 0x200D, 'a', 'r', 'd'}), joiner},
    {"a joiner between consonants without a virama", TextOf({0x0915, 0x200D, 0x0937}), joiner},
    {"a joiner at the start of a Devanagari word", TextOf({0x200D, 0x0915, 0x094D, 0x0937}),
     joiner},
    {"a joiner after a letter that joins forwards, at the end", TextOf({0x0628, 0x200D}),
     joinerPlace},
    {"a joiner before a letter that joins backwards, at the start", TextOf({0x200D, 0x0627}),
     joinerPlace},
    {"a joiner between letters that join", TextOf({0x0628, 0x200D, 0x062A}), joinerPlace},
    {"a joiner between a Bengali KA and the virama", TextOf({0x0995, 0x200D, 0x09CD, 0x09AF}),
     joinerPlace},
    {"a joiner between a Bengali RA and the virama at the end", TextOf({0x09B0, 0x200D, 0x09CD}),
     joinerPlace},
    {"a joiner between a Devanagari RA and the virama", TextOf({0x0930, 0x200D, 0x094D, 0x092F}),
     joinerPlace},
    {"a joiner after a Bengali RA before YA, without the virama", TextOf({0x09B0, 0x200D, 0x09AF}),
     joiner},
    {"a second joiner after a virama", TextOf({0x0915, 0x094D, 0x200D, 0x200D, 0x0937}),
     joinerPlace},
    {"an ideographic selector after a Latin letter", TextOf({'G', 'u', 'a', 'r', 'd', 0xE0100}),
     selector("U+E0100")},
    {"an ideographic selector at the start", TextOf({0xE0100, 0x845B}), selector("U+E0100")},
    {"a second ideographic selector", TextOf({0x845B, 0xE0100, 0xE0101, 0x57CE}),
     selector("U+E0101")},
    {"an ideographic selector after a compatibility ideograph", TextOf({0xF900, 0xE0100}),
     selector("U+E0100")},
    {"a selector that no sequence of the ideograph names", TextOf({0x6F22, 0xFE02}),
     selector("U+FE02")},
    {"a standardized selector after a Latin letter", TextOf({'G', 'u', 'a', 'r', 'd', 0xFE00}),
     selector("U+FE00")},
    {"a standardized selector of a mathematical sign after another",
     TextOf({0x2269, 0xFE00, 0xFE00}), selector("U+FE00")},
    {"a Mongolian selector after a Latin letter", TextOf({'G', 'u', 'a', 'r', 'd', 0x180B}),
     selector("U+180B")},
    {"a Mongolian vowel separator before a vowel inside the word",
     TextOf({0x1832, 0x180E, 0x1821, 0x1837}), kVowelSeparatorPlace},
    {"a Mongolian vowel separator before a consonant", TextOf({0x1832, 0x1821, 0x180E, 0x1837}),
     kVowelSeparatorPlace},
    {"a Mongolian vowel separator at the end", TextOf({0x1832, 0x1821, 0x180E}),
     kVowelSeparatorPlace},
    {"a Mongolian vowel separator at the start", TextOf({0x180E, 0x1821}), kVowelSeparatorPlace},
  });
}

// Reproducer: any joiner between two emoji was taken, and any selector after
// an emoji, so that a fire, a joiner and a fire (which shows as two fires)
// and a fire with an emoji selector (a fire either way) were names beside
// the names without them.  A joiner is taken only inside a sequence of the
// registered emoji ZWJ sequences, written with its emoji selectors or
// without them, and a selector only in a registered variation sequence.
TEST(NameRule, EmojiJoinersAndSelectorsAreTakenOnlyInRegisteredSequences)
{
  const std::uint32_t fire = 0x1F525;
  const std::uint32_t woman = 0x1F469;
  const std::uint32_t man = 0x1F468;
  const std::uint32_t girl = 0x1F467;
  const std::uint32_t boy = 0x1F466;
  const std::uint32_t wrench = 0x1F527;
  const std::string unjoined =
    "The name holds a zero-width joiner (U+200D) between two emoji that no registered emoji "
    "sequence joins into one picture.";
  ExpectReasons({
    {"a woman and a wrench: a mechanic", TextOf({woman, 0x200D, wrench}), ""},
    {"a mechanic with a skin tone", TextOf({woman, 0x1F3FD, 0x200D, wrench}), ""},
    {"a family of four", TextOf({man, 0x200D, woman, 0x200D, girl, 0x200D, boy}), ""},
    {"a rainbow flag", TextOf({0x1F3F3, 0xFE0F, 0x200D, 0x1F308}), ""},
    {"a rainbow flag without its selector", TextOf({0x1F3F3, 0x200D, 0x1F308}), ""},
    {"a heart on fire", TextOf({0x2764, 0xFE0F, 0x200D, fire}), ""},
    {"two sequences side by side, among letters",
     TextOf({'C', 'r', 'e', 'w', woman, 0x200D, wrench, 0x2764, 0xFE0F, 0x200D, fire, '2'}), ""},
    {"a heart in its text form", TextOf({0x2764, 0xFE0E}), ""},
    {"a keycap", TextOf({'1', 0xFE0F, 0x20E3}), ""},
    {"a fire, a joiner and a fire", TextOf({fire, 0x200D, fire}), unjoined},
    {"a woman and a fire", TextOf({woman, 0x200D, fire}), unjoined},
    {"a family of five", TextOf({man, 0x200D, woman, 0x200D, girl, 0x200D, boy, 0x200D, boy}),
     unjoined},
    {"a mechanic joined to a heart on fire",
     TextOf({woman, 0x200D, wrench, 0x200D, 0x2764, 0xFE0F, 0x200D, fire}), unjoined},
    {"a joiner between a skin tone and an emoji", TextOf({0x1F3FD, 0x200D, wrench}),
     Invisible("U+200D", "a zero-width joiner")},
    {"a fire with an emoji selector", TextOf({fire, 0xFE0F}),
     Invisible("U+FE0F", "a variation selector")},
    {"a fire with a text selector", TextOf({fire, 0xFE0E}),
     Invisible("U+FE0E", "a variation selector")},
    {"a mechanic whose wrench has an emoji selector", TextOf({woman, 0x200D, wrench, 0xFE0F}),
     Invisible("U+FE0F", "a variation selector")},
  });
}
