/*
 * Serves one owned string as a stream buffer, its mode set by the streambuf pointers. Reading lays
 * the get area over the string's own storage; writing leaves both areas null, so output reaches
 * overflow or xsputn, which append. Seeking moves the get pointer alone.
 */
#include "reflection/TextBuffer.h"

namespace Util
{
void TextBuffer::StartReading(std::string text)
{
  m_Text = std::move(text);
  // Taken after the move, since a short string's characters may change address with it.
  char* begin = &m_Text[0];
  setg(begin, begin, begin + m_Text.size());
  setp(nullptr, nullptr);
}

void TextBuffer::StartWriting(std::string text)
{
  m_Text = std::move(text);
  // The null eback makes both seeks fail while writing.
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
}

TextBuffer::int_type TextBuffer::overflow(int_type c)
{
  // An eof carries no character: nothing is appended, and a non-eof result reports success.
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  m_Text.push_back(traits_type::to_char_type(c));
  return c;
}

std::streamsize TextBuffer::xsputn(const char_type* text, std::streamsize count)
{
  m_Text.append(text, static_cast<std::size_t>(count));
  return count;
}

TextBuffer::pos_type TextBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                         std::ios_base::openmode which)
{
  if (!(which & std::ios_base::in) || !eback())
    return pos_type(off_type(-1));
  off_type base = 0;
  if (direction == std::ios_base::cur)
    base = gptr() - eback();
  else if (direction == std::ios_base::end)
    base = egptr() - eback();
  // With 10 characters, -3 from the end gives 7; seekpos checks the range.
  return seekpos(pos_type(base + offset), which);
}

TextBuffer::pos_type TextBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
  const off_type at = off_type(position);
  // A position equal to the text's length is accepted: the next read meets the end.
  if (!(which & std::ios_base::in) || !eback() || at < 0 || at > egptr() - eback())
    return pos_type(off_type(-1));
  setg(eback(), eback() + at, egptr());
  return position;
}
}
