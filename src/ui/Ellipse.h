#pragma once
#include "math/Color.h"
#include "math/Point2D.h"

#include <cstdint>
#include <memory>

namespace Meta
{
class Data;
}
namespace Platform
{
class SolidBrush2D;
}

namespace Graphics
{
// An ellipse of the 2D layer (a circle of RadiusX when IsCircle is set)
// with its colour and stroke width and a solid brush of its own.
class Ellipse
{
public:
  Ellipse() = default;
  Ellipse(const Ellipse& other);
  Ellipse& operator=(const Ellipse& other);
  virtual ~Ellipse();
  virtual const Meta::Data* GetType() const;

  // Centre and radii; in percentage mode fractions of the window's client
  // area in device-independent pixels.
  void GetEllipse(float& centerX, float& centerY, float& radiusX, float& radiusY,
                  bool percentageMode) const;
  // Makes a new brush of the colour (none without a 2D layer).
  void UpdateBrush();
  Platform::SolidBrush2D* GetBrush() const { return m_Brush.get(); }

  Math::Point2D GetPosition() const { return m_Position; }
  void SetPosition(const Math::Point2D& position) { m_Position = position; }
  float GetRadiusX() const { return m_RadiusX; }
  void SetRadiusX(const float& radius) { m_RadiusX = radius; }
  float GetRadiusY() const { return m_RadiusY; }
  void SetRadiusY(const float& radius) { m_RadiusY = radius; }
  bool GetSolid() const { return m_Solid; }
  void SetSolid(const bool& solid) { m_Solid = solid; }
  Math::Color GetColor() const;
  // Stores the colour and, when the 2D layer exists, makes the brush at once.
  void SetColor(const Math::Color& color);
  float GetStrokeWidth() const { return m_StrokeWidth; }
  void SetStrokeWidth(const float& width) { m_StrokeWidth = width; }
  bool GetIsCircle() const { return m_IsCircle; }
  void SetIsCircle(const bool& circle) { m_IsCircle = circle; }

private:
  Math::Point2D m_Position{1.0f, 1.0f};
  float m_RadiusX = 1.0f;
  float m_RadiusY = 1.0f;
  bool m_Solid = false;
  uint32_t m_Color = 0xFFFFFF;
  float m_Alpha = 1.0f;
  float m_StrokeWidth = 1.0f;
  std::unique_ptr<Platform::SolidBrush2D> m_Brush;
  bool m_IsCircle = false;
};
}
