#pragma once
#include "core/FilePlace.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Util
{
class TextPlaces;

// Where a reader took one block of a text (an object, one of its
// components), for the reports made about its data after the read: the
// block's line, the lines of the entries it held, and the place of what it
// did not hold (the block the same data was read from before).  A copy is
// cheap: every block of one text shares that text's places.
class BlockPlace
{
public:
  // The place of data that no text gave.
  BlockPlace() = default;

  bool IsKnown() const { return m_Text != nullptr; }
  // The file and the block's line (none for a whole text).
  FilePlace Block() const;
  // The file and line of the named entry: in this block, else in the
  // place before it, and so on; the block itself when none held it.
  FilePlace Entry(const std::string& name) const;

private:
  friend class TextPlaces;
  BlockPlace(std::shared_ptr<const TextPlaces> text, std::uint32_t index)
    : m_Text(std::move(text)), m_Index(index)
  {
  }

  std::shared_ptr<const TextPlaces> m_Text;
  std::uint32_t m_Index = 0;
};

// The places a reader notes in one text: its file's name, and for each
// block noted its line, its entries and the place before it.  The blocks
// and entries of the whole text sit in two lists, so that noting them costs
// no allocation of its own; a block's entries are chained through the list
// (blocks nest, so they are not all together).  The reader notes where in
// the text each one stands, and the lines are counted for all of them at
// once (ResolveLines), in one pass over the text, instead of for each.
//
// Ownership runs one way only, so that no set of places keeps itself
// alive: a block's place before it in the same text is its index there,
// and a text holds the texts of its places before it in other texts only
// once their reading has ended (Finish), when they can no longer take a
// place in this one.  So the places before a block reach back only through
// texts whose reading ended before its own began to refer to them (a room's
// objects: their archetypes' files).
class TextPlaces
{
public:
  // The offset of a block that stands for a whole text (no line).
  static constexpr std::size_t kWholeText = SIZE_MAX;

  explicit TextPlaces(std::shared_ptr<const std::string> file) : m_File(std::move(file)) {}

  // Notes a block at the offset in the text, or a whole text, and the place
  // of what it does not hold: one in this text, or one in a text whose
  // reading has ended (one in a text still being read is not kept).
  static BlockPlace AddBlock(const std::shared_ptr<TextPlaces>& text, std::size_t offset,
                             const BlockPlace& before);
  // Notes an entry of the noted block (its index in this text) at the
  // offset: its name (the reader's own copy, which outlives the places: a
  // type record's entry name).
  void AddEntry(std::uint32_t block, const std::string* name, std::size_t offset);
  // The index of a block in this text; none for a place in another.
  std::uint32_t IndexOf(const BlockPlace& place) const;
  // Turns the offsets noted since the last call into lines of the text, so
  // that the places noted so far can be asked.  Offsets are noted in the
  // order of reading, so the count moves forward through the text.
  void ResolveLines(const std::string& text);
  // Ends the reading of the text: its last lines are counted, and places of
  // other texts may have it before them from now on.
  void Finish(const std::string& text);

  static constexpr std::uint32_t kNone = UINT32_MAX;

private:
  friend class BlockPlace;
  // `beforeText` of a block whose place before it is in the same text.
  static constexpr std::uint32_t kSameText = UINT32_MAX - 1;
  // `at`: the offset in the text until the lines are counted, then the
  // line (0: none).  The place before: none (kNone), the block
  // `beforeBlock` of this text (kSameText), or of the earlier text
  // m_Earlier[beforeText].
  struct Block
  {
    std::size_t at;
    std::uint32_t firstEntry;
    std::uint32_t lastEntry;
    std::uint32_t beforeText;
    std::uint32_t beforeBlock;
  };
  struct Entry
  {
    const std::string* name;
    std::size_t at;
    // The block's next entry in the list.
    std::uint32_t next;
  };

  // The index of the earlier text in m_Earlier, added on its first use.
  std::uint32_t EarlierSlot(const std::shared_ptr<const TextPlaces>& text);
  // The line of the offset, counted on from the last one.
  std::size_t LineAt(const std::string& text, std::size_t offset);

  std::shared_ptr<const std::string> m_File;
  std::vector<Block> m_Blocks;
  std::vector<Entry> m_Entries;
  // The other texts that places of this one have before them (a room's
  // objects: their archetypes' files), each once.
  std::vector<std::shared_ptr<const TextPlaces>> m_Earlier;
  std::uint32_t m_LastEarlier = kNone;
  bool m_Finished = false;
  // How far the lines are counted: the blocks and entries done, and the
  // offset reached with its line.
  std::size_t m_BlocksDone = 0;
  std::size_t m_EntriesDone = 0;
  std::size_t m_Counted = 0;
  std::size_t m_Line = 1;
};
}
