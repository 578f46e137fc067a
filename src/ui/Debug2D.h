#pragma once
#include "graphics/Renderable.h"
#include "math/Color.h"
#include "math/Point2D.h"
#include "ui/Ellipse.h"
#include "ui/Rectangle.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform
{
class SolidBrush2D;
}

// Screen-space debugging shapes over the game: polylines, point marks,
// filled and dashed rectangles, filled and outlined ellipses.  The shapes
// are registered lists that scripts, files and the editor fill; every frame
// the 2D renderer draws what they hold.  Coordinates are device-independent
// pixels, or in percentage mode fractions of the window's client area.  It
// needs no PivotTransform.
class Debug2D : public Renderable
{
public:
  Debug2D() = default;
  // Copies make their own brushes.
  Debug2D(const Debug2D& other);
  Debug2D& operator=(const Debug2D& other);
  ~Debug2D() override;

  void Initialize() override;
  // Releases the brushes, empties the rectangle and ellipse lists (the
  // polylines and points stay) and leaves the draw map.
  void Uninitialize() override;
  // A visible copy of the lists, colours, stroke widths, rectangle and
  // mode, at ZOrder 0.
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  void SetVisible(const bool& visible) override { StoreVisible(visible); }
  void Update(float dt) override;
  // Rectangles, then ellipses, then polylines (three points or more), then
  // the points as 8-pixel X marks.
  void Draw() override;

  bool GetPercentageMode() const { return m_PercentageMode; }
  void SetPercentageMode(const bool& percentageMode) { m_PercentageMode = percentageMode; }
  Math::Color GetLineColor() const;
  void SetLineColor(const Math::Color& color);
  float GetLineStrokeWidth() const { return m_LineStrokeWidth; }
  void SetLineStrokeWidth(const float& width) { m_LineStrokeWidth = width; }
  // Stored and returned; each rectangle draws with its own colour and width.
  Math::Color GetRectangleColor() const;
  void SetRectangleColor(const Math::Color& color);
  float GetRectStrokeWidth() const { return m_RectStrokeWidth; }
  void SetRectStrokeWidth(const float& width) { m_RectStrokeWidth = width; }
  Math::Color GetPointColor() const;
  void SetPointColor(const Math::Color& color);

  // Script helpers that fill the lists one element at a time (scripts see
  // the lists themselves only as references).
  void AddSinglePoint(const Math::Point2D& point) { m_singlePoints.push_back(point); }
  // Starts a new polyline; AddLinePoint appends to the last one.
  void StartConnectedLine() { m_connectedLines.emplace_back(); }
  void AddLinePoint(const Math::Point2D& point);
  void AddSolidRectangle(const Graphics::Rectangle& rectangle);
  void AddHollowRectangle(const Graphics::Rectangle& rectangle);
  void AddSolidEllipse(const Graphics::Ellipse& ellipse);
  void AddHollowEllipse(const Graphics::Ellipse& ellipse);
  // Empties every list.
  void Clear();

  // Registered lists.
  std::vector<std::vector<Math::Point2D>> m_connectedLines;
  std::vector<Math::Point2D> m_singlePoints;
  std::vector<Graphics::Rectangle> m_solidRectangles;
  std::vector<Graphics::Rectangle> m_hollowRectangles;
  std::vector<Graphics::Ellipse> m_solidEllipses;
  std::vector<Graphics::Ellipse> m_hollowEllipses;
  // Kept with the component; not drawn.
  Graphics::Rectangle m_rect;

private:
  void CopyValues(const Debug2D& other);
  // A point in device-independent pixels after the percentage rule.
  Math::Point2D Place(const Math::Point2D& point) const;
  // Makes the brush anew from the colour when the 2D layer exists.
  static void RenewBrush(std::unique_ptr<Platform::SolidBrush2D>& brush, uint32_t color,
                         float alpha);

  uint32_t m_LineColor = 0xFFFFFF;
  float m_LineAlpha = 1.0f;
  uint32_t m_RectangleColor = 0xFFFFFF;
  float m_RectangleAlpha = 1.0f;
  uint32_t m_PointColor = 0xFFFFFF;
  float m_PointAlpha = 1.0f;
  float m_LineStrokeWidth = 1.0f;
  float m_RectStrokeWidth = 1.0f;
  bool m_PercentageMode = false;
  std::unique_ptr<Platform::SolidBrush2D> m_LineBrush;
  std::unique_ptr<Platform::SolidBrush2D> m_RectangleBrush;
  std::unique_ptr<Platform::SolidBrush2D> m_PointBrush;
};
