#include "core/TextPlaces.h"

#include <algorithm>
#include <cstring>

namespace Util
{
FilePlace BlockPlace::Block() const
{
  if (!m_Text)
    return FilePlace();
  return FilePlace(m_Text->m_File, m_Text->m_Blocks[m_Index].at);
}

FilePlace BlockPlace::Entry(const std::string& name) const
{
  const TextPlaces* text = m_Text.get();
  std::uint32_t index = m_Index;
  while (text)
  {
    const TextPlaces::Block& block = text->m_Blocks[index];
    // The last entry of the name is the one whose value stands.
    std::size_t line = 0;
    for (std::uint32_t entry = block.firstEntry; entry != TextPlaces::kNone;
         entry = text->m_Entries[entry].next)
      if (*text->m_Entries[entry].name == name)
        line = text->m_Entries[entry].at;
    if (line != 0)
      return FilePlace(text->m_File, line);
    if (block.beforeText == TextPlaces::kNone)
      break;
    if (block.beforeText != TextPlaces::kSameText)
      text = text->m_Earlier[block.beforeText].get();
    index = block.beforeBlock;
  }
  return Block();
}

BlockPlace TextPlaces::AddBlock(const std::shared_ptr<TextPlaces>& text, std::size_t offset,
                                const BlockPlace& before)
{
  Block block{offset, kNone, kNone, kNone, before.m_Index};
  const TextPlaces* beforeText = before.m_Text.get();
  if (beforeText == text.get())
    block.beforeText = kSameText;
  else if (beforeText && beforeText->m_Finished)
    block.beforeText = text->EarlierSlot(before.m_Text);
  text->m_Blocks.push_back(block);
  return BlockPlace(text, static_cast<std::uint32_t>(text->m_Blocks.size() - 1));
}

std::uint32_t TextPlaces::EarlierSlot(const std::shared_ptr<const TextPlaces>& text)
{
  // The blocks of one object mostly have the same text before them.
  if (m_LastEarlier != kNone && m_Earlier[m_LastEarlier] == text)
    return m_LastEarlier;
  const auto found = std::find(m_Earlier.begin(), m_Earlier.end(), text);
  m_LastEarlier = static_cast<std::uint32_t>(found - m_Earlier.begin());
  if (found == m_Earlier.end())
    m_Earlier.push_back(text);
  return m_LastEarlier;
}

std::uint32_t TextPlaces::IndexOf(const BlockPlace& place) const
{
  return place.m_Text.get() == this ? place.m_Index : kNone;
}

void TextPlaces::AddEntry(std::uint32_t index, const std::string* name, std::size_t offset)
{
  const auto entry = static_cast<std::uint32_t>(m_Entries.size());
  m_Entries.push_back(Entry{name, offset, kNone});
  Block& block = m_Blocks[index];
  if (block.lastEntry == kNone)
    block.firstEntry = entry;
  else
    m_Entries[block.lastEntry].next = entry;
  block.lastEntry = entry;
}

std::size_t TextPlaces::LineAt(const std::string& text, std::size_t offset)
{
  offset = std::min(offset, text.size());
  const char* const begin = text.data();
  if (offset < m_Counted)
  {
    // A word put back: the reading stepped back a little.
    m_Line -= static_cast<std::size_t>(std::count(begin + offset, begin + m_Counted, '\n'));
    m_Counted = offset;
    return m_Line;
  }
  // From line end to line end: the library's search takes many characters
  // at a time.
  const char* at = begin + m_Counted;
  const char* const end = begin + offset;
  while (const void* lineEnd = std::memchr(at, '\n', static_cast<std::size_t>(end - at)))
  {
    ++m_Line;
    at = static_cast<const char*>(lineEnd) + 1;
  }
  m_Counted = offset;
  return m_Line;
}

void TextPlaces::ResolveLines(const std::string& text)
{
  // Blocks and entries were each noted in the order of reading: the two
  // lists are walked together, the nearer offset first.
  while (m_BlocksDone < m_Blocks.size() || m_EntriesDone < m_Entries.size())
  {
    if (m_BlocksDone < m_Blocks.size() && m_Blocks[m_BlocksDone].at == kWholeText)
    {
      m_Blocks[m_BlocksDone++].at = 0;
      continue;
    }
    const bool block =
      m_EntriesDone == m_Entries.size() ||
      (m_BlocksDone < m_Blocks.size() && m_Blocks[m_BlocksDone].at <= m_Entries[m_EntriesDone].at);
    std::size_t& at = block ? m_Blocks[m_BlocksDone++].at : m_Entries[m_EntriesDone++].at;
    at = LineAt(text, at);
  }
}

void TextPlaces::Finish(const std::string& text)
{
  ResolveLines(text);
  m_Finished = true;
}
}
