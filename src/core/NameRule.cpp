#include "core/NameRule.h"

#include "core/GameLog.h"
#include "core/HiddenCharacters.h"
#include "core/ShapingCharacters.h"
#include "core/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace Util
{
namespace
{
// The blanks a person sees as a gap: the space and the other space
// characters of Unicode (the no-break space, the ideographic space, ...).
bool IsBlank(std::uint32_t code)
{
  return code == 0x20 || code == 0xA0 || code == 0x1680 || (code >= 0x2000 && code <= 0x200A) ||
         code == 0x2028 || code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
}

// The control characters of ASCII (tab and line breaks among them), DEL
// and those of Latin-1.
bool IsControl(std::uint32_t code)
{
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// What a hidden character is, in words (its name for the common ones).
std::string HiddenName(std::uint32_t code, HiddenKind kind)
{
  switch (code)
  {
  case 0x00AD: return "a soft hyphen";
  case 0x034F: return "a combining grapheme joiner";
  case 0x180E: return "a Mongolian vowel separator";
  case 0x200B: return "a zero-width space";
  case 0x200C: return "a zero-width non-joiner";
  case 0x200D: return "a zero-width joiner";
  case 0x2060: return "a word joiner";
  case 0xFEFF: return "a byte-order mark";
  case 0x061C:
  case 0x200E:
  case 0x200F:
  case 0x202A:
  case 0x202B:
  case 0x202C:
  case 0x202D:
  case 0x202E:
  case 0x2066:
  case 0x2067:
  case 0x2068:
  case 0x2069: return "a direction control";
  case 0x115F:
  case 0x1160:
  case 0x3164:
  case 0xFFA0: return "a Hangul filler";
  default: break;
  }
  if ((code >= 0xFE00 && code <= 0xFE0F) || (code >= 0x180B && code <= 0x180F && code != 0x180E) ||
      (code >= 0xE0100 && code <= 0xE01EF))
    return "a variation selector";
  if (code >= 0xE0001 && code <= 0xE007F)
    return "a tag character";
  return kind == HiddenKind::Format ? "a format character" : "a character that shows nothing";
}

std::string CodeText(std::uint32_t code)
{
  char text[16];
  std::snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(code));
  return text;
}

constexpr std::uint32_t kNonJoiner = 0x200C;
constexpr std::uint32_t kJoiner = 0x200D;
constexpr std::uint32_t kVowelSeparator = 0x180E;

bool IsJoinerOrNonJoiner(std::uint32_t code)
{
  return code == kNonJoiner || code == kJoiner;
}

// Whether the joiner or non-joiner at `index`, which shapes no word there by
// the rules names follow, may still change how its neighbours look: before
// a virama, beside another joiner, or (a joiner) beside a letter of a
// cursive script that would join towards it.  Anywhere else it shows
// nothing.
bool MayShape(const std::vector<std::uint32_t>& codes, std::size_t index)
{
  const std::uint32_t code = codes[index];
  const std::uint32_t before = index > 0 ? codes[index - 1] : 0;
  const std::uint32_t next = index + 1 < codes.size() ? codes[index + 1] : 0;
  if (IsVirama(next))
    return true;
  if (code == kNonJoiner)
    return before == kJoiner || next == kJoiner;
  if (IsJoinerOrNonJoiner(before) || IsJoinerOrNonJoiner(next))
    return true;
  const JoiningType left = JoiningBefore(codes, index);
  const JoiningType right = JoiningAfter(codes, index);
  return left == JoiningType::Left || left == JoiningType::Dual || right == JoiningType::Right ||
         right == JoiningType::Dual;
}

bool IsDirectionControl(std::uint32_t code)
{
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

// The format characters that are written over the digits after them (the
// Arabic number signs, the end of an ayah, the Syriac abbreviation mark,
// the Kaithi number signs).
bool SpansDigits(std::uint32_t code)
{
  return (code >= 0x0600 && code <= 0x0605) || code == 0x06DD || code == 0x070F || code == 0x0890 ||
         code == 0x0891 || code == 0x08E2 || code == 0x110BD || code == 0x110CD;
}

// The format controls that arrange the signs beside them: the Egyptian
// hieroglyphs' joiners and insertions, the shorthand's overlaps and steps,
// the musical beams and phrases.
bool ArrangesSigns(std::uint32_t code)
{
  return (code >= 0x13430 && code <= 0x1343F) || (code >= 0x1BCA0 && code <= 0x1BCA3) ||
         (code >= 0x1D173 && code <= 0x1D17A);
}

bool IsHangulFiller(std::uint32_t code)
{
  return code == 0x115F || code == 0x1160 || code == 0x3164 || code == 0xFFA0;
}

// Why a hidden character that does not show where it stands is refused, in
// words true of the name: a direction control may reorder what is shown; a
// character that would change its neighbours' look somewhere else is
// refused by where a name takes one; a sign or control that shows or
// arranges its neighbours, and a filler that may show as a gap, are named
// for what they do; any other character would look like the name without it.
std::string HiddenRefusal(const std::vector<std::uint32_t>& codes, std::size_t index,
                          HiddenKind kind)
{
  const std::uint32_t code = codes[index];
  const std::string what = HiddenName(code, kind) + " (" + CodeText(code) + ")";
  if (IsDirectionControl(code))
    return "The name holds " + what +
           ", which shows nothing of its own but can change the order in which the name's "
           "letters are shown.";
  if (code == kVowelSeparator)
    return "The name holds " + what +
           " where a name does not take one: only between a Mongolian letter and the A or E "
           "that ends the word, whose shapes it changes.";
  if (IsJoinerOrNonJoiner(code) && MayShape(codes, index))
    return "The name holds " + what + " where a name does not take one: only right after a " +
           (code == kNonJoiner
              ? "virama, or between two letters of a cursive script that would join without it."
              : "virama, between a Bengali RA and the virama before a consonant, or between the "
                "emoji of a registered emoji sequence.");
  if (code == kJoiner && BetweenEmoji(codes, index))
    return "The name holds " + what +
           " between two emoji that no registered emoji sequence joins into one picture.";
  if (SpansDigits(code))
    return "The name holds a sign written over the digits after it (" + CodeText(code) +
           "), a format character; a name takes none.";
  if (ArrangesSigns(code))
    return "The name holds a control that arranges the signs beside it (" + CodeText(code) +
           "), a format character; a name takes none.";
  if (IsHangulFiller(code))
    return "The name holds " + what +
           ", which has no letter of its own: it shows as a gap, or as nothing.";
  return "The name holds an invisible character (" + CodeText(code) + ", " +
         HiddenName(code, kind) + "): it would look like a name without it.";
}

// Whether bytes of the fault are those of a text in a code page of one
// byte a character (Latin-1): a byte that begins no character, or a lead
// byte that nothing continues.
bool WrittenInAnotherCodePage(const Utf8Fault& fault)
{
  return fault.kind == Utf8Fault::Kind::NoLead ||
         (fault.kind == Utf8Fault::Kind::CutShort && fault.present == 1);
}

std::string ControlRefusal(std::uint32_t code)
{
  if (code == '\t')
    return "The name holds a tab.";
  if (code == '\n' || code == '\r')
    return "The name holds a line break.";
  return "The name holds a control character.";
}
}

std::string NameRefusal(const std::string& name)
{
  if (name.empty())
    return "The name is empty.";
  if (name.size() > kLongestName)
    return "The name is " + std::to_string(name.size()) + " bytes long; a name may have at most " +
           std::to_string(kLongestName) + " (its file's name, with \".txt\", at most 255).";
  const std::vector<std::uint32_t> codes = CodePoints(name);
  for (std::size_t at = 0, index = 0; at < name.size(); ++index)
  {
    const Utf8Character character = Utf8CharacterAt(name, at);
    const bool first = at == 0;
    at += character.size;
    const std::uint32_t code = character.code;
    if (!character.valid)
      return "The name holds " + Utf8FaultText(name, at - character.size, "the name") +
             (WrittenInAnotherCodePage(Utf8FaultAt(name, at - character.size))
                ? " (a name written in another code page)."
                : ".");
    // A joiner between two emoji makes them one picture, and shows, as
    // does an emoji's selector, a joiner after a virama or between the
    // letters of a cursive script and a selector of a registered variation
    // sequence; any other hidden character does not.
    const HiddenKind hidden = HiddenKindOf(code);
    if (hidden == HiddenKind::PrivateUse)
      return "The name holds a private-use character (" + CodeText(code) +
             "), which has no letter of its own to show.";
    if (hidden != HiddenKind::None && !ShowsWhereItStands(codes, index))
      return HiddenRefusal(codes, index, hidden);
    if (IsBlank(code))
      return first               ? "The name begins with a blank."
             : at == name.size() ? "The name ends with a blank."
                                 : "The name holds a blank.";
    if (IsControl(code))
      return ControlRefusal(code);
    switch (code)
    {
    case '{': return "The name holds \"{\", which the files take for the start of a block.";
    case '}': return "The name holds \"}\", which the files take for the end of a block.";
    case '"':
      return "The name holds a double quote (\"), which the files take for the start of a text.";
    case '/':
    case '\\':
      return std::string("The name holds \"") + static_cast<char>(code) +
             "\", which would lead its file into another folder.";
    case '.': return "The name holds \".\": the name of a file ends at its first \".\".";
    default: break;
    }
  }
  return std::string();
}

std::string NewNameRefusal(const std::string& name, const char* thing, bool taken,
                           const std::string& path)
{
  std::string refusal = NameRefusal(name);
  if (!refusal.empty())
    return refusal;
  if (taken)
    return std::string(thing) + " of the name " + name + " already exists.";
  std::error_code error;
  if (!path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error)))
    return "The file " + path + " is there already.";
  return std::string();
}

bool IsRefused(std::string why, const std::string& name, const char* what, std::string* refusal)
{
  if (why.empty())
    return false;
  if (refusal)
    *refusal = std::move(why);
  else
    EH_WARNING(std::string("No ") + what + " is given the name " + ShownText(name) + ": " + why);
  return true;
}
}
