#include "rooms/RoomObjectNames.h"

#include "reflection/BraceScan.h"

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
}

std::vector<Place> Find(const std::string& text)
{
  std::vector<Place> names;
  Util::BraceScan scan(text);
  // The word being gathered (characters that follow each other), the depth
  // it stands at, and whether the list is open or its name was just read.
  Place word;
  std::size_t wordDepth = 0;
  bool inWord = false;
  bool listNamed = false;
  bool inList = false;
  const auto finishWord = [&] {
    if (!inWord)
      return;
    inWord = false;
    if (wordDepth == kRoomDepth && !inList)
      listNamed = text.compare(word.offset, word.size, kListName) == 0;
    else if (inList && wordDepth == kListDepth)
      names.push_back(word);
  };
  while (scan.Next())
  {
    const char c = scan.Current();
    const std::size_t offset = scan.Offset();
    if (c == '{' || c == '}')
    {
      finishWord();
      if (c == '{' && scan.Depth() == kListDepth && listNamed)
        inList = true;
      else if (c == '}' && scan.Depth() < kListDepth)
        inList = false;
      listNamed = false;
      continue;
    }
    if (inWord && offset == word.offset + word.size)
    {
      ++word.size;
      continue;
    }
    finishWord();
    inWord = true;
    word = Place{offset, 1};
    wordDepth = scan.Depth();
  }
  finishWord();
  return names;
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
}
