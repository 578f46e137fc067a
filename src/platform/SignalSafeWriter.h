#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace Platform
{
// Formats text and numbers into a fixed buffer and writes it to a file
// descriptor.  It never allocates and only makes system calls that are safe
// inside a signal handler, so the crash handler can use it while the heap or
// its locks may be broken.
class SignalSafeWriter
{
public:
  explicit SignalSafeWriter(int fd) : m_Fd(fd) {}
  ~SignalSafeWriter() { Flush(); }

  SignalSafeWriter(const SignalSafeWriter&) = delete;
  SignalSafeWriter& operator=(const SignalSafeWriter&) = delete;

  SignalSafeWriter& Text(const char* text);
  SignalSafeWriter& Text(const char* text, std::size_t length);
  SignalSafeWriter& Char(char c);
  SignalSafeWriter& Decimal(std::int64_t value);
  SignalSafeWriter& Unsigned(std::uint64_t value, unsigned minDigits = 1);
  // "0x" followed by at least minDigits lower-case hexadecimal digits.
  SignalSafeWriter& Hex(std::uint64_t value, unsigned minDigits = 1);
  SignalSafeWriter& Pointer(const void* address)
  {
    return Hex(reinterpret_cast<std::uintptr_t>(address), 2 * sizeof(void*));
  }

  // Copies the rest of another descriptor (for example /proc/self/maps).
  void CopyFrom(int source);

  // Writes what is buffered; false once a write has failed.
  bool Flush();

private:
  static constexpr std::size_t kCapacity = 4096;

  int m_Fd;
  bool m_Failed = false;
  std::size_t m_Used = 0;
  char m_Buffer[kCapacity];
};

// Appends text to a fixed character array and keeps it terminated; text that
// does not fit is cut.  Returns the new length.
std::size_t AppendBounded(char* buffer, std::size_t capacity, std::size_t length, const char* text);
// The same for a number in decimal digits.
std::size_t AppendDecimal(char* buffer, std::size_t capacity, std::size_t length,
                          std::uint64_t value);

// Opens a file for writing as a signal handler may (`flags` such as
// O_WRONLY | O_APPEND | O_CREAT): only a regular file, or a link to one, or
// nothing (with O_CREAT).  Whatever else stands at the path is refused
// unopened, without waiting: a named pipe that no program reads would hold
// the open (and with it the handler) for ever, a device or a socket is no
// file of ours, and a link that leads nowhere would be made into a file
// where it leads.  It is looked at before the open, which does not wait,
// and again once it is open; a link put in its place between the two is
// never followed to make a file (Util::OpenForWriting).  The descriptor,
// or -1.
int OpenRegularFileForWriting(const char* path, int flags, mode_t mode = 0644);
}
