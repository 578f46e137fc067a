#include "reflection/BraceScan.h"

#include "reflection/Serializer.h"

#include <algorithm>
#include <vector>

namespace Util
{
namespace
{
// The white space between the words of a text, as the readers take it.
bool IsWhiteSpace(char c)
{
  return Serializer::IsSpace(static_cast<unsigned char>(c));
}

// The text with its zero bytes shown as "\0".
std::string Shown(std::string text)
{
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 2))
    text.replace(at, 1, "\\0");
  return text;
}

// The word as the name of an entry: empty when it holds a brace, a comma or
// a quote (a value, or a block without a name such as a list element).
std::string EntryName(std::string word)
{
  return word.find_first_of("{},\"") == std::string::npos ? word : std::string();
}

// The word that ends before the offset, white space between them passed
// over, as the name of an entry.
std::string NameBefore(const std::string& text, std::size_t offset)
{
  std::size_t end = offset;
  while (end > 0 && IsWhiteSpace(text[end - 1]))
    --end;
  std::size_t start = end;
  while (start > 0 && !IsWhiteSpace(text[start - 1]))
    --start;
  return EntryName(text.substr(start, end - start));
}
}

char BraceScan::Take()
{
  const char c = m_Text[m_Position++];
  if (c == '\n')
    ++m_Line;
  return c;
}

void BraceScan::SkipComment()
{
  while (m_Position < m_Text.size() && m_Text[m_Position] != '\n')
    ++m_Position;
}

void BraceScan::SkipString()
{
  while (m_Position < m_Text.size())
  {
    const char c = Take();
    if (c == '"')
      return;
    if (c == '\\' && m_Position < m_Text.size())
      Take();
  }
}

bool BraceScan::Next()
{
  while (m_Position < m_Text.size())
  {
    const char c = Take();
    if (IsWhiteSpace(c))
      continue;
    if (c == '/' && m_Position < m_Text.size() && m_Text[m_Position] == '/')
    {
      SkipComment();
      continue;
    }
    if (c == '"' && m_Depth > 0)
    {
      SkipString();
      continue;
    }
    if (c == '{' && m_Depth++ == 0)
      m_OpenedAt = m_Line;
    else if (c == '}' && m_Depth > 0)
      --m_Depth;
    m_Current = c;
    return true;
  }
  return false;
}

void BraceScan::SkipTo(std::size_t offset)
{
  while (m_Position < offset && m_Position < m_Text.size())
    Take();
}

std::size_t BraceScan::UnclosedBlockLine(const std::string& text)
{
  BraceScan scan(text);
  while (scan.Next())
  {
  }
  return scan.OpenedAt();
}

std::string BraceScan::PlaceOf(const std::string& text, std::size_t offset)
{
  struct Block
  {
    std::string name;
    std::size_t opened;
  };
  std::vector<Block> blocks;
  BraceScan scan(text);
  while (scan.Next() && scan.Offset() < offset)
  {
    if (scan.Current() == '{')
      blocks.push_back({NameBefore(text, scan.Offset()), scan.Offset()});
    else if (scan.Current() == '}' && !blocks.empty())
      blocks.pop_back();
  }
  // The line's first word names the entry, unless a block of the entry
  // opened on the line already ("Position { 1 0 2 }").
  const std::size_t lineStart = text.rfind('\n', offset) + 1;
  if (blocks.empty() || blocks.back().opened < lineStart)
  {
    const std::size_t wordStart = text.find_first_not_of(" \t", lineStart);
    const std::size_t wordEnd = text.find_first_of(" \t\n", wordStart);
    blocks.push_back({EntryName(text.substr(wordStart, wordEnd - wordStart)), lineStart});
  }

  std::string place;
  for (const Block& block : blocks)
    if (!block.name.empty())
      place += (place.empty() ? "" : " > ") + Shown(block.name);
  const auto lineEnds =
    std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
  return place + " at line " + std::to_string(lineEnds + 1);
}
}
