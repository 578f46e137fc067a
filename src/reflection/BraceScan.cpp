#include "reflection/BraceScan.h"

namespace Util
{
namespace
{
bool IsWhiteSpace(char c)
{
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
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

std::size_t BraceScan::UnclosedBlockLine(const std::string& text)
{
  BraceScan scan(text);
  while (scan.Next())
  {
  }
  return scan.OpenedAt();
}
}
