#include "core/TextPlaces.h"

#include <algorithm>

namespace Util
{
namespace
{
// How many blocks and entries are noted before their lines are counted.
constexpr std::size_t kLinesBatch = 512;
}

FilePlace BlockPlace::Block() const
{
  if (!m_Text)
    return FilePlace();
  const TextPlaces& text = m_Text->Resolved();
  return FilePlace(text.m_File, text.m_Places[text.m_Blocks[m_Index].at]);
}

FilePlace BlockPlace::Entry(const std::string& name) const
{
  const TextPlaces* text = m_Text ? &m_Text->Resolved() : nullptr;
  std::uint32_t index = m_Index;
  while (text)
  {
    const TextPlaces::Block& block = text->m_Blocks[index];
    // The last entry of the name is the one whose value stands.
    std::size_t line = 0;
    for (std::uint32_t entry = block.firstEntry; entry != TextPlaces::kNone;
         entry = text->m_Entries[entry].next)
      if (*text->m_Entries[entry].name == name)
        line = text->m_Places[text->m_Entries[entry].at];
    if (line != 0)
      return FilePlace(text->m_File, line);
    if (block.beforeText == TextPlaces::kNone)
      break;
    if (block.beforeText != TextPlaces::kSameText)
      text = &text->m_Earlier[block.beforeText]->Resolved();
    index = block.beforeBlock;
  }
  return Block();
}

BlockPlace TextPlaces::AddBlock(const std::shared_ptr<TextPlaces>& text, std::size_t offset,
                                const BlockPlace& before)
{
  const TextPlaces* beforeText = before.m_Text.get();
  std::uint32_t beforeIn = kNone;
  if (beforeText == text.get())
    beforeIn = kSameText;
  else if (beforeText && !beforeText->m_Reading)
    beforeIn = text->EarlierSlot(before.m_Text);
  const std::uint32_t at = text->AddPlace(offset);
  return BlockPlace(text, text->m_Blocks.Add(at, kNone, kNone, beforeIn, before.m_Index));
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

void TextPlaces::AddEntry(std::uint32_t block, const std::string* name, std::size_t offset)
{
  const std::uint32_t at = AddPlace(offset);
  const std::uint32_t entry = m_Entries.Add(name, at, kNone);
  Block& noted = m_Blocks[block];
  if (noted.lastEntry == kNone)
    noted.firstEntry = entry;
  else
    m_Entries[noted.lastEntry].next = entry;
  noted.lastEntry = entry;
}

std::uint32_t TextPlaces::AddPlace(std::size_t offset)
{
  // The lines are counted a batch at a time, while the places just noted
  // and the text they stand in are still in the processor's caches.
  if (m_Places.Size() - m_PlacesDone >= kLinesBatch)
    ResolveLines();
  return m_Places.Add(offset);
}

std::uint32_t TextPlaces::IndexOf(const BlockPlace& place) const
{
  return place.m_Text.get() == this ? place.m_Index : kNone;
}

const TextPlaces& TextPlaces::Resolved() const
{
  // Made as a TextPlaces that is not const (by the reader); a place asked
  // while the text is read gets the lines counted so far.
  if (m_Reading)
    const_cast<TextPlaces*>(this)->ResolveLines();
  return *this;
}

void TextPlaces::ResolveLines()
{
  const std::string& text = *m_Reading;
  // The count is kept in a local, which the writes of the lines cannot
  // touch.
  LineCounter lines = m_Lines;
  const std::uint32_t end = m_Places.Size();
  for (std::uint32_t index = m_PlacesDone; index != end; ++index)
  {
    std::size_t& place = m_Places[index];
    place = place == kWholeText ? 0 : lines.LineAt(text, place);
  }
  m_PlacesDone = end;
  m_Lines = lines;
}

void TextPlaces::Finish()
{
  if (!m_Reading)
    return;
  ResolveLines();
  m_Reading = nullptr;
}
}
