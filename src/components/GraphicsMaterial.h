#pragma once
#include "math/Color.h"

#include <cstdint>
#include <string>

namespace Meta
{
class Data;
}

// A material packed for one instance: three float4 rows.
//   row 0: diffuse r, g, b, a
//   row 1: specular r, g, b, specular power (the specular alpha is not sent)
//   row 2: ambient, emissive, has-texture (an unsigned 32-bit 0 or 1, not a
//          float), glow
struct MaterialRows
{
  float Rows[3][4];

  // Row 2, z as the shaders read it.
  uint32_t GetHasTextureBits() const;
};
static_assert(sizeof(MaterialRows) == 48, "a material travels as three float4 rows");

// The surface of a drawn object: diffuse texture and colour, ambient and
// emissive factors, specular colour and power, glow.  A value embedded in
// meshes and billboards.
class GraphicsMaterial
{
public:
  GraphicsMaterial() = default;
  GraphicsMaterial(const GraphicsMaterial&) = default;
  GraphicsMaterial& operator=(const GraphicsMaterial&) = default;
  virtual ~GraphicsMaterial() = default;

  virtual const Meta::Data* GetType() const;

  const std::string& GetDiffuseTexture() const { return DiffuseTexture; }
  // Stores the name; the material counts as textured exactly when it is not
  // empty.
  void SetDiffuseTexture(const std::string& name);
  bool HasTexture() const { return m_HasTexture; }

  float GetAmbient() const { return Ambient; }
  void SetAmbient(float value) { Ambient = value; }
  float GetEmissive() const { return Emissive; }
  void SetEmissive(float value) { Emissive = value; }
  float GetSpecularPower() const { return SpecularPower; }
  void SetSpecularPower(float value) { SpecularPower = value; }
  void SetDiffuse(const Math::Color& colour) { Diffuse = colour; }

  // Fills the block with this material's rows and returns it.
  MaterialRows& PackRows(MaterialRows& rows) const;

  // The values compared in the order ambient, diffuse, emissive, specular,
  // specular power, texture name, glow; colours within their tolerance, the
  // floats exactly.  The has-texture mark is not compared.
  bool operator==(const GraphicsMaterial& other) const;
  bool operator!=(const GraphicsMaterial& other) const { return !(*this == other); }

  // The collapsible "Material" panel; true when a value changed.  Its
  // texture field writes the name directly (the has-texture mark follows
  // the next time the property is set).
  bool DisplayToEditor();

  std::string DiffuseTexture;
  float Ambient = 0.2f;
  float Emissive = 0.0f;
  float SpecularPower = 10.0f;
  float Glow = 0.0f;
  Math::Color Diffuse{0.5f, 0.5f, 0.5f, 1.0f};
  Math::Color Specular{1.0f, 1.0f, 1.0f, 0.0f};

private:
  bool m_HasTexture = false;
};
