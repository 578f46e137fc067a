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
// did not hold (the block the same data was read from before, in another
// text).  A copy is cheap: every block of one text shares that text's
// places.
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
class TextPlaces
{
public:
  // The offset of a block that stands for a whole text (no line).
  static constexpr std::size_t kWholeText = SIZE_MAX;

  explicit TextPlaces(std::shared_ptr<const std::string> file) : m_File(std::move(file)) {}

  // Notes a block at the offset in the text, or a whole text.
  static BlockPlace AddBlock(const std::shared_ptr<TextPlaces>& text, std::size_t offset,
                             BlockPlace before);
  // Notes an entry of the block at the offset: its name (the reader's own
  // copy, which outlives the places: a type record's entry name).
  void AddEntry(const BlockPlace& block, const std::string* name, std::size_t offset);
  // Turns the offsets noted since the last call into lines of the text, so
  // that the places noted so far can be asked.  Offsets are noted in the
  // order of reading, so the count moves forward through the text.
  void ResolveLines(const std::string& text);

private:
  friend class BlockPlace;
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // `at`: the offset in the text until the lines are counted, then the
  // line (0: none).
  struct Block
  {
    std::size_t at;
    std::uint32_t firstEntry;
    std::uint32_t lastEntry;
    BlockPlace before;
  };
  struct Entry
  {
    const std::string* name;
    std::size_t at;
    // The block's next entry in the list.
    std::uint32_t next;
  };

  // The line of the offset, counted on from the last one.
  std::size_t LineAt(const std::string& text, std::size_t offset);

  std::shared_ptr<const std::string> m_File;
  std::vector<Block> m_Blocks;
  std::vector<Entry> m_Entries;
  // How far the lines are counted: the blocks and entries done, and the
  // offset reached with its line.
  std::size_t m_BlocksDone = 0;
  std::size_t m_EntriesDone = 0;
  std::size_t m_Counted = 0;
  std::size_t m_Line = 1;
};
}
