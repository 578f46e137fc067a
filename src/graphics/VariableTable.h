#pragma once
#include "platform/gpu/GpuObjects.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Math
{
class Matrix4x4;
class Color;
class Point3D;
class Vector3D;
}

namespace Graphics
{
// Two unsigned numbers (width, height) as shaders receive a "uint2".
struct UInt2
{
  uint32_t x = 0;
  uint32_t y = 0;
};

// A named shader value shared by every program: its bytes as shaders receive
// them and a version that every write raises.  The size is fixed by the
// first write.
struct GlobalVariable
{
  uint32_t Size = 0;
  std::vector<uint8_t> Data;
  uint32_t Version = 0;
};

// A named view shared by every program, with a version that every
// publication after the first raises.
struct GlobalResource
{
  Platform::Gpu::ShaderResourceViewPtr View;
  uint32_t Version = 0;
};

// Named, versioned shader values and views.  Programs link to the entries
// whose names their stages declare and copy an entry whenever its version
// differs from the one they copied last.  Entries are never removed, so the
// pointers programs and writers keep stay valid for the table's life.
//
// Byte images written: a matrix as its transpose (64 bytes; the engine keeps
// row-major matrices, shaders read them column-major), points and vectors as
// x, y, z (12), colours as r, g, b, a (16), a float (4), a UInt2 (8).
class VariableTable
{
public:
  VariableTable() = default;
  VariableTable(const VariableTable&) = delete;
  VariableTable& operator=(const VariableTable&) = delete;

  // By name: creates the entry with the value's size on first use, then
  // writes.  A value whose size differs from the entry's is reported (FATAL)
  // and the smaller of the two sizes is copied.
  void SetVariable(const std::string& name, const Math::Matrix4x4& value);
  void SetVariable(const std::string& name, const Math::Color& value);
  void SetVariable(const std::string& name, const Math::Point3D& value);
  void SetVariable(const std::string& name, const Math::Vector3D& value);
  void SetVariable(const std::string& name, float value);
  void SetVariable(const std::string& name, const UInt2& value);

  // Through a kept entry, without a lookup.
  static void SetVariable(GlobalVariable& entry, const Math::Matrix4x4& value);
  static void SetVariable(GlobalVariable& entry, float value);
  static void SetVariable(GlobalVariable& entry, const Math::Point3D& value);
  static void SetVariable(GlobalVariable& entry, const Math::Color& value);
  static void SetVariable(GlobalVariable& entry, const UInt2& value);
  static void SetVariable(GlobalVariable& entry, const Math::Vector3D& value);

  // Null when the name has no entry.
  GlobalVariable* FindVariable(const std::string& name);
  const GlobalVariable* FindVariable(const std::string& name) const;
  GlobalResource* FindResource(const std::string& name);
  const GlobalResource* FindResource(const std::string& name) const;

  // Publishes a view (null allowed) under a name.  The first publication
  // creates the entry at version 0, which no program copies; every later one
  // raises the version, even with the same view.
  void SetResource(const std::string& name, const Platform::Gpu::ShaderResourceViewPtr& view);

  const std::map<std::string, GlobalVariable>& GetVariables() const { return m_Variables; }
  const std::map<std::string, GlobalResource>& GetResources() const { return m_Resources; }

private:
  std::map<std::string, GlobalVariable> m_Variables;
  std::map<std::string, GlobalResource> m_Resources;
};

// Copies `size` bytes of a value into an entry: when the sizes differ the
// smaller one is copied, so neither side is read or written past its end.
// Returns false when the sizes differed.
bool CopyIntoEntry(GlobalVariable& entry, const void* bytes, size_t size);
}
