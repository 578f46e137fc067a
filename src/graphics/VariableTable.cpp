/*
 * Turns typed values into the bytes shaders receive and stores them in named entries that carry a
 * version. A write by name finds or creates the entry in the map, while a write through a kept
 * entry skips the lookup; both then build a ByteImage with the matching ImageOf and hand it to
 * CopyIntoEntry, which copies the bytes and raises the version. A size mismatch is reported only
 * after that copy has been made. Views are kept in a second map with versions of their own, and
 * publishing one involves no byte image.
 */
#include "graphics/VariableTable.h"

#include "core/GameLog.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
namespace
{
const char* const kSizeMessage = "Loading variable with different data type then before.";

// The bytes a shader receives for each value type.
struct ByteImage
{
  // Room for the largest image, a matrix of 16 floats of 4 bytes; bytes from Size onwards are left
  // uninitialised and must not be read.
  uint8_t Bytes[64];
  uint32_t Size;
};

// The count may be at most 16, since nothing here checks it against the 64 bytes of the image.
void Put(ByteImage& image, const float* values, uint32_t count)
{
  image.Size = count * sizeof(float);
  std::memcpy(image.Bytes, values, image.Size);
}

ByteImage ImageOf(const Math::Matrix4x4& matrix)
{
  // Transposed: shaders read the rows of the engine's matrix as columns.
  float transposed[16];
  // For example, m[3][0] lands at index 0 * 4 + 3 = 3 and m[0][3] at index 3 * 4 + 0 = 12.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      transposed[column * 4 + row] = matrix.m[row][column];
  ByteImage image;
  Put(image, transposed, 16);
  return image;
}

ByteImage ImageOf(const Math::Color& color)
{
  const float values[4] = {color.r, color.g, color.b, color.a};
  ByteImage image;
  Put(image, values, 4);
  return image;
}

ByteImage ImageOf(const Math::Point3D& point)
{
  const float values[3] = {point.x, point.y, point.z};
  ByteImage image;
  Put(image, values, 3);
  return image;
}

ByteImage ImageOf(const Math::Vector3D& vector)
{
  const float values[3] = {vector.x, vector.y, vector.z};
  ByteImage image;
  Put(image, values, 3);
  return image;
}

ByteImage ImageOf(float value)
{
  ByteImage image;
  Put(image, &value, 1);
  return image;
}

ByteImage ImageOf(const UInt2& value)
{
  ByteImage image;
  image.Size = 8;
  // Each member is copied by itself, so the image is x then y whatever the layout of the struct.
  std::memcpy(image.Bytes, &value.x, 4);
  std::memcpy(image.Bytes + 4, &value.y, 4);
  return image;
}

// Converts a default-made T only to learn its Size; the value itself does not matter, but T needs
// a default constructor and an ImageOf overload.
template <class T>
uint32_t ImageSize()
{
  return ImageOf(T()).Size;
}

// Each writing routine is a report site of its own: an expansion per
// function (and per value type of the templates below).
#define EH_WRITE_VARIABLE(entry, value)                                                            \
  do                                                                                               \
  {                                                                                                \
    const ByteImage image = ImageOf(value);                                                        \
    if (!CopyIntoEntry((entry), image.Bytes, image.Size))                                          \
      EH_FATAL(kSizeMessage);                                                                      \
  } while (0)

// A new entry starts zero-filled at version 0 and is then written like an existing one, so it
// leaves here at version 1. Only sizes are compared: a Point3D and a Vector3D, 12 bytes each, can
// share a name without a report, whereas a Color of 16 bytes written to a 12-byte entry stores r,
// g and b, drops a and is reported.
template <class T>
void WriteByName(std::map<std::string, GlobalVariable>& variables, const std::string& name,
                 const T& value)
{
  auto found = variables.find(name);
  if (found == variables.end())
  {
    GlobalVariable entry;
    entry.Size = ImageSize<T>();
    entry.Data.assign(entry.Size, 0);
    found = variables.emplace(name, std::move(entry)).first;
  }
  EH_WRITE_VARIABLE(found->second, value);
}
}

bool CopyIntoEntry(GlobalVariable& entry, const void* bytes, size_t size)
{
  const size_t copied = std::min<size_t>(entry.Size, size);
  // Data may be shorter than Size; it is grown with zeros first, so that the copy below stays
  // inside the buffer.
  if (entry.Data.size() < entry.Size)
    entry.Data.resize(entry.Size, 0);
  std::memcpy(entry.Data.data(), bytes, copied);
  // Every write counts, also one that changes no byte.
  ++entry.Version;
  // With 12 bytes for a 16-byte entry, the last 4 keep their earlier content, the version still
  // rises and the result is false.
  return size == entry.Size;
}

void VariableTable::SetVariable(const std::string& name, const Math::Matrix4x4& value)
{
  WriteByName(m_Variables, name, value);
}

void VariableTable::SetVariable(const std::string& name, const Math::Color& value)
{
  WriteByName(m_Variables, name, value);
}

void VariableTable::SetVariable(const std::string& name, const Math::Point3D& value)
{
  WriteByName(m_Variables, name, value);
}

void VariableTable::SetVariable(const std::string& name, const Math::Vector3D& value)
{
  WriteByName(m_Variables, name, value);
}

void VariableTable::SetVariable(const std::string& name, float value)
{
  WriteByName(m_Variables, name, value);
}

void VariableTable::SetVariable(const std::string& name, const UInt2& value)
{
  WriteByName(m_Variables, name, value);
}

// The overloads taking an entry never set its Size: an entry still at Size 0 takes no bytes, yet
// its version rises and the mismatch is reported.
void VariableTable::SetVariable(GlobalVariable& entry, const Math::Matrix4x4& value)
{
  EH_WRITE_VARIABLE(entry, value);
}

void VariableTable::SetVariable(GlobalVariable& entry, float value)
{
  EH_WRITE_VARIABLE(entry, value);
}

void VariableTable::SetVariable(GlobalVariable& entry, const Math::Point3D& value)
{
  EH_WRITE_VARIABLE(entry, value);
}

void VariableTable::SetVariable(GlobalVariable& entry, const Math::Color& value)
{
  EH_WRITE_VARIABLE(entry, value);
}

void VariableTable::SetVariable(GlobalVariable& entry, const UInt2& value)
{
  EH_WRITE_VARIABLE(entry, value);
}

void VariableTable::SetVariable(GlobalVariable& entry, const Math::Vector3D& value)
{
  EH_WRITE_VARIABLE(entry, value);
}

// The result points into the map's own node, which later insertions do not move.
GlobalVariable* VariableTable::FindVariable(const std::string& name)
{
  const auto found = m_Variables.find(name);
  return found == m_Variables.end() ? nullptr : &found->second;
}

const GlobalVariable* VariableTable::FindVariable(const std::string& name) const
{
  const auto found = m_Variables.find(name);
  return found == m_Variables.end() ? nullptr : &found->second;
}

GlobalResource* VariableTable::FindResource(const std::string& name)
{
  const auto found = m_Resources.find(name);
  return found == m_Resources.end() ? nullptr : &found->second;
}

const GlobalResource* VariableTable::FindResource(const std::string& name) const
{
  const auto found = m_Resources.find(name);
  return found == m_Resources.end() ? nullptr : &found->second;
}

void VariableTable::SetResource(const std::string& name,
                                const Platform::Gpu::ShaderResourceViewPtr& view)
{
  const auto found = m_Resources.find(name);
  if (found == m_Resources.end())
  {
    GlobalResource entry;
    entry.View = view;
    m_Resources.emplace(name, std::move(entry));
    return;
  }
  // The comparison only spares a needless assignment of the pointer; the version is raised outside
  // it, so a second publication gives version 1 even when the view is the same.
  if (found->second.View != view)
    found->second.View = view;
  ++found->second.Version;
}
}
