// The one rule for the names a person gives archetypes, rooms and random
// presets: what it refuses, with the reason a person reads, and what it
// allows (letters of any script, emoji, the words the files use).
#include "core/NameRule.h"

#include <gtest/gtest.h>

#include <string>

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
}

TEST(NameRule, EveryRefusedKindIsRefusedWithItsReason)
{
  const struct
  {
    const char* what;
    std::string name;
    std::string reason;
  } cases[] = {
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
  };
  for (const auto& c : cases)
    EXPECT_EQ(Util::NameRefusal(c.name), c.reason) << c.what;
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
