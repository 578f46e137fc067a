#pragma once
#include "editor/RandomPreset.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Meta
{
class Member;
}

// A preset's block as the presets file holds it, kept from the read so that
// a save changes only what changed: the block's text (from after the
// preset's name up to its closing "}", blanks and comments included), the
// preset it gave, and where each entry of it stands in the text.
class PresetBlock
{
public:
  // `names` are the entries the reader took from the block, in its order:
  // the places found in the text count only when they name the same ones.
  PresetBlock(std::string text, const RandomPreset& read, const std::vector<std::string>& names);

  // The block for the preset as it is now: the text as read where nothing
  // changed; else each changed entry written anew in its own place, and an
  // entry the block did not hold that now differs added before the block's
  // "}", the rest as read.  False when a change cannot be placed so (the
  // block named an entry twice, or its entries could not be told apart):
  // the preset is then written whole.
  bool Compose(const RandomPreset& now, std::string& text) const;

private:
  struct Entry
  {
    const Meta::Member* member;
    std::size_t offset;
    std::size_t size;
  };
  // Finds the entries in the text; false when the text is not a block of
  // entries the reader named in the same order.
  bool Place(const std::vector<std::string>& names);
  bool Holds(const Meta::Member& member) const;

  std::string m_Text;
  RandomPreset m_Read;
  std::vector<Entry> m_Entries;
  bool m_Placed = false;
};
