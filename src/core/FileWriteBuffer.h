#pragma once
#include <cstddef>
#include <memory>
#include <streambuf>

namespace Util
{
// An output stream buffer that writes into a file descriptor it owns.  It
// keeps the error number of the first write that failed (a full disk's
// "No space left on device", a file over the size limit's "File too
// large"), where a file stream keeps only that something failed.
// Interrupted and partial writes go on.  After a failure nothing more is
// written.
class FileWriteBuffer : public std::streambuf
{
public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  FileWriteBuffer();
  ~FileWriteBuffer() override;
  FileWriteBuffer(const FileWriteBuffer&) = delete;
  FileWriteBuffer& operator=(const FileWriteBuffer&) = delete;

  // Owns the descriptor from now on (closing one it held); a negative one
  // leaves the buffer closed.
  void Attach(int descriptor);
  bool IsOpen() const { return m_Descriptor >= 0; }
  // Writes what is buffered, makes the file reach the disk (fsync) when
  // asked, and closes the descriptor.  0, or the error number of the first
  // step that failed, the writes before it included.
  int Close(bool syncToDisk);
  // The error number of the first failure so far; 0 while none failed.
  int Error() const { return m_Error; }

protected:
  int_type overflow(int_type c) override;
  int sync() override;

private:
  // Writes the buffered bytes; false once a write has failed.
  bool WriteBuffered();

  int m_Descriptor = -1;
  int m_Error = 0;
  std::unique_ptr<char[]> m_Buffer;
};
}
