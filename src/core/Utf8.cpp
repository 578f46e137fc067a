#include "core/Utf8.h"

#include "core/HiddenCharacters.h"

#include <cstdio>

namespace Util
{
Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at)
{
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const Utf8Character odd{lead, 1, false};
  if (lead < 0x80)
    return {lead, 1, true};
  // The lead bytes of two, three and four bytes, with the smallest code
  // each may give (a smaller one is an overlong form).
  std::size_t size = 0;
  std::uint32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
  {
    size = 2;
    smallest = 0x80;
  }
  else if (lead >= 0xE0 && lead <= 0xEF)
  {
    size = 3;
    smallest = 0x800;
  }
  else if (lead >= 0xF0 && lead <= 0xF4)
  {
    size = 4;
    smallest = 0x10000;
  }
  else
    return odd;
  if (at + size > text.size())
    return odd;
  std::uint32_t code = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i)
  {
    if ((byte(at + i) & 0xC0) != 0x80)
      return odd;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return odd;
  return {code, size, true};
}

bool IsUtf8(std::string_view text)
{
  for (std::size_t at = 0; at < text.size();)
  {
    const Utf8Character character = Utf8CharacterAt(text, at);
    if (!character.valid)
      return false;
    at += character.size;
  }
  return true;
}

void AppendUtf8(std::string& text, std::uint32_t code)
{
  const auto put = [&text](std::uint32_t value) { text += static_cast<char>(value); };
  if (code < 0x80)
    put(code);
  else if (code < 0x800)
  {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  }
  else if (code < 0x10000)
  {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
  else
  {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

std::vector<std::uint32_t> CodePoints(std::string_view text)
{
  std::vector<std::uint32_t> codes;
  for (std::size_t at = 0; at < text.size();)
  {
    const Utf8Character character = Utf8CharacterAt(text, at);
    codes.push_back(character.code);
    at += character.size;
  }
  return codes;
}

std::string ShownText(std::string_view text, Lines lines)
{
  static const char kDigits[] = "0123456789ABCDEF";
  const std::vector<std::uint32_t> codes = CodePoints(text);
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0, index = 0; at < text.size(); ++index)
  {
    const Utf8Character character = Utf8CharacterAt(text, at);
    const bool control = (character.code < 0x20 || character.code == 0x7F) &&
                         !(character.code == '\n' && lines == Lines::Kept);
    if (!character.valid || control)
    {
      const auto byte = static_cast<unsigned char>(text[at]);
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xF];
    }
    else if (HiddenKindOf(character.code) != HiddenKind::None && !ShowsWhereItStands(codes, index))
    {
      char escaped[16];
      std::snprintf(escaped, sizeof(escaped), "\\u{%04X}", static_cast<unsigned>(character.code));
      shown += escaped;
    }
    else
      shown.append(text.substr(at, character.size));
    at += character.size;
  }
  return shown;
}

std::string WrappedLines(std::string_view text, std::size_t columns)
{
  std::string wrapped;
  wrapped.reserve(text.size());
  // The characters of the line being filled, the place of its last blank
  // (npos: none) and the characters after that blank.
  std::size_t characters = 0;
  std::size_t lastBlank = std::string::npos;
  std::size_t afterBlank = 0;
  for (std::size_t at = 0; at < text.size();)
  {
    const Utf8Character character = Utf8CharacterAt(text, at);
    const std::string_view bytes = text.substr(at, character.size);
    at += character.size;
    const bool full = columns > 0 && characters == columns;
    // A line break, or a blank where the line is full, ends the line.
    if (bytes == "\n" || (bytes == " " && full))
    {
      wrapped += '\n';
      characters = 0;
      lastBlank = std::string::npos;
      continue;
    }
    if (full)
    {
      // The last blank ends the line, and what followed it begins the
      // next; a line without one is broken here.
      if (lastBlank != std::string::npos)
        wrapped[lastBlank] = '\n';
      else
        wrapped += '\n';
      characters = lastBlank != std::string::npos ? afterBlank : 0;
      lastBlank = std::string::npos;
    }
    if (bytes == " ")
    {
      lastBlank = wrapped.size();
      afterBlank = 0;
    }
    else
      ++afterBlank;
    wrapped.append(bytes.data(), bytes.size());
    ++characters;
  }
  return wrapped;
}
}
