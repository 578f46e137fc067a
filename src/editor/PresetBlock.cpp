#include "editor/PresetBlock.h"

#include "reflection/Member.h"
#include "reflection/Serializer.h"

#include <algorithm>
#include <utility>

namespace
{
const Meta::Data& PresetType()
{
  return Meta::TypeOf<RandomPreset>();
}

void* Address(const RandomPreset& preset)
{
  return const_cast<RandomPreset*>(&preset);
}

bool IsSpace(char c)
{
  return Util::Serializer::IsSpace(static_cast<unsigned char>(c));
}

// The end of the line that holds `at` (the text's end on its last line).
std::size_t LineEnd(const std::string& text, std::size_t at)
{
  const std::size_t end = text.find('\n', at);
  return end == std::string::npos ? text.size() : end;
}

// Past the character `wanted`, as the reader seeks it: "//" starts a
// comment that runs to the end of its line.  npos when the text ends first.
std::size_t Past(const std::string& text, std::size_t at, char wanted)
{
  while (at < text.size())
  {
    if (text.compare(at, 2, "//") == 0)
      at = LineEnd(text, at);
    else if (text[at++] == wanted)
      return at;
  }
  return std::string::npos;
}

// Past the value that begins at `at`: its first "{" and everything up to
// the "}" that closes it, comments passed over.  npos when it never closes.
std::size_t PastValue(const std::string& text, std::size_t at)
{
  at = Past(text, at, '{');
  for (int depth = 1; at != std::string::npos && at < text.size() && depth > 0;)
  {
    if (text.compare(at, 2, "//") == 0)
      at = LineEnd(text, at);
    else
    {
      depth += text[at] == '{' ? 1 : text[at] == '}' ? -1 : 0;
      ++at;
      if (depth == 0)
        return at;
    }
  }
  return std::string::npos;
}

// One entry as the writer writes it inside a preset's block: its name at
// the block's indentation, then its value's lines.
std::string EntryText(const Meta::Member& member, const RandomPreset& preset)
{
  Util::Serializer writer;
  writer.OpenWriteText();
  writer.depth = 1;
  member.Serialize(Address(preset), writer);
  return writer.GetText();
}

// The same from its name on, without the line end after it: what stands in
// the place of an entry whose indentation the block keeps.
std::string EntryInPlace(const Meta::Member& member, const RandomPreset& preset)
{
  std::string text = EntryText(member, preset);
  text.erase(0, text.find_first_not_of(' '));
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}
}

PresetBlock::PresetBlock(std::string text, const RandomPreset& read,
                         const std::vector<std::string>& names)
  : m_Text(std::move(text)), m_Read(read)
{
  m_Placed = Place(names);
  if (!m_Placed)
    m_Entries.clear();
}

bool PresetBlock::Place(const std::vector<std::string>& names)
{
  std::size_t at = Past(m_Text, 0, '{');
  std::vector<std::string> words;
  while (at != std::string::npos && at < m_Text.size())
  {
    if (IsSpace(m_Text[at]))
    {
      ++at;
      continue;
    }
    const std::size_t wordEnd =
      std::find_if(m_Text.begin() + static_cast<std::ptrdiff_t>(at), m_Text.end(), IsSpace) -
      m_Text.begin();
    const std::string word = m_Text.substr(at, wordEnd - at);
    if (word.find("//") != std::string::npos)
    {
      at = LineEnd(m_Text, at);
      continue;
    }
    // The block's "}" ends the text the reader took.
    if (word.find('}') != std::string::npos)
      return word == "}" && at + 1 == m_Text.size() && words == names;
    const Meta::Member* member = PresetType().GetMember(word);
    const std::size_t end = PastValue(m_Text, wordEnd);
    if (!member || end == std::string::npos || Holds(*member))
      return false;
    m_Entries.push_back({member, at, end - at});
    words.push_back(word);
    at = end;
  }
  return false;
}

bool PresetBlock::Holds(const Meta::Member& member) const
{
  return std::any_of(m_Entries.begin(), m_Entries.end(),
                     [&member](const Entry& entry) { return entry.member == &member; });
}

bool PresetBlock::Compose(const std::vector<const PresetBlock*>& blocks, const RandomPreset& now,
                          std::vector<std::string>& texts)
{
  texts.clear();
  if (blocks.empty())
    return false;
  // What each block writes anew.
  std::vector<std::vector<const Meta::Member*>> written(blocks.size());
  const RandomPreset& read = blocks.back()->m_Read;
  for (const auto& entry : PresetType().GetMembers())
  {
    const Meta::Member* member = entry.second.get();
    if (!member->IsSerialized() || member->Compare(Address(now), Address(read)))
      continue;
    // The last block that gives it, else the last block.
    std::size_t holder = blocks.size() - 1;
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
      if (!blocks[i]->m_Placed)
        return false;
      if (blocks[i]->Holds(*member))
        holder = i;
    }
    written[holder].push_back(member);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i)
    texts.push_back(blocks[i]->Rewritten(now, written[i]));
  return true;
}

std::string PresetBlock::Rewritten(const RandomPreset& now,
                                   const std::vector<const Meta::Member*>& members) const
{
  std::string text = m_Text;
  if (members.empty())
    return text;
  const auto isWritten = [&members](const Meta::Member* member) {
    return std::find(members.begin(), members.end(), member) != members.end();
  };
  // From the last entry back, so that the places of those before it hold.
  for (auto entry = m_Entries.rbegin(); entry != m_Entries.rend(); ++entry)
    if (isWritten(entry->member))
      text.replace(entry->offset, entry->size, EntryInPlace(*entry->member, now));
  // What the block did not hold goes on lines of its own before its "}".
  std::string added;
  for (const Meta::Member* member : members)
    if (!Holds(*member))
      added += EntryText(*member, now);
  if (!added.empty())
  {
    const std::size_t close = text.size() - 1;
    const std::size_t lineStart = text.find_last_not_of(" \t", close - 1);
    if (lineStart != std::string::npos && text[lineStart] == '\n')
      text.insert(lineStart + 1, added);
    else
      text.insert(close, "\n" + added);
  }
  return text;
}
