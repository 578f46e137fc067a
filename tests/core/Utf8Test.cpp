// UTF-8 text as the program meets it: which bytes are odd, how a text is
// shown to a person (odd bytes, control characters and characters that
// show nothing escaped), and the stand-ins by which a GUI field holds what
// it cannot.
#include "core/Utf8.h"
#include "core/FieldStandIns.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8, OddBytesAndControlCharactersAreShownEscapedAndTheRestAsItIs)
{
  const struct
  {
    std::string text;
    std::string shown;
    bool utf8;
  } cases[] = {
    {"Crate", "Crate", true},
    {"Arena##2", "Arena##2", true},
    {"\xF0\x9F\x93\xA6"
     "Crate",
     "\xF0\x9F\x93\xA6"
     "Crate",
     true},
    {"Caf\xC3\xA9", "Caf\xC3\xA9", true},
    {"Caf\xE9", "Caf\\xE9", false},
    {"\xC0\xAF", "\\xC0\\xAF", false},
    {"\xED\xA0\x80", "\\xED\\xA0\\x80", false},
    {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", false},
    {"cut \xF0\x9F\x93", "cut \\xF0\\x9F\\x93", false},
    {std::string("a\0b", 3), "a\\x00b", true},
    {"two\nlines\tand a tab", "two\\x0Alines\\x09and a tab", true},
    // Characters that show nothing are written out by their codes; the
    // joiner and selector of an emoji show with it.
    {"Guard\xE2\x81\xA3", "Guard\\u{2063}", true},
    {"\xE2\x80\x8BGu\xC2\xAD"
     "ard",
     "\\u{200B}Gu\\u{00AD}ard", true},
    {"Ember\xEE\x80\x80hollow", "Ember\\u{E000}hollow", true},
    {"Guard\xF3\xA0\x81\x81", "Guard\\u{E0041}", true},
    {"\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x94\xA5",
     "\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x94\xA5", true},
    // A joiner shows where it shapes the word (after a virama), and is
    // written out where it shapes nothing (after a letter with none).
    {"\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7",
     "\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7", true},
    {"\xE0\xA4\x95\xE2\x80\x8D\xE0\xA4\xB7", "\xE0\xA4\x95\\u{200D}\xE0\xA4\xB7", true},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(Util::ShownText(c.text), c.shown) << c.shown;
    EXPECT_EQ(Util::IsUtf8(c.text), c.utf8) << c.shown;
  }
  // A message of several lines keeps them.
  EXPECT_EQ(Util::ShownText("Rename Caf\xE9?\nIt is used.", Util::Lines::Kept),
            "Rename Caf\\xE9?\nIt is used.");
}

// What the field holds is UTF-8 of characters up to U+FFFF without a zero
// byte, and gives back the text it stands for byte for byte.
TEST(FieldStandIns, TheFieldHoldsOnlyWhatItCanAndGivesBackTheTextWhole)
{
  const std::string texts[] = {
    "Crate",
    "Ember\xF0\x9F\x94\xA5hollow",
    "\xF0\x9F\x93\xA6\xF0\x9F\x93\xA6\xF0\x9F\x94\xA5",
    "Caf\xE9",
    std::string("a\0b\0", 4),
    "\xEE\x80\x80 a stand-in's own character \xF0\x9F\x93\xA6",
    "\xC0\xAF\xFF\xFE",
    "",
  };
  for (const std::string& text : texts)
  {
    SCOPED_TRACE(Util::ShownText(text));
    Util::FieldStandIns standIns;
    std::string field;
    ASSERT_TRUE(standIns.ToField(text, field));
    EXPECT_TRUE(Util::IsUtf8(field));
    EXPECT_EQ(field.find('\0'), std::string::npos);
    for (std::size_t at = 0; at < field.size(); at += Util::Utf8CharacterAt(field, at).size)
      EXPECT_LE(Util::Utf8CharacterAt(field, at).code, 0xFFFFu);
    EXPECT_EQ(standIns.FromField(field), text);
  }
}

// While a field is edited its stand-ins keep their meaning: the text
// typed around them gives the characters back, also after one of them was
// deleted from the text, and a character of the text equal to a stand-in
// given before is a character of its own.
TEST(FieldStandIns, StandInsKeepTheirMeaningThroughAnEdit)
{
  const std::string box = "\xF0\x9F\x93\xA6";
  const std::string fire = "\xF0\x9F\x94\xA5";
  Util::FieldStandIns standIns;
  std::string field;
  ASSERT_TRUE(standIns.ToField(box + fire, field));
  const std::string boxStandIn = field.substr(0, 3);
  const std::string fireStandIn = field.substr(3);
  ASSERT_NE(boxStandIn, fireStandIn);

  // The box deleted, a letter typed: the fire stays the fire.
  const Util::FieldStandIns kept(standIns.Entries());
  EXPECT_EQ(kept.FromField(fireStandIn + "!"), fire + "!");
  Util::FieldStandIns again(standIns.Entries());
  ASSERT_TRUE(again.ToField(fire + "!", field));
  EXPECT_EQ(field, fireStandIn + "!");

  // The text comes to hold the character the box stands by, as a letter.
  ASSERT_TRUE(again.ToField(boxStandIn + box, field));
  EXPECT_EQ(again.FromField(field), boxStandIn + box);
}

// A paste comes into a field being edited as the field holds text: an
// emoji gets a stand-in (its own, or the one the edit gave it), a character
// of the paste equal to a stand-in of the edit is a character of its own,
// and no new stand-in is a character the text or the paste holds; the
// field then gives back the text with the paste as it was copied.
TEST(FieldStandIns, APasteIsPutInAsCopied)
{
  const std::string fire = "\xF0\x9F\x94\xA5";
  const std::string smile = "\xF0\x9F\x98\x80";
  const std::string privateUse = "\xEE\x80\x80";     // U+E000
  const std::string nextPrivateUse = "\xEE\x80\x81"; // U+E001
  struct Case
  {
    std::string text;
    std::string pasted;
  };
  const Case cases[] = {
    {"Hi" + smile, "Ember" + fire + "hollow"},
    {"Hi" + smile, smile + fire},
    {"Hi" + smile, privateUse + fire},
    {"Hi" + smile, nextPrivateUse + fire},
    {nextPrivateUse + smile, fire},
    {"", "Caf\xE9" + fire},
    {"Plain", "plain"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(Util::ShownText(c.text) + " + " + Util::ShownText(c.pasted));
    Util::FieldStandIns standIns;
    std::string field;
    ASSERT_TRUE(standIns.ToField(c.text, field));
    std::string pasted;
    ASSERT_TRUE(standIns.PastedToField(c.pasted, c.text, pasted));
    EXPECT_TRUE(Util::IsUtf8(pasted));
    for (std::size_t at = 0; at < pasted.size(); at += Util::Utf8CharacterAt(pasted, at).size)
      EXPECT_LE(Util::Utf8CharacterAt(pasted, at).code, 0xFFFFu);
    // Pasted at the field's end and between its characters' stand-ins.
    EXPECT_EQ(standIns.FromField(field + pasted), c.text + c.pasted);
    EXPECT_EQ(standIns.FromField(pasted + field + pasted), c.pasted + c.text + c.pasted);
  }
}

TEST(FieldStandIns, ATextOfMoreCharactersThanThereAreStandInsIsNotHeld)
{
  std::string text;
  for (std::uint32_t code = 0x1F000; code < 0x1F000 + 6401; ++code)
    Util::AppendUtf8(text, code);
  Util::FieldStandIns standIns;
  std::string field = "before";
  EXPECT_FALSE(standIns.ToField(text, field));
  EXPECT_EQ(field, "");
}

namespace
{
// A text of `count` different characters beyond U+FFFF, from U+20000 on.
std::string DistinctBeyondFFFF(std::uint32_t count)
{
  std::string text;
  for (std::uint32_t code = 0x20000; code < 0x20000 + count; ++code)
    Util::AppendUtf8(text, code);
  return text;
}
}

// Reproducer: a paste of a megabyte into a name field, and one of 7000
// different emoji into any field, brought nothing and said nothing.  A
// field takes a paste whole unless it is longer than the field takes,
// holds more different characters to stand in for than there are
// stand-ins, or would make the field's text longer than the field shows
// (it would look empty); then nothing is pasted, the stand-ins of the edit
// keep their meaning, and the refusal says why with the sizes.
TEST(FieldStandIns, APasteIsTakenWholeOrRefusedWithWhy)
{
  using Reason = Util::PasteRefusal::Reason;
  const std::string fire = "\xF0\x9F\x94\xA5";
  const std::size_t shown = Util::FieldStandIns::kShownBytes;
  // The field's text below: "Hi" and an emoji's stand-in.
  const std::size_t own = 2 + 3;
  const struct
  {
    const char* name;
    std::string pasted;
    std::size_t longest;
    Reason reason;
    std::size_t found;
    std::size_t most;
  } cases[] = {
    {"as long as the field shows, any length", std::string(shown - own, 'e'), 0, Reason::None, 0,
     0},
    {"an emoji of it shown by its stand-in", std::string(shown - own - 3, 'e') + fire, 0,
     Reason::None, 0, 0},
    {"longer than the field shows", std::string(shown - own + 1, 'e'), 0, Reason::TooLongToShow,
     shown + 1, shown},
    {"seven megabytes", std::string(7 * 1000 * 1000, 'e'), 0, Reason::TooLongToShow,
     own + 7 * 1000 * 1000, shown},
    {"as long as a name may be", std::string(251, 'n'), 251, Reason::None, 0, 0},
    {"longer than a name", std::string(252, 'n'), 251, Reason::TooLong, 252, 251},
    {"a megabyte into a name", std::string(1 << 20, 'n'), 251, Reason::TooLong, 1u << 20, 251},
    {"as many emoji as stand-ins with the field's own", DistinctBeyondFFFF(6400 - 1), 0,
     Reason::None, 0, 0},
    {"one more", DistinctBeyondFFFF(6400), 0, Reason::TooManyStandIns, 6400, 6400},
    {"7000 different emoji", DistinctBeyondFFFF(7000), 0, Reason::TooManyStandIns, 7000, 6400},
    {"7000 different emoji into a name", DistinctBeyondFFFF(7000), 251, Reason::TooLong, 28000,
     251},
    {"odd bytes and emoji", "\xE9\xFF" + DistinctBeyondFFFF(6400), 0, Reason::TooManyStandIns, 6402,
     6400},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The field's text holds an emoji already, whose stand-in the edit gave.
    const std::string text = "Hi" + fire;
    Util::FieldStandIns standIns;
    std::string field;
    ASSERT_TRUE(standIns.ToField(text, field));
    const auto given = standIns.Entries().size();
    std::string pasted = "before";
    const Util::PasteRefusal refusal =
      standIns.TakePaste(c.pasted, text, c.longest, field.size(), pasted);
    EXPECT_EQ(refusal.reason, c.reason);
    if (c.reason == Reason::None)
    {
      EXPECT_TRUE(refusal.Text().empty());
      EXPECT_EQ(standIns.FromField(field + pasted), text + c.pasted);
      continue;
    }
    EXPECT_EQ(pasted, "");
    EXPECT_EQ(refusal.found, c.found);
    EXPECT_EQ(refusal.most, c.most);
    EXPECT_EQ(standIns.Entries().size(), given);
    EXPECT_EQ(standIns.FromField(field), text);
    // Said with both sizes.
    const std::string said = refusal.Text();
    EXPECT_EQ(said.rfind("Nothing was pasted: ", 0), 0u) << said;
    EXPECT_NE(said.find(" " + std::to_string(c.found) + " "), std::string::npos) << said;
    EXPECT_NE(
      said.find(" " + std::to_string(c.most) + (c.reason == Reason::TooManyStandIns ? " " : ".")),
      std::string::npos)
      << said;
  }
}

// The read of a paste stops at the most bytes the field may take of it
// (LongestPaste): a paste one byte longer is refused whatever it holds, even
// the text the field holds in the fewest bytes (an emoji, whose four bytes
// its stand-in's three show), and one of that length is taken when it is.
TEST(FieldStandIns, NoPasteLongerThanTheLongestPasteIsTaken)
{
  const std::string fire = "\xF0\x9F\x94\xA5";
  // The same emoji as often as it fits, the rest in letters.
  const auto densest = [&](std::size_t bytes) {
    std::string made;
    made.reserve(bytes);
    while (made.size() + fire.size() <= bytes)
      made += fire;
    return made + std::string(bytes - made.size(), 'e');
  };
  for (const std::string& text : {std::string(), std::string("Hi"), std::string(1000, 'a')})
  {
    SCOPED_TRACE(text.size());
    const std::size_t most = Util::FieldStandIns::LongestPaste(0, text.size());
    std::string pasted;
    Util::FieldStandIns standIns;
    EXPECT_FALSE(standIns.TakePaste(densest(most), text, 0, text.size(), pasted).Refused());
    EXPECT_EQ(standIns.TakePaste(densest(most + 1), text, 0, text.size(), pasted).reason,
              Util::PasteRefusal::Reason::TooLongToShow);
  }
  EXPECT_EQ(Util::FieldStandIns::LongestPaste(251, 3), 251u);
  EXPECT_EQ(Util::FieldStandIns::LongestPaste(0, Util::FieldStandIns::kShownBytes), 0u);
}

// A message box's text: lines longer than the width break at their last
// blank, a word longer than a line inside it (never inside a character), and
// the line breaks the text holds stay.
TEST(Utf8, LongLinesAreWrappedAtTheirLastBlankAndNoCharacterIsCut)
{
  const struct
  {
    const char* text;
    std::size_t columns;
    const char* wrapped;
  } cases[] = {
    {"short", 10, "short"},
    {"one two three four", 9, "one two\nthree\nfour"},
    {"one two\nthree four five", 10, "one two\nthree four\nfive"},
    {"abcdefghij", 4, "abcd\nefgh\nij"},
    {"a \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 b", 3, "a\n\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9 b"},
    {"exactly10!", 10, "exactly10!"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Util::WrappedLines(c.text, c.columns), c.wrapped);
  }
}
