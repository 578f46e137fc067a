#include "core/FieldStandIns.h"

#include "core/Utf8.h"

#include <algorithm>

namespace Util
{
namespace
{
constexpr std::uint32_t kFirstStandIn = 0xE000;
constexpr std::uint32_t kLastStandIn = 0xF8FF;

bool Holds(std::string_view text, std::uint32_t code)
{
  std::string character;
  AppendUtf8(character, code);
  return text.find(character) != std::string_view::npos;
}
}

bool FieldStandIns::ToField(std::string_view text, std::string& field)
{
  return Convert(text, text, field);
}

bool FieldStandIns::PastedToField(std::string_view pasted, std::string_view text,
                                  std::string& field)
{
  return Convert(pasted, text, field);
}

bool FieldStandIns::Convert(std::string_view source, std::string_view text, std::string& field)
{
  field.clear();
  field.reserve(source.size());
  for (std::size_t at = 0; at < source.size();)
  {
    const Utf8Character character = Utf8CharacterAt(source, at);
    std::uint32_t original = 0;
    if (!character.valid || character.code == 0)
      original = kByte + static_cast<unsigned char>(source[at]);
    else if (character.code > 0xFFFF ||
             std::any_of(m_Entries.begin(), m_Entries.end(),
                         [&](const Entry& entry) { return entry.standIn == character.code; }))
      original = character.code;
    if (original == 0)
      field.append(source.substr(at, character.size));
    else
    {
      const std::uint32_t standIn = StandInFor(original, text, source);
      if (standIn == 0)
      {
        field.clear();
        return false;
      }
      AppendUtf8(field, standIn);
    }
    at += character.size;
  }
  return true;
}

std::string FieldStandIns::FromField(std::string_view field) const
{
  std::string text;
  text.reserve(field.size());
  for (std::size_t at = 0; at < field.size();)
  {
    const Utf8Character character = Utf8CharacterAt(field, at);
    const auto entry = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) {
      return character.valid && e.standIn == character.code;
    });
    if (entry == m_Entries.end())
      text.append(field.substr(at, character.size));
    else if (entry->original >= kByte)
      text += static_cast<char>(entry->original - kByte);
    else
      AppendUtf8(text, entry->original);
    at += character.size;
  }
  return text;
}

std::uint32_t FieldStandIns::StandInFor(std::uint32_t original, std::string_view text,
                                        std::string_view source)
{
  const auto known = std::find_if(m_Entries.begin(), m_Entries.end(),
                                  [original](const Entry& e) { return e.original == original; });
  if (known != m_Entries.end())
    return known->standIn;
  std::uint32_t next = kFirstStandIn;
  for (const Entry& entry : m_Entries)
    next = std::max(next, entry.standIn + 1);
  while (next <= kLastStandIn && (Holds(text, next) || Holds(source, next)))
    ++next;
  if (next > kLastStandIn)
    return 0;
  m_Entries.push_back({next, original});
  return next;
}
}
