#pragma once
#include "reflection/BraceScan.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The archetype names that a room file's object list gives its objects,
// found in the file's text without reading it (no archetype is looked up,
// nothing is made): where a name stands, whether the text names an
// archetype, and the text with an archetype's name changed and nothing
// else.  Comments and quoted strings are passed over as the reader passes
// them.
//
// A name is taken as the room reader takes it (NameSize): whatever it
// holds, a name stays one name, so that a brace or a quote in it (written by
// an older program) neither ends the list nor opens a block.
namespace RoomObjectNames
{
// Where one name stands in the text.
struct Place
{
  std::size_t offset = 0;
  std::size_t size = 0;
};

// How many characters the name of an object of the list takes that begins
// the text (at a character that is no blank): the rest of its line up to a
// "//" comment, or up to a "{" after a blank (the object's block on the
// name's line), without the blanks at its end.
std::size_t NameSize(std::string_view text);
// True when the name, written as the name of an object of the list, reads
// back as itself.
bool ReadsBack(const std::string& name);

// Walks a room file's text as Util::BraceScan does, with the names of the
// object list passed over whole (and noted).
class Scan
{
public:
  // The text must outlive the scan.
  explicit Scan(const std::string& text);

  // Moves to the next character that counts and is not white space, past
  // the names of the list; false at the end of the text.
  bool Next();
  char Current() const { return m_Scan.Current(); }
  std::size_t Depth() const { return m_Scan.Depth(); }
  // The names of the list passed over so far, in order.
  const std::vector<Place>& Names() const { return m_Names; }

private:
  // Ends the word of the room's block being gathered: the list's name
  // makes the "{" after it open the list.
  void FinishWord();

  const std::string& m_Text;
  Util::BraceScan m_Scan;
  std::vector<Place> m_Names;
  // The word of the room's block being gathered.
  Place m_Word;
  bool m_InWord = false;
  bool m_ListNamed = false;
  bool m_InList = false;
  // A name comes next: the list has opened or an object's block closed.
  bool m_NameNext = false;
};

// The names of the objects of the room's "Objects" list, in order.
std::vector<Place> Find(const std::string& text);
// How many objects of the list the text gives the archetype.
std::size_t Count(const std::string& text, const std::string& archetype);
// The text with every object of the archetype `from` named `to` instead.
std::string Rename(const std::string& text, const std::string& from, const std::string& to);
// True when the text is one braced block that closes: no byte 0 (a binary
// or UTF-16 file), nothing but blanks and "//" comments before the first
// "{", and braces that balance (those in strings, comments and the list's
// names aside) up to the block's end.  A file cut short fails this even
// where the reader could not tell (a name as its last word).
bool ClosesItsBlock(const std::string& text);
}
