/*
 * Decodes UTF-8 strictly and builds on that the fault messages, escaped texts and wrapped lines
 * shown to a person. Utf8FaultAt does the decoding and names what is wrong; Utf8CharacterAt
 * reduces its answer to a whole character or one odd byte, and the walks over a text step by the
 * size it gives. That size is at least 1, so each walk ends. Nothing is kept between calls, and a
 * position passed in must lie before the text's end, since the byte there is read unchecked.
 */
#include "core/Utf8.h"

#include "core/HiddenCharacters.h"

#include <cstdio>

namespace Util
{
namespace
{
// The bytes of the character a lead byte begins (0: it begins none), with
// the smallest code each may give (a smaller one is an overlong form).
// C0 and C1 begin only overlong forms of two bytes, F5 to F7 only codes
// beyond U+10FFFF of four: they are taken for what they begin, so that the
// fault can be named.
struct Lead
{
  std::size_t size;
  std::uint32_t smallest;
  // Whether the byte begins well-formed characters at all.
  bool begins;
};

// ASCII bytes get size 0 here just as continuation bytes (80 to BF) and F8 to FF do, so the caller
// must deal with bytes below 0x80 first.
Lead LeadOf(unsigned char lead)
{
  if (lead >= 0xC0 && lead <= 0xDF)
    return {2, 0x80, lead >= 0xC2};
  // E0 and ED can begin faulty forms too, but only the finished code tells those apart, so they
  // count as beginning characters.
  if (lead >= 0xE0 && lead <= 0xEF)
    return {3, 0x800, true};
  if (lead >= 0xF0 && lead <= 0xF7)
    return {4, 0x10000, lead <= 0xF4};
  return {0, 0, false};
}

const char* NumberWord(std::size_t number)
{
  static const char* const kWords[] = {"no", "one", "two", "three", "four"};
  return number < 5 ? kWords[number] : "many";
}

const char* OrdinalWord(std::size_t number)
{
  // Ordinals count from 1; the empty word only fills place 0.
  static const char* const kWords[] = {"", "first", "second", "third", "fourth"};
  return number < 5 ? kWords[number] : "next";
}

std::string CodeText(std::uint32_t code)
{
  // Four bytes give at most 0x1FFFFF, so the longest text is eight characters and the zero.
  char text[16];
  std::snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(code));
  return text;
}
}

Utf8Fault Utf8FaultAt(std::string_view text, std::size_t at)
{
  // Where char is signed, bytes from 0x80 up would be negative and miss every range check without
  // the cast.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  Utf8Fault fault;
  if (byte(at) < 0x80)
  {
    fault.code = byte(at);
    return fault;
  }
  const Lead lead = LeadOf(byte(at));
  if (lead.size == 0)
  {
    fault.kind = Utf8Fault::Kind::NoLead;
    return fault;
  }
  fault.size = lead.size;
  // The shift leaves the lead's own code bits: masks 0x1F, 0x0F and 0x07 for sizes 2, 3 and 4. E2
  // 82 AC gives 0x2, then 0x82, then 0x20AC.
  std::uint32_t code = byte(at) & (0x7F >> lead.size);
  // `present` starts at 1, for the lead itself. The loop stops at the first byte that continues
  // nothing, and the bound is tested before that byte is read.
  while (fault.present < lead.size && at + fault.present < text.size() &&
         (byte(at + fault.present) & 0xC0) == 0x80)
  {
    code = (code << 6) | (byte(at + fault.present) & 0x3F);
    ++fault.present;
  }
  if (fault.present < lead.size)
  {
    // A lead byte of nothing but faults is no character cut short.
    fault.kind = lead.begins ? Utf8Fault::Kind::CutShort : Utf8Fault::Kind::NoLead;
    return fault;
  }
  fault.code = code;
  // Overlong is tested first, so F0 8D A0 80, which gives 0xD800 in four bytes, is named overlong
  // and not a surrogate.
  if (code < lead.smallest)
    fault.kind = Utf8Fault::Kind::Overlong;
  else if (code > 0x10FFFF)
    fault.kind = Utf8Fault::Kind::BeyondUnicode;
  else if (code >= 0xD800 && code <= 0xDFFF)
    fault.kind = Utf8Fault::Kind::Surrogate;
  return fault;
}

Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at)
{
  const Utf8Fault fault = Utf8FaultAt(text, at);
  // Even a complete but faulty sequence counts as one odd byte, so ED A0 80 becomes three of them
  // and reading resumes at the very next byte.
  if (fault.kind != Utf8Fault::Kind::None)
    return {static_cast<unsigned char>(text[at]), 1, false};
  return {fault.code, fault.size, true};
}

std::string Utf8FaultText(std::string_view text, std::size_t at, const std::string& whole)
{
  const Utf8Fault fault = Utf8FaultAt(text, at);
  const std::string leadByte = ShownText(text.substr(at, 1));
  const std::string begins = "the byte " + leadByte + ", which begins a UTF-8 character of " +
                             NumberWord(fault.size) + " bytes, but ";
  // Each byte of an overlong form, a surrogate or a code beyond Unicode is odd by itself, so
  // ShownText writes them all as hex escapes.
  const std::string bytes = "the bytes " + ShownText(text.substr(at, fault.size));
  switch (fault.kind)
  {
  case Utf8Fault::Kind::None: break;
  case Utf8Fault::Kind::NoLead: return "the byte " + leadByte + ", which begins no UTF-8 character";
  case Utf8Fault::Kind::CutShort:
  {
    const std::size_t missing = at + fault.present;
    if (missing == text.size())
      return begins + whole + " ends before its " + OrdinalWord(fault.present + 1) + " byte";
    // A printable byte is quoted, so that a space can be seen; any other is already an escape.
    const auto standing = static_cast<unsigned char>(text[missing]);
    const std::string shown = ShownText(text.substr(missing, 1));
    return begins + "its " + OrdinalWord(fault.present + 1) + " byte is missing: in its place stands " +
           (standing >= 0x20 && standing < 0x7F ? "\"" + shown + "\"" : shown) +
           ", which continues no character";
  }
  case Utf8Fault::Kind::Overlong:
  {
    // Encoding the code anew gives the proper length: C0 AF holds U+002F, which takes one byte.
    std::string shortest;
    AppendUtf8(shortest, fault.code);
    return bytes + ", an overlong form of " + CodeText(fault.code) +
           ", which UTF-8 writes in " + NumberWord(shortest.size()) +
           (shortest.size() == 1 ? " byte" : " bytes") + " and in no longer form";
  }
  case Utf8Fault::Kind::Surrogate:
    return bytes + ", which would be " + CodeText(fault.code) +
           ", a surrogate, which UTF-8 never holds (surrogates stand only in pairs in UTF-16)";
  case Utf8Fault::Kind::BeyondUnicode:
    return bytes + ", which would be " + CodeText(fault.code) +
           ", beyond U+10FFFF, where Unicode ends";
  }
  return std::string();
}

std::size_t FirstOddByte(std::string_view text)
{
  // An empty text has no odd byte, so it gives npos and IsUtf8 holds for it.
  for (std::size_t at = 0; at < text.size();)
  {
    const Utf8Character character = Utf8CharacterAt(text, at);
    if (!character.valid)
      return at;
    at += character.size;
  }
  return std::string_view::npos;
}

bool IsUtf8(std::string_view text)
{
  return FirstOddByte(text) == std::string_view::npos;
}

// Each continuation byte takes six bits, the highest first: U+00E9 becomes C3 A9. The code is not
// checked, so a surrogate gets three bytes that Utf8FaultAt reports.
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

// An odd byte E9 and a well-formed U+00E9 both give 0xE9; the list alone cannot tell them apart.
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
  // ShowsWhereItStands needs the neighbours as well, hence all codes at once. `index` counts
  // characters while `at` counts bytes; they stay in step because CodePoints walks by the same
  // sizes.
  const std::vector<std::uint32_t> codes = CodePoints(text);
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0, index = 0; at < text.size(); ++index)
  {
    const Utf8Character character = Utf8CharacterAt(text, at);
    const bool control = (character.code < 0x20 || character.code == 0x7F) &&
                         !(character.code == '\n' && lines == Lines::Kept);
    // Validity comes before the hidden check, since an odd byte's code is only its own value. Both
    // cases here are one byte long, so one escape covers them.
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

// With `columns` 0 no line is ever full, and the text comes back unchanged.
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
      // The old blank belongs to the finished line; kept, it would be turned into a break later.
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
      // With 4 columns, "ab cd" is full at "d": the blank becomes the break, "c" is carried over
      // as 1 character, and "d" makes it 2. The carried count is always below `columns`, as the
      // blank itself took a place.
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
