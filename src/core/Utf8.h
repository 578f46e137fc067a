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
