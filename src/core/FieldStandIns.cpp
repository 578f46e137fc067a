#include "core/FieldStandIns.h"

#include "core/Utf8.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Util
{
namespace
{
constexpr std::uint32_t kFirstStandIn = 0xE000;
constexpr std::uint32_t kLastStandIn = 0xF8FF;

// The stand-ins of one conversion, found by their originals and by
// themselves, and the characters of the private use area that the texts
// hold, which are never new stand-ins: a text of megabytes is converted in
// one pass over it.
class StandInTable
{
public:
  StandInTable(std::vector<FieldStandIns::Entry>& entries, std::string_view text,
               std::string_view source)
    : m_Entries(entries), m_Held(FieldStandIns::kStandIns, false)
  {
    for (const FieldStandIns::Entry& entry : entries)
      Add(entry);
    Hold(text);
    Hold(source);
  }

  bool IsStandIn(std::uint32_t code) const { return m_StandIns.count(code) != 0; }

  // The stand-in of the original, a new one when it has none (0 when none
  // is left).
  std::uint32_t For(std::uint32_t original)
  {
    const auto known = m_ByOriginal.find(original);
    if (known != m_ByOriginal.end())
      return known->second;
    // m_Next only moves up, so a whole conversion passes each place at most once. When the texts
    // hold U+E000 and there are no entries yet, the first emoji gets U+E001.
    while (m_Next <= kLastStandIn && m_Held[m_Next - kFirstStandIn])
      ++m_Next;
    if (m_Next > kLastStandIn)
      return 0;
    const FieldStandIns::Entry entry{m_Next, original};
    m_Entries.push_back(entry);
    Add(entry);
    return entry.standIn;
  }

private:
  void Add(const FieldStandIns::Entry& entry)
  {
    m_ByOriginal.emplace(entry.original, entry.standIn);
    m_StandIns.insert(entry.standIn);
    m_Next = std::max(m_Next, entry.standIn + 1);
  }
  void Hold(std::string_view text)
  {
    for (std::size_t at = 0; at < text.size();)
    {
      const Utf8Character character = Utf8CharacterAt(text, at);
      if (character.valid && character.code >= kFirstStandIn && character.code <= kLastStandIn)
        m_Held[character.code - kFirstStandIn] = true;
      at += character.size;
    }
  }

  // Refers to the converter's own entries: what For appends outlives the table.
  std::vector<FieldStandIns::Entry>& m_Entries;
  std::unordered_map<std::uint32_t, std::uint32_t> m_ByOriginal;
  std::unordered_set<std::uint32_t> m_StandIns;
  std::vector<bool> m_Held;
  std::uint32_t m_Next = kFirstStandIn;
};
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

std::string PasteRefusal::Text() const
{
  // There is no default case, so a compiler that checks switches over enums can point out a reason
  // added without its words. None leaves the switch and gives the empty text.
  switch (reason)
  {
  case Reason::None: break;
  case Reason::TooLong:
    return "Nothing was pasted: the clipboard's text is " + std::to_string(found) +
           " bytes long, and this field takes at most " + std::to_string(most) + ".";
  case Reason::TooLongToShow:
    return "Nothing was pasted: with it, the field's text would be " + std::to_string(found) +
           " bytes long, and this field shows at most " + std::to_string(most) + ".";
  case Reason::TooManyStandIns:
    return "Nothing was pasted: the clipboard's text holds " + std::to_string(found) +
           " different characters beyond U+FFFF (emoji and the like) or bytes that are no "
           "UTF-8; with the field's own, that is more than this field can hold (at most " +
           std::to_string(most) + " different ones).";
  case Reason::LongerThanTaken:
    return "Nothing was pasted: the program that holds the clipboard handed over more than " +
           std::to_string(most) + " bytes, the most this field takes, and did not finish within " +
           std::to_string(found) + " seconds.";
  case Reason::TooSlow:
    return "Nothing was pasted: the program that holds the clipboard did not hand its whole text "
           "over within " +
           std::to_string(found) + " seconds; its read stopped there.";
  case Reason::NoAnswer:
    return "Nothing was pasted: the program that holds the clipboard did not answer within " +
           std::to_string(found) + " seconds.";
  case Reason::Unreachable:
    return "Nothing was pasted: the clipboard's display could not be reached.";
  case Reason::NotText:
    if (found == 8)
      return "Nothing was pasted: the program that holds the clipboard answered with " +
             ShownText(what) + ", which is no text.";
    return "Nothing was pasted: the program that holds the clipboard answered with " +
           ShownText(what) + " in " + std::to_string(found) +
           "-bit items, which is no text (text comes in bytes).";
  case Reason::NotConverted:
    return "Nothing was pasted: the program that holds the clipboard answered with " +
           ShownText(what) + ", which could not be converted to UTF-8.";
  case Reason::NotUtf8:
    return "Nothing was pasted: the clipboard's text is no UTF-8 (at byte offset " +
           std::to_string(found) + " it holds " + what + ").";
  case Reason::CutShort:
    return "Nothing was pasted: the program that holds the clipboard ended its text after " +
           std::to_string(found) + " of the " + std::to_string(most) + " bytes it announced.";
  }
  return std::string();
}

std::size_t FieldStandIns::LongestPaste(std::size_t longest, std::size_t fieldBytes)
{
  // A limit of the field's own is returned whatever room is left, so TakePaste still has to check
  // the converted length.
  if (longest != 0)
    return longest;
  const std::size_t room = fieldBytes < kShownBytes ? kShownBytes - fieldBytes : 0;
  // Four thirds of the room, rounded down: 5 bytes of room give 4 + 2 = 6 bytes of paste.
  return room / 3 * 4 + room % 3 * 4 / 3;
}

PasteRefusal FieldStandIns::TakePaste(std::string_view pasted, std::string_view text,
                                      std::size_t longest, std::size_t fieldBytes,
                                      std::string& field)
{
  field.clear();
  if (longest != 0 && pasted.size() > longest)
    return {PasteRefusal::Reason::TooLong, pasted.size(), longest};
  // Converting adds entries as it goes, even when it fails in the end, so a copy is needed to undo
  // both kinds of refusal below.
  const std::vector<Entry> before = m_Entries;
  if (PastedToField(pasted, text, field))
  {
    // The length is judged after converting, because it can change either way: an emoji shrinks
    // from four bytes to three, while an odd byte grows from one to three.
    if (fieldBytes + field.size() <= kShownBytes)
      return {};
    const PasteRefusal refusal{PasteRefusal::Reason::TooLongToShow, fieldBytes + field.size(),
                               kShownBytes};
    field.clear();
    m_Entries = before;
    return refusal;
  }
  m_Entries = before;
  std::unordered_set<std::uint32_t> distinct;
  for (std::size_t at = 0; at < pasted.size();)
  {
    const Utf8Character character = Utf8CharacterAt(pasted, at);
    if (!character.valid || character.code == 0)
      distinct.insert(kByte + static_cast<unsigned char>(pasted[at]));
    else if (character.code > 0xFFFF)
      distinct.insert(character.code);
    at += character.size;
  }
  return {PasteRefusal::Reason::TooManyStandIns, distinct.size(), kStandIns};
}

bool FieldStandIns::Convert(std::string_view source, std::string_view text, std::string& field)
{
  field.clear();
  field.reserve(source.size());
  StandInTable table(m_Entries, text, source);
  for (std::size_t at = 0; at < source.size();)
  {
    const Utf8Character character = Utf8CharacterAt(source, at);
    std::uint32_t original = 0;
    // A zero byte becomes kByte + 0, which leaves an original of 0 free to mean that the character
    // goes in as it is. kByte lies just above the last Unicode code, U+10FFFF, so a byte never
    // equals a character.
    if (!character.valid || character.code == 0)
      original = kByte + static_cast<unsigned char>(source[at]);
    else if (character.code > 0xFFFF || table.IsStandIn(character.code))
      original = character.code;
    if (original == 0)
      field.append(source.substr(at, character.size));
    else
    {
      const std::uint32_t standIn = table.For(original);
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
  std::unordered_map<std::uint32_t, std::uint32_t> originals;
  for (const Entry& entry : m_Entries)
    originals.emplace(entry.standIn, entry.original);
  std::string text;
  text.reserve(field.size());
  for (std::size_t at = 0; at < field.size();)
  {
    const Utf8Character character = Utf8CharacterAt(field, at);
    // A private use character without an entry is the text's own and is copied unchanged, like
    // ordinary characters and invalid bytes.
    const auto entry = character.valid ? originals.find(character.code) : originals.end();
    if (entry == originals.end())
      text.append(field.substr(at, character.size));
    else if (entry->second >= kByte)
      text += static_cast<char>(entry->second - kByte);
    else
      AppendUtf8(text, entry->second);
    at += character.size;
  }
  return text;
}
}
