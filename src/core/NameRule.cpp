#include "core/NameRule.h"

#include "core/GameLog.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Util
{
namespace
{
// One character of a UTF-8 text: its code point and how many bytes it takes
// (a byte that starts no character counts as one character of its own).
struct Character
{
  std::uint32_t code = 0;
  std::size_t size = 1;
};

Character CharacterAt(const std::string& text, std::size_t at)
{
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t size = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 1;
  if (at + size > text.size())
    size = 1;
  std::uint32_t code = size == 1 ? lead : lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i)
  {
    if ((byte(at + i) & 0xC0) != 0x80)
      return {lead, 1};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  return {code, size};
}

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
  for (std::size_t at = 0; at < name.size();)
  {
    const Character character = CharacterAt(name, at);
    const bool first = at == 0;
    at += character.size;
    const std::uint32_t code = character.code;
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
    EH_WARNING(std::string("No ") + what + " is given the name " + name + ": " + why);
  return true;
}
}
