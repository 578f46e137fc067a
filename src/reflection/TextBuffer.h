#pragma once
#include <streambuf>
#include <string>

namespace Util
{
// The text of a serializer, in memory for either direction, as the buffer of
// its stream.  Reading: the whole text is the stream's get area, so the
// serializer's own readers can walk it directly and the stream's operations
// see the same position.  Writing: there is no put area; every character the
// stream writes is appended to the text at once, so the stream's writes and
// the serializer's own appends keep their order.
class TextBuffer : public std::streambuf
{
public:
  // Reading `text` from its start.
  void StartReading(std::string text);
  // Writing after `text`.
  void StartWriting(std::string text = std::string());

  std::string& Text() { return m_Text; }
  const std::string& Text() const { return m_Text; }

  // The reading position and the end of the text.
  const char* Next() const { return gptr(); }
  const char* End() const { return egptr(); }
  void MoveTo(const char* next) { setg(eback(), const_cast<char*>(next), egptr()); }
  // Characters read so far.
  std::size_t Offset() const { return static_cast<std::size_t>(gptr() - eback()); }

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char_type* text, std::streamsize count) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
  std::string m_Text;
};
}
