#pragma once
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <cstdint>

namespace Graphics
{
// The values of a light that its graphics space copies into the light
// manager's record every frame.  The light component keeps them.
struct LightSettings
{
  Math::Color Ambient{0.1f, 0.1f, 0.1f, 1.0f};
  Math::Color Diffuse{0.8f, 0.8f, 0.8f, 0.0f};
  Math::Color Specular{1.0f, 1.0f, 1.0f, 1.0f};
  float Range = 100.0f;
  Math::Vector3D Direction{0.0f, -1.0f, 0.0f};
  // Two angles in radians and a falloff exponent.
  Math::Vector3D SpotParameters{0.17444445f, 0.52333337f, 5.0f};
  Math::Vector3D Attenuation{1.0f, 0.0f, 0.0f};
  // Added to the position of the light's object.
  Math::Vector3D Offset;
  // 0 None, 1 Point, 2 Direction, 3 Spot.
  uint32_t Type = 0;
};

// What a graphics space needs of its camera: rebuilding the view matrix
// from the camera's object, the matrix, the camera's position and its view
// direction.
class CameraView
{
public:
  virtual ~CameraView() = default;
  virtual void UpdateView() = 0;
  virtual const Math::Matrix4x4& GetViewMatrix() const = 0;
  virtual Math::Point3D GetCameraPosition() const = 0;
  virtual Math::Vector3D GetViewVector() const = 0;
};
}
