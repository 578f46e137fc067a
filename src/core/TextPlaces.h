#pragma once
#include "core/FilePlace.h"
#include "core/LineCounter.h"
#include "core/PieceList.h"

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
// and entries of the whole text sit in lists that grow by doubling pieces, so
// that noting them costs no allocation of its own and moves nothing noted
// before; a block's entries are chained through their list (blocks nest,
// so they are not all together).  The reader notes only where in the text
// each block and entry stands, in one list in the order of reading; the
// lines are counted for them a batch at a time, in one pass over the text
// (and the rest when its reading ends, or when a place of the text is asked
// before that, on the reading thread).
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

  // The places of the text being read, which stays where it is until
  // Finish.
  TextPlaces(std::shared_ptr<const std::string> file, const std::string& text)
    : m_File(std::move(file)), m_Reading(&text)
  {
  }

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
  // Ends the reading of the text: the lines of its places are counted, and
  // places of other texts may have it before them from now on.
  void Finish();

  static constexpr std::uint32_t kNone = UINT32_MAX;

private:
  friend class BlockPlace;
  // `beforeText` of a block whose place before it is in the same text.
  static constexpr std::uint32_t kSameText = UINT32_MAX - 1;
  // `at`: the index of the block's place in m_Places.  The place before:
  // none (kNone), the block `beforeBlock` of this text (kSameText), or of
  // the earlier text m_Earlier[beforeText].
  struct Block
  {
    std::uint32_t at;
    std::uint32_t firstEntry;
    std::uint32_t lastEntry;
    std::uint32_t beforeText;
    std::uint32_t beforeBlock;
  };
  struct Entry
  {
    const std::string* name;
    // The index of the entry's place in m_Places, and the block's next
    // entry in the list.
    std::uint32_t at;
    std::uint32_t next;
  };

  // Notes the offset in m_Places; its index there.
  std::uint32_t AddPlace(std::size_t offset);
  // The index of the earlier text in m_Earlier, added on its first use.
  std::uint32_t EarlierSlot(const std::shared_ptr<const TextPlaces>& text);
  // Turns the offsets noted since the last call into lines of the text.
  // Offsets are noted in the order of reading, so the count moves forward
  // through the text.
  void ResolveLines();
  // The places with their lines: those of a text still being read are
  // counted now (its places are asked only on the thread that reads it).
  const TextPlaces& Resolved() const;

  std::shared_ptr<const std::string> m_File;
  PieceList<Block> m_Blocks;
  PieceList<Entry> m_Entries;
  // The offset of every block and entry in the text (kWholeText for a whole
  // text), in the order noted, until its line is counted, then its line (0:
  // none).
  PieceList<std::size_t> m_Places;
  // The other texts that places of this one have before them (a room's
  // objects: their archetypes' files), each once.
  std::vector<std::shared_ptr<const TextPlaces>> m_Earlier;
  std::uint32_t m_LastEarlier = kNone;
  // The text until its reading ends.
  const std::string* m_Reading;
  // How far the lines are counted: the places done, and the count of the
  // text's lines.
  std::uint32_t m_PlacesDone = 0;
  LineCounter m_Lines;
};
}
