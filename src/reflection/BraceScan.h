#pragma once
#include <cstddef>
#include <string>

namespace Util
{
// Walks the blocks of a text in the engine's text format, character by
// character, without reading any value: the characters that count are those
// outside "//" comments (which run to the end of their line) and outside the
// quoted strings within blocks (a backslash there takes the character after
// it along, as the string reader does); a quote outside every block is an
// ordinary character.  The readers use it to tell a file that ends inside an
// open block (cut short, or still being written) from one whose blocks all
// close, which the reading itself cannot always tell.
class BraceScan
{
public:
  // The text must outlive the scan.
  explicit BraceScan(const std::string& text) : m_Text(text) {}

  // Moves to the next character that counts and is not white space; false at
  // the end of the text.
  bool Next();
  char Current() const { return m_Current; }
  // The blocks open after the current character: a "{" counts its own block,
  // a "}" no longer counts the block it closes (a "}" outside every block
  // changes nothing).
  std::size_t Depth() const { return m_Depth; }
  // The line (from 1) of the current character.
  std::size_t Line() const { return m_Line; }
  // The offset of the current character in the text.
  std::size_t Offset() const { return m_Position - 1; }
  // The line of the "{" that opened the outermost block still open; 0 when
  // no block is open.
  std::size_t OpenedAt() const { return m_Depth > 0 ? m_OpenedAt : 0; }
  // The offset of the next character to look at.
  std::size_t Position() const { return m_Position; }
  // Passes over the characters up to the offset without looking at them
  // (lines counted): what a text's own reader takes whole, whatever it
  // holds (a name holding a brace).
  void SkipTo(std::size_t offset);

  // The line of the "{" of the outermost block that the text never closes;
  // 0 when every block closes.
  static std::size_t UnclosedBlockLine(const std::string& text);
  // Where a text as the writer writes it holds the character at the offset,
  // for reports: the names of the blocks around it, outermost first, and
  // the entry its line begins with, then its line ("Objects > Guard > Mesh
  // > ModelName at line 40"); zero bytes in names are shown as "\0".
  static std::string PlaceOf(const std::string& text, std::size_t offset);

private:
  // Takes the character at the position, counting line ends.
  char Take();
  void SkipComment();
  void SkipString();

  const std::string& m_Text;
  std::size_t m_Position = 0;
  std::size_t m_Line = 1;
  std::size_t m_Depth = 0;
  std::size_t m_OpenedAt = 0;
  char m_Current = '\0';
};
}
