#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text as the program meets it: names of files copied from other
// systems (Latin-1 bytes), texts read from data files.  A byte that starts
// no well-formed character is one odd byte: a byte that cannot begin a
// character, a lead byte whose continuation bytes are missing, an overlong
// form, a surrogate or a code beyond U+10FFFF.
namespace Util
{
// One character of UTF-8 text: its code point and how many bytes it takes;
// an odd byte is a character of one byte whose code is the byte itself,
// with `valid` false.
struct Utf8Character
{
  std::uint32_t code = 0;
  std::size_t size = 1;
  bool valid = true;
};

// The character that begins at `at` (before the text's end).
Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at);

// What keeps the bytes at a place from being a well-formed character.
struct Utf8Fault
{
  enum class Kind
  {
    // A well-formed character begins there.
    None,
    // The byte begins no character: one that only continues a character,
    // or one that no UTF-8 text holds.
    NoLead,
    // The lead byte's character is cut short: its byte `present + 1` is
    // missing (the text ends, or a byte that continues no character stands
    // in its place).
    CutShort,
    // A character written in more bytes than its code takes.
    Overlong,
    // The code of a surrogate (U+D800 to U+DFFF), which UTF-8 never holds.
    Surrogate,
    // A code beyond U+10FFFF, the last of Unicode.
    BeyondUnicode,
  };
  Kind kind = Kind::None;
  // The bytes of the character that the lead byte begins, and how many of
  // them stand there.
  std::size_t size = 1;
  std::size_t present = 1;
  // The code the bytes give (Overlong, Surrogate, BeyondUnicode).
  std::uint32_t code = 0;
};
// What is wrong with the bytes that begin at `at` (before the text's end).
Utf8Fault Utf8FaultAt(std::string_view text, std::size_t at);
// That fault in words that follow "holds", naming the bytes as ShownText
// writes them: "the byte \xFF, which begins no UTF-8 character".  `whole`
// names the text in them ("the name"), which a character may be cut short
// by.
std::string Utf8FaultText(std::string_view text, std::size_t at, const std::string& whole);
// Where the first byte that belongs to no well-formed character stands;
// npos when every byte does.
std::size_t FirstOddByte(std::string_view text);
// The code of each character of the text in order (an odd byte's is the
// byte).
std::vector<std::uint32_t> CodePoints(std::string_view text);
// True when every byte of the text belongs to a well-formed character.
bool IsUtf8(std::string_view text);
// Appends the code point's UTF-8 bytes.
void AppendUtf8(std::string& text, std::uint32_t code);
// The text as a person is shown it in a list, a title or a message: valid
// UTF-8 on one line, every odd byte and every control character (a zero
// byte, a tab, a line break) written as "\x" and its two hex digits, every
// hidden character that shows nothing (Util::HiddenKindOf; not one that
// shows where it stands, Util::ShowsWhereItStands, such as the joiner of two
// emoji) as "\u{" and its code's hex digits and "}", the rest as it is.  A
// message of several lines keeps its line breaks.
enum class Lines
{
  One,
  Kept
};
std::string ShownText(std::string_view text, Lines lines = Lines::One);
// The text with every line longer than `columns` characters broken at its
// last blank within them (the blank gives way to the line break); a word
// longer than a line is broken inside, between two characters.  For texts
// shown where nothing wraps them (a system message box sizes itself to its
// longest line, and its buttons go off the screen).
std::string WrappedLines(std::string_view text, std::size_t columns);
}
