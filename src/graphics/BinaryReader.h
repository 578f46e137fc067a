#pragma once
#include "core/ReadFailure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Graphics
{
// Reads the little-endian values of a binary data file held in memory.  Every
// read is checked against the bytes left: a read past the end fails, leaves
// the value untouched and records what was being read and at which offset.
// After the first failure every further read fails too, so a reader may run a
// sequence of reads and test Failed once.
class BinaryReader
{
public:
  BinaryReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

  bool ReadU8(uint8_t& value, const char* what);
  bool ReadU32(uint32_t& value, const char* what);
  bool ReadF32(float& value, const char* what);
  // `count` floats in a row.
  bool ReadF32s(float* values, size_t count, const char* what);
  // Raw bytes.
  bool ReadBytes(void* destination, size_t count, const char* what);
  // A u32 byte length, then that many bytes (no terminator).
  bool ReadString(std::string& value, const char* what);

  // Whether `count` records of at least `minimumBytes` each can still follow;
  // records a failure naming `what` when they cannot.  Loaders call it before
  // sizing a list from a count read from the file, so that a corrupt count
  // never turns into a huge allocation.
  bool CanHold(uint64_t count, uint64_t minimumBytes, const char* what);
  // Records a failure of the file's content (not of its length).
  void Fail(const std::string& message);

  bool Failed() const { return m_Failed; }
  // What went wrong and where, for example "vertex count 4000000 needs
  // 288000000 bytes, 12 are left at byte 12".
  const std::string& GetError() const { return m_Error; }
  size_t GetOffset() const { return m_Offset; }
  size_t GetRemaining() const { return m_Size - m_Offset; }
  void Seek(size_t offset) { m_Offset = offset <= m_Size ? offset : m_Size; }

private:
  bool Take(size_t count, const char* what);

  const uint8_t* m_Data;
  size_t m_Size;
  size_t m_Offset = 0;
  bool m_Failed = false;
  std::string m_Error;
};

// Reads a whole file in binary; false (and `bytes` empty) when it cannot be
// opened or read, with `failure`, when given, saying why.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                   Util::ReadFailure* failure = nullptr);
}
