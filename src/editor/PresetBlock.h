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
// preset as read up to its end (a block of a name the file gives again
// reads into the preset the blocks before it gave), and where each entry of
// it stands in the text.
class PresetBlock
{
public:
  // `names` are the entries the reader took from the block, in its order:
  // the places found in the text count only when they name the same ones.
  PresetBlock(std::string text, const RandomPreset& read, const std::vector<std::string>& names);

  // The texts of the blocks a preset is read from, in the file's order, for
  // the preset as it is now.  The reader reads each block into the same
  // preset, each setting a block gives read whole over what the blocks
  // before gave: a setting is the last block's that gives it, and the last
  // block's preset as read is the preset.  Each text is the block as read
  // where nothing of it changed; a changed setting is written anew where it
  // is read from, in its place in the last block that gives it (what the
  // blocks before give of it stays as written), or, where none does, added
  // before the last block's "}"; the rest as read.  False when a change
  // cannot be placed so (a block named an entry twice, or its entries could
  // not be told apart): the preset is then written whole.
  static bool Compose(const std::vector<const PresetBlock*>& blocks, const RandomPreset& now,
                      std::vector<std::string>& texts);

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
  // The block with the members written anew from the preset: each in its
  // place when the block holds it, else added on lines of their own before
  // the block's "}".
  std::string Rewritten(const RandomPreset& now,
                        const std::vector<const Meta::Member*>& members) const;

  std::string m_Text;
  RandomPreset m_Read;
  std::vector<Entry> m_Entries;
  bool m_Placed = false;
};
