// The one rule for the names a person gives archetypes, rooms and random
// presets: what it refuses, with the reason a person reads, and what it
// allows (letters of any script, emoji, the words the files use).
#include "core/NameRule.h"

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

// The reason of a character that shows nothing: its code and what it is.
std::string Invisible(const char* code, const char* what)
{
  return std::string("The name holds an invisible character (") + code + ", " + what +
         "): it would look like a name without it.";
}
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
// an invisible character makes a name look like another.
TEST(NameRule, BytesThatAreNoUtf8AndInvisibleCharactersAreRefused)
{
  const auto odd = [](const char* byte) {
    return std::string("The name holds the byte ") + byte +
           ", which begins no UTF-8 character (a name written in another code page).";
  };
  ExpectReasons({
    {"a Latin-1 letter", "Caf\xE9", odd("\\xE9")},
    {"a byte that only continues a character",
     "\x80"
     "Crate",
     odd("\\x80")},
    {"a character cut short at the end", "Crate\xF0\x9F\x93", odd("\\xF0")},
    {"an overlong form of a slash",
     "a\xC0\xAF"
     "b",
     odd("\\xC0")},
    {"an overlong form of three bytes", "\xE0\x80\xAF", odd("\\xE0")},
    {"a surrogate", "\xED\xA0\x80", odd("\\xED")},
    {"a code beyond U+10FFFF", "\xF4\x90\x80\x80", odd("\\xF4")},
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
    {"a right-to-left mark", "Guard\xE2\x80\x8F", Invisible("U+200F", "a direction control")},
    {"a right-to-left override", "\xE2\x80\xAEGuard", Invisible("U+202E", "a direction control")},
    {"a left-to-right isolate",
     "Gu\xE2\x81\xA6"
     "ard",
     Invisible("U+2066", "a direction control")},
    {"an Arabic letter mark",
     "\xD8\x9C"
     "Guard",
     Invisible("U+061C", "a direction control")},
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
    {"a Hangul filler", "\xE3\x85\xA4", Invisible("U+3164", "a Hangul filler")},
    {"a Mongolian vowel separator", "Guard\xE1\xA0\x8E", Invisible("U+180E", "a format character")},
    {"an emoji selector alone", "Guard\xEF\xB8\x8F", Invisible("U+FE0F", "a variation selector")},
    {"an emoji selector at the start", "\xEF\xB8\x8F\xF0\x9F\x93\xA6",
     Invisible("U+FE0F", "a variation selector")},
    {"a tag alone", "Guard\xF3\xA0\x81\x81", Invisible("U+E0041", "a tag character")},
    {"a flag's tags without their flag", "Guard\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xBF",
     Invisible("U+E0067", "a tag character")},
    {"a variation selector of the supplement", "\xE7\xAE\xB1\xF3\xA0\x84\x80",
     Invisible("U+E0100", "a variation selector")},
    {"a musical beam control", "Guard\xF0\x9D\x85\xB3", Invisible("U+1D173", "a format character")},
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
