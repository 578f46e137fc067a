/*
 * Decodes little-endian values from a byte buffer through a moving offset, and loads whole files
 * into such buffers. Reads test the remaining length first and advance the offset only on success.
 * The first failure is kept in the reader and blocks the reads after it.
 */
#include "graphics/BinaryReader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Graphics
{
bool BinaryReader::Take(size_t count, const char* what)
{
  if (m_Failed)
    return false;
  // Comparing with the difference avoids a wrap that m_Offset + count could cause; the subtraction
  // cannot go below zero because the offset never passes m_Size.
  if (count > m_Size - m_Offset)
  {
    Fail(std::string("the file ends inside the ") + what + " (" + std::to_string(count) +
         " bytes needed, " + std::to_string(m_Size - m_Offset) + " left)");
    return false;
  }
  return true;
}

void BinaryReader::Fail(const std::string& message)
{
  // Keeps the first message, since later failures are only consequences of it.
  if (m_Failed)
    return;
  m_Failed = true;
  m_Error = message + " at byte " + std::to_string(m_Offset);
}

bool BinaryReader::ReadBytes(void* destination, size_t count, const char* what)
{
  if (!Take(count, what))
    return false;
  if (count > 0)
    std::memcpy(destination, m_Data + m_Offset, count);
  m_Offset += count;
  return true;
}

bool BinaryReader::ReadU8(uint8_t& value, const char* what)
{
  return ReadBytes(&value, 1, what);
}

bool BinaryReader::ReadU32(uint32_t& value, const char* what)
{
  if (!Take(4, what))
    return false;
  const uint8_t* p = m_Data + m_Offset;
  // Building the value from single bytes works for any host byte order and any alignment: 10 27 00
  // 00 gives 0x2710, which is 10000.
  value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  m_Offset += 4;
  return true;
}

bool BinaryReader::ReadF32(float& value, const char* what)
{
  uint32_t bits = 0;
  if (!ReadU32(bits, what))
    return false;
  std::memcpy(&value, &bits, 4);
  return true;
}

bool BinaryReader::ReadF32s(float* values, size_t count, const char* what)
{
  if (!Take(count * 4, what))
    return false;
  for (size_t i = 0; i < count; ++i)
    ReadF32(values[i], what);
  return true;
}

bool BinaryReader::ReadString(std::string& value, const char* what)
{
  uint32_t length = 0;
  // When the text is cut short, the offset already stands behind the 4 length bytes, and the error
  // reports that position.
  if (!ReadU32(length, what) || !Take(length, what))
    return false;
  value.assign(reinterpret_cast<const char*>(m_Data + m_Offset), length);
  m_Offset += length;
  return true;
}

bool BinaryReader::CanHold(uint64_t count, uint64_t minimumBytes, const char* what)
{
  if (m_Failed)
    return false;
  const uint64_t left = m_Size - m_Offset;
  // Dividing keeps a huge count from overflowing a product: with 12 bytes left and records of 8,
  // 12 / 8 is 1, so a count of 2 fails.
  if (minimumBytes > 0 && count > left / minimumBytes)
  {
    Fail(std::string(what) + " " + std::to_string(count) + " needs at least " +
         std::to_string(count * minimumBytes) + " bytes, " + std::to_string(left) + " are left");
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, Util::ReadFailure* failure)
{
  bytes.clear();
  if (failure)
    *failure = Util::ReadFailure();
  // A folder opens like a file here but has no bytes to read (and no size).
  std::error_code error;
  bool read = std::filesystem::is_regular_file(path, error);
  const std::uintmax_t size = read ? std::filesystem::file_size(path, error) : 0;
  // On an error file_size returns the largest value of its type, which must not reach the resize
  // below.
  read = read && !error;
  std::ifstream file;
  if (read)
    file.open(path, std::ios::binary);
  read = read && file;
  if (read)
  {
    bytes.resize(static_cast<size_t>(size));
    // An empty file succeeds without a read; a file that delivers fewer bytes than its size fails.
    read = size == 0 ||
           file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  }
  if (read)
    return true;
  bytes.clear();
  if (failure)
  {
    // The system's reason, asked again of the file itself.
    *failure = Util::ProbeRead(path);
    // The probe may find nothing wrong by now, so a general I/O error stands in and the caller
    // still gets a reason.
    if (!failure->Failed())
      failure->error = EIO;
  }
  return false;
}
}
