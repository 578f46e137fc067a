/*
 * Builds text in fixed buffers and sends it to a descriptor without using the heap. The number
 * methods make their digits on the stack and pass them to Text, which fills the buffer and calls
 * Flush when it is full. Flush remembers a failed write for good, so later output is dropped while
 * callers may keep chaining. The free functions do bounded appends to plain arrays and open
 * regular files.
 */
#include "platform/SignalSafeWriter.h"

#include "core/OpenForWriting.h"
#include "core/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
// The length passed in must be below a nonzero capacity, since the terminator is written even when
// nothing fits. With capacity 3 and length 0, "abc" becomes "ab" and 2 is returned; a null text
// adds nothing.
std::size_t AppendBounded(char* buffer, std::size_t capacity, std::size_t length, const char* text)
{
  if (capacity == 0)
    return 0;
  while (text && *text && length + 1 < capacity)
    buffer[length++] = *text++;
  buffer[length] = '\0';
  return length;
}

std::size_t AppendDecimal(char* buffer, std::size_t capacity, std::size_t length,
                          std::uint64_t value)
{
  // Filled from the end, so the digits need no reversing; the largest 64-bit value has 20.
  char digits[24];
  std::size_t count = sizeof digits - 1;
  digits[count] = '\0';
  do
  {
    digits[--count] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count > 0);
  return AppendBounded(buffer, capacity, length, digits + count);
}

int OpenRegularFileForWriting(const char* path, int flags, mode_t mode)
{
  struct stat status
  {
  };
  // stat follows a link to its target, so a link to a regular file passes. Where it fails, lstat
  // tells a link that leads nowhere from an empty path.
  if (::stat(path, &status) == 0)
  {
    if (!S_ISREG(status.st_mode))
      return -1;
  }
  else if (::lstat(path, &status) == 0 && S_ISLNK(status.st_mode))
    return -1;
  // A link that leads nowhere, put there since the look, is not followed.
  const int descriptor =
    Util::OpenForWriting(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (descriptor < 0)
    return -1;
  // Something else may have taken the file's place since the look.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
  {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

SignalSafeWriter& SignalSafeWriter::Text(const char* text, std::size_t length)
{
  while (length > 0)
  {
    // Flushes only when more text is to come. 5000 bytes into an empty buffer write out 4096 and
    // leave 904 waiting.
    if (m_Used == kCapacity && !Flush())
      return *this;
    std::size_t chunk = kCapacity - m_Used;
    if (chunk > length)
      chunk = length;
    for (std::size_t i = 0; i < chunk; ++i)
      m_Buffer[m_Used + i] = text[i];
    m_Used += chunk;
    text += chunk;
    length -= chunk;
  }
  return *this;
}

SignalSafeWriter& SignalSafeWriter::Text(const char* text)
{
  if (!text)
    return Text("(null)");
  std::size_t length = 0;
  while (text[length])
    ++length;
  return Text(text, length);
}

SignalSafeWriter& SignalSafeWriter::Char(char c)
{
  return Text(&c, 1);
}

SignalSafeWriter& SignalSafeWriter::Unsigned(std::uint64_t value, unsigned minDigits)
{
  char digits[24];
  unsigned count = 0;
  do
  {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < sizeof(digits));
  // Digits are collected lowest first, so padding goes at the end and the copy below reverses it:
  // 7 with minDigits 3 gives "007". Padding stops at 24 digits.
  while (count < minDigits && count < sizeof(digits))
    digits[count++] = '0';
  char text[24];
  for (unsigned i = 0; i < count; ++i)
    text[i] = digits[count - 1 - i];
  return Text(text, count);
}

SignalSafeWriter& SignalSafeWriter::Decimal(std::int64_t value)
{
  if (value < 0)
  {
    Char('-');
    // Negate in unsigned arithmetic so the smallest value does not overflow.
    return Unsigned(0 - static_cast<std::uint64_t>(value));
  }
  return Unsigned(static_cast<std::uint64_t>(value));
}

SignalSafeWriter& SignalSafeWriter::Hex(std::uint64_t value, unsigned minDigits)
{
  static const char kDigits[] = "0123456789abcdef";
  // 16 digits hold all 64 bits, which also caps minDigits. 0xab with minDigits 4 gives "0x00ab".
  char digits[16];
  unsigned count = 0;
  do
  {
    digits[count++] = kDigits[value & 0xf];
    value >>= 4;
  } while (value != 0 && count < sizeof(digits));
  while (count < minDigits && count < sizeof(digits))
    digits[count++] = '0';
  char text[18] = {'0', 'x'};
  for (unsigned i = 0; i < count; ++i)
    text[2 + i] = digits[count - 1 - i];
  return Text(text, 2 + count);
}

void SignalSafeWriter::CopyFrom(int source)
{
  char chunk[1024];
  for (;;)
  {
    const ssize_t got = ::read(source, chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR)
      continue;
    // End of file and a read error both end the copy, and the caller is not told which.
    if (got <= 0)
      return;
    Text(chunk, static_cast<std::size_t>(got));
  }
}

bool SignalSafeWriter::Flush()
{
  if (m_Used > 0 && !m_Failed)
    m_Failed = !Util::WriteAll(m_Fd, m_Buffer, m_Used);
  // Emptied even after a failure, so that Text finds room again.
  m_Used = 0;
  return !m_Failed;
}
}
