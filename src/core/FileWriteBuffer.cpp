/*
 * Collects a stream's characters in a fixed array and passes them to the descriptor when the array
 * fills, on a flush and in Close. Each path goes through WriteBuffered, whose first error stays in
 * m_Error and blocks further writes until Attach clears it. Call Close before destruction or
 * another Attach, as neither writes out buffered bytes.
 */
#include "core/FileWriteBuffer.h"

#include "core/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace Util
{
FileWriteBuffer::FileWriteBuffer() : m_Buffer(std::make_unique<char[]>(kCapacity))
{
  setp(m_Buffer.get(), m_Buffer.get() + kCapacity);
}

FileWriteBuffer::~FileWriteBuffer()
{
  if (m_Descriptor >= 0)
    ::close(m_Descriptor);
}

void FileWriteBuffer::Attach(int descriptor)
{
  if (m_Descriptor >= 0)
    ::close(m_Descriptor);
  m_Descriptor = descriptor;
  m_Error = 0;
  setp(m_Buffer.get(), m_Buffer.get() + kCapacity);
}

bool FileWriteBuffer::WriteBuffered()
{
  const std::size_t buffered = static_cast<std::size_t>(pptr() - pbase());
  if (buffered > 0 && m_Error == 0)
  {
    if (m_Descriptor < 0)
      m_Error = EBADF;
    else if (!WriteAll(m_Descriptor, pbase(), buffered))
      m_Error = errno != 0 ? errno : EIO;
  }
  // Emptied after a failure too, so the unwritten bytes are dropped.
  setp(m_Buffer.get(), m_Buffer.get() + kCapacity);
  return m_Error == 0;
}

FileWriteBuffer::int_type FileWriteBuffer::overflow(int_type c)
{
  if (!WriteBuffered())
    return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof()))
  {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  // An eof argument only flushes; not_eof keeps that success from reading as failure.
  return traits_type::not_eof(c);
}

int FileWriteBuffer::sync()
{
  return WriteBuffered() ? 0 : -1;
}

int FileWriteBuffer::Close(bool syncToDisk)
{
  if (m_Descriptor < 0)
    return m_Error != 0 ? m_Error : EBADF;
  WriteBuffered();
  if (m_Error == 0 && syncToDisk)
  {
    int result = 0;
    do
      result = ::fsync(m_Descriptor);
    while (result != 0 && errno == EINTR);
    // A file that cannot be synced (a pipe, a special file) is written.
    if (result != 0 && errno != EINVAL)
      m_Error = errno;
  }
  // Linux releases the descriptor even when close is interrupted, so EINTR is neither retried nor
  // reported.
  if (::close(m_Descriptor) != 0 && m_Error == 0 && errno != EINTR)
    m_Error = errno;
  m_Descriptor = -1;
  return m_Error;
}
}
