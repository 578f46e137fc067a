#pragma once
#include <cstddef>
#include <cstdint>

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
}
