#pragma once
#include "math/Color.h"
#include "math/Point2D.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Meta
{
class Data;
}
namespace Platform
{
class LinearGradientBrush2D;
}

namespace Graphics
{
// One stop of a linear gradient: an offset along it and a colour.
class PositionalColor
{
public:
  virtual const Meta::Data* GetType() const;
  virtual ~PositionalColor() = default;

  float GetPosition() const { return m_Position; }
  // 1 stays 1; any other value keeps the absolute value of its remainder
  // after division by 1 (1.25 gives 0.25, -0.75 gives 0.75, 2 gives 0).
  void SetPosition(const float& position);
  Math::Color GetColor() const;
  void SetColor(const Math::Color& color);
  uint32_t GetPackedColor() const { return m_Color; }
  float GetAlpha() const { return m_Alpha; }

  bool operator==(const PositionalColor& other) const;

private:
  float m_Position = 0.0f;
  uint32_t m_Color = 0xFFFFFF;
  float m_Alpha = 1.0f;
};

// A linear gradient between a start and an end point (device-independent
// pixels) through its stops, used in list order.  It keeps a brush of its
// own on the 2D layer, rebuilt when a point is set.
class LinearGradient
{
public:
  LinearGradient();
  LinearGradient(const LinearGradient& other);
  LinearGradient& operator=(const LinearGradient& other);
  virtual ~LinearGradient();
  virtual const Meta::Data* GetType() const;

  // The stops; setting them does not rebuild the brush.
  std::vector<PositionalColor> m_gradientData;

  Math::Point2D GetStartPosition() const { return m_Start; }
  void SetStartPosition(const Math::Point2D& start);
  Math::Point2D GetEndPosition() const { return m_End; }
  void SetEndPosition(const Math::Point2D& end);

  // Rebuilds the brush from the stops and points: none without a 2D layer
  // or without stops.
  void UpdateBrush();
  Platform::LinearGradientBrush2D* GetBrush() const { return m_Brush.get(); }

  // Same stops (positions exactly, colours as colours) and points.
  bool operator==(const LinearGradient& other) const;

private:
  Math::Point2D m_Start;
  Math::Point2D m_End;
  std::unique_ptr<Platform::LinearGradientBrush2D> m_Brush;
};
}
