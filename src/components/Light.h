#pragma once
#include "engine/Component.h"
#include "graphics/SceneSources.h"
#include "math/Color.h"
#include "math/Vector3D.h"

#include <cstdint>

namespace Graphics
{
class GraphicsSpace;
}

// The kinds of light.
enum class LightType : uint32_t
{
  None = 0,
  Point = 1,
  Direction = 2,
  Spot = 3,
};

// The companion of the LightType enumeration in the type registry.
struct EnumRegisterLightType
{
};

// Puts a light source into its space's scene: from Initialize to
// Uninitialize it is registered, with its object's Transform, in the
// space's graphics space, which copies its values into the renderer's light
// storage every frame.  A new light is black and of type None until a file,
// a script or a preset sets it.
class Light : public Component
{
public:
  // The single-precision factor from degrees to radians (bits 0x3C8EFA35).
  static constexpr float kDegreesToRadians = 0.0174532924f;

  Light();
  // A copy is registered nowhere until its own Initialize.
  Light(const Light& other);
  Light& operator=(const Light&) = delete;
  ~Light() override;

  void Initialize() override;
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  Math::Color GetAmbient() const { return m_Settings.Ambient; }
  void SetAmbient(const Math::Color& colour) { m_Settings.Ambient = colour; }
  Math::Color GetDiffuse() const { return m_Settings.Diffuse; }
  void SetDiffuse(const Math::Color& colour) { m_Settings.Diffuse = colour; }
  Math::Color GetSpecular() const { return m_Settings.Specular; }
  void SetSpecular(const Math::Color& colour) { m_Settings.Specular = colour; }
  float GetRange() const { return m_Settings.Range; }
  void SetRange(float range) { m_Settings.Range = range; }
  Math::Vector3D GetDirection() const { return m_Settings.Direction; }
  void SetDirection(const Math::Vector3D& direction) { m_Settings.Direction = direction; }
  // The two cone angles in radians and the third value unchanged.
  Math::Vector3D GetSpotPrams() const { return m_Settings.SpotParameters; }
  // Takes the two cone angles in degrees (stored in radians) and the third
  // value as it is.  Setting the value just read converts its angles again.
  void SetSpotPrams(const Math::Vector3D& parameters);
  Math::Vector3D GetAttenuation() const { return m_Settings.Attenuation; }
  void SetAttenuation(const Math::Vector3D& attenuation) { m_Settings.Attenuation = attenuation; }
  Math::Vector3D GetOffset() const { return m_Settings.Offset; }
  void SetOffset(const Math::Vector3D& offset) { m_Settings.Offset = offset; }
  LightType GetLightType() const { return static_cast<LightType>(m_Settings.Type); }
  void SetLightType(const LightType& type) { m_Settings.Type = static_cast<uint32_t>(type); }

  // The values the graphics space hands to the renderer.
  const Graphics::LightSettings& GetSettings() const { return m_Settings; }
  Graphics::GraphicsSpace* GetGraphicsSpace() const { return m_GraphicsSpace; }

private:
  void LeaveGraphicsSpace();

  Graphics::LightSettings m_Settings;
  Graphics::GraphicsSpace* m_GraphicsSpace = nullptr;
};
