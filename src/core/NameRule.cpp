#include "core/NameRule.h"

#include "core/GameLog.h"
#include "core/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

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

// The emoji a zero-width joiner joins into one picture (a woman and a
// wrench, a mechanic): the pictographic blocks and the older symbols that
// have an emoji form.
bool IsPictographic(std::uint32_t code)
{
  return code == 0xA9 || code == 0xAE || code == 0x203C || code == 0x2049 || code == 0x2122 ||
         code == 0x2139 || (code >= 0x2194 && code <= 0x21AA) ||
         (code >= 0x231A && code <= 0x23FF) || code == 0x24C2 ||
         (code >= 0x25AA && code <= 0x25FE) || (code >= 0x2600 && code <= 0x27BF) ||
         code == 0x2934 || code == 0x2935 || (code >= 0x2B05 && code <= 0x2B55) || code == 0x3030 ||
         code == 0x303D || code == 0x3297 || code == 0x3299 || (code >= 0x1F000 && code <= 0x1FAFF);
}

// What ends an emoji before a joiner: the emoji, its variation selector
// (U+FE0F) or its tag characters (a flag's).
bool EndsEmoji(std::uint32_t code)
{
  return IsPictographic(code) || code == 0xFE0F || (code >= 0xE0020 && code <= 0xE007F);
}

// The characters that show nothing, so that a name holding one looks like
// a name without it ("Guard" and "Guard" with a zero-width space are two
// names that look alike in every list): what each is, or null for a
// character that shows.
const char* InvisibleKind(std::uint32_t code)
{
  switch (code)
  {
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
  default: return nullptr;
  }
}

std::string CodeText(std::uint32_t code)
{
  char text[16];
  std::snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(code));
  return text;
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
  std::uint32_t before = 0;
  for (std::size_t at = 0; at < name.size();)
  {
    const Utf8Character character = Utf8CharacterAt(name, at);
    const bool first = at == 0;
    at += character.size;
    const std::uint32_t code = character.code;
    if (!character.valid)
      return "The name holds the byte " + ShownText(std::string(1, static_cast<char>(code))) +
             ", which begins no UTF-8 character (a name written in another code page).";
    // A joiner between two emoji makes them one picture, and shows; any
    // other is invisible.
    const bool joinsEmoji = code == 0x200D && EndsEmoji(before) && at < name.size() &&
                            IsPictographic(Utf8CharacterAt(name, at).code);
    if (const char* kind = InvisibleKind(code); kind && !joinsEmoji)
      return "The name holds an invisible character (" + CodeText(code) + ", " + kind +
             "): it would look like a name without it.";
    before = code;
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
