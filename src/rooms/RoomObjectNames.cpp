#include "rooms/RoomObjectNames.h"

#include "reflection/Serializer.h"

#include <algorithm>

namespace RoomObjectNames
{
namespace
{
// The room's own block is depth 1; its "Objects" list opens depth 2, where
// each object's name stands before the block of the object (depth 3).
constexpr std::size_t kRoomDepth = 1;
constexpr std::size_t kListDepth = 2;
const char* const kListName = "Objects";

bool IsBlank(char c)
{
  return Util::Serializer::IsBlank(static_cast<unsigned char>(c));
}

// The offset of the first character from `at` on that is neither white
// space nor part of a "//" comment: where the room reader takes a name.
std::size_t PastBlanks(const std::string& text, std::size_t at)
{
  const char* const begin = text.data();
  return static_cast<std::size_t>(
    Util::Serializer::PastBlanks(begin + std::min(at, text.size()), begin + text.size()) - begin);
}
}

std::size_t NameSize(std::string_view text)
{
  std::string_view name = text.substr(0, text.find('\n'));
  name = name.substr(0, name.find("//"));
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] == '{' && IsBlank(name[i - 1]))
    {
      name = name.substr(0, i);
      break;
    }
  while (!name.empty() && IsBlank(name.back()))
    name.remove_suffix(1);
  return name.size();
}

bool ReadsBack(const std::string& name)
{
  return !name.empty() && name.front() != '}' &&
         !Util::Serializer::IsSpace(static_cast<unsigned char>(name.front())) &&
         name.find_first_of("\n\r") == std::string::npos && NameSize(name) == name.size();
}

Scan::Scan(const std::string& text) : m_Text(text), m_Scan(text) {}

void Scan::FinishWord()
{
  if (!m_InWord)
    return;
  m_InWord = false;
  m_ListNamed = m_Text.compare(m_Word.offset, m_Word.size, kListName) == 0;
}

bool Scan::Next()
{
  if (m_NameNext)
  {
    // The name is taken whole, as the reader takes it; a "}" there ends
    // the list instead.
    m_NameNext = false;
    const std::size_t at = PastBlanks(m_Text, m_Scan.Position());
    if (at < m_Text.size() && m_Text[at] != '}')
    {
      const Place name{at, NameSize(std::string_view(m_Text).substr(at))};
      m_Names.push_back(name);
      m_Scan.SkipTo(name.offset + name.size);
    }
  }
  if (!m_Scan.Next())
  {
    FinishWord();
    return false;
  }
  const char c = m_Scan.Current();
  const std::size_t offset = m_Scan.Offset();
  if (c == '{' || c == '}')
  {
    FinishWord();
    const std::size_t depth = m_Scan.Depth();
    if (c == '{' && depth == kListDepth && m_ListNamed)
      m_InList = m_NameNext = true;
    else if (c == '}' && m_InList && depth == kListDepth)
      m_NameNext = true;
    else if (c == '}' && depth < kListDepth)
      m_InList = false;
    m_ListNamed = false;
    return true;
  }
  if (m_Scan.Depth() != kRoomDepth || m_InList)
    return true;
  // The words of the room's block, one character after the other.
  if (m_InWord && offset == m_Word.offset + m_Word.size)
  {
    ++m_Word.size;
    return true;
  }
  FinishWord();
  m_InWord = true;
  m_Word = Place{offset, 1};
  return true;
}

std::vector<Place> Find(const std::string& text)
{
  Scan scan(text);
  while (scan.Next())
  {
  }
  return scan.Names();
}

std::size_t Count(const std::string& text, const std::string& archetype)
{
  const std::vector<Place> names = Find(text);
  return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](const Place& name) {
    return text.compare(name.offset, name.size, archetype) == 0;
  }));
}

std::string Rename(const std::string& text, const std::string& from, const std::string& to)
{
  std::string renamed;
  std::size_t copied = 0;
  for (const Place& name : Find(text))
  {
    if (text.compare(name.offset, name.size, from) != 0)
      continue;
    renamed.append(text, copied, name.offset - copied);
    renamed += to;
    copied = name.offset + name.size;
  }
  renamed.append(text, copied, std::string::npos);
  return renamed;
}

bool ClosesItsBlock(const std::string& text)
{
  if (text.find('\0') != std::string::npos)
    return false;
  Scan scan(text);
  if (!scan.Next() || scan.Current() != '{')
    return false;
  while (scan.Next())
    if (scan.Depth() == 0)
      return true;
  return false;
}
}
