#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Util
{
// The lines of offsets in one text, asked mostly in increasing order (a
// reader noting where it took what it read): each answer counts on from the
// one before.  The text is counted a chunk of 64 characters at a time: the
// line ends of the chunk reached are the bits of one word, so that the line
// of an offset in it is the line ends of the chunks before and the bits
// below the offset's.  A counter is a small value that a loop keeps in
// registers: what it calls out of line takes no pointer to it.
class LineCounter
{
public:
  // The line (from 1) of the offset (the text's end at most) in the text,
  // which is the same text at every call.
  std::size_t LineAt(const std::string& text, std::size_t offset)
  {
    if (offset > text.size())
      offset = text.size();
    if (!m_ChunkKnown || offset < m_Chunk)
      StartAt(text, offset);
    while (offset - m_Chunk >= kChunk)
    {
      m_LineEndsBefore += BitCount(m_ChunkLineEnds);
      m_Chunk += kChunk;
      m_ChunkLineEnds = ChunkLineEnds(text, m_Chunk);
    }
    const std::uint64_t before = (std::uint64_t(1) << (offset - m_Chunk)) - 1;
    return 1 + m_LineEndsBefore + BitCount(m_ChunkLineEnds & before);
  }

private:
  static constexpr std::size_t kChunk = 64;

  // Counts up to the chunk of the offset: the first one asked, or one
  // before the chunk reached (a word put back by the reader).
  void StartAt(const std::string& text, std::size_t offset)
  {
    const std::size_t chunk = offset / kChunk * kChunk;
    if (m_ChunkKnown)
      m_LineEndsBefore -= LineEndsBetween(text, chunk, m_Chunk);
    else
      m_LineEndsBefore = LineEndsBetween(text, 0, chunk);
    m_Chunk = chunk;
    m_ChunkLineEnds = ChunkLineEnds(text, chunk);
    m_ChunkKnown = true;
  }

  // The line ends of the chunk at the offset: bit i for the character at
  // the offset + i.
  static std::uint64_t ChunkLineEnds(const std::string& text, std::size_t chunk);
  static std::size_t LineEndsBetween(const std::string& text, std::size_t from, std::size_t to);

  // The bits set in the word, counted without the processor's own count
  // instruction, which the build does not assume.
  static std::size_t BitCount(std::uint64_t bits)
  {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<std::size_t>((bits * 0x0101010101010101u) >> 56);
  }

  // The chunk reached (its offset and its line ends), and the line ends
  // before it.
  std::size_t m_Chunk = 0;
  std::uint64_t m_ChunkLineEnds = 0;
  std::size_t m_LineEndsBefore = 0;
  bool m_ChunkKnown = false;
};
}
