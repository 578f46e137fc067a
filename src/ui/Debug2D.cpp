/*
 * Keeps lists of debugging shapes and paints them on the 2D layer owned by D2DGraphics. Initialize
 * files the component in its space and Uninitialize takes it out. In between, the setters and Add
 * methods only change stored values, and Draw reads them afresh on each call. Brushes depend on
 * the layer, so they are made when a colour is set if the layer exists, and otherwise by the first
 * Draw that finds one. The registration at the end opens the lists and settings to scripts and
 * files.
 */
#include "ui/Debug2D.h"

#include "engine/GameObject.h"
#include "platform/Canvas2D.h"
#include "reflection/Registrar.h"
#include "ui/D2DGraphics.h"
#include "ui/PackedColor.h"
#include "ui/WindowArea.h"

// Defined here because the header only forward-declares SolidBrush2D, and destroying the
// unique_ptr brushes needs the full type. Leaving the space here also covers a component destroyed
// without Uninitialize; after an Uninitialize it is a second call, so RemoveFromSpace has to
// tolerate repetition.
Debug2D::~Debug2D()
{
  RemoveFromSpace();
}

void Debug2D::Initialize()
{
  FileInSpace();
}

void Debug2D::Uninitialize()
{
  // Dropping the brushes loses nothing lasting: the colours and alphas stay stored, and a later
  // Draw makes any missing brush again from them.
  m_LineBrush.reset();
  m_RectangleBrush.reset();
  m_PointBrush.reset();
  m_solidRectangles.clear();
  m_hollowRectangles.clear();
  m_solidEllipses.clear();
  m_hollowEllipses.clear();
  RemoveFromSpace();
}

Debug2D::Debug2D(const Debug2D& other) : Renderable(other)
{
  CopyValues(other);
}

Debug2D& Debug2D::operator=(const Debug2D& other)
{
  // Without this guard, assigning a component to itself would throw away and remake each brush it
  // holds for no change in value.
  if (this != &other)
  {
    Renderable::operator=(other);
    CopyValues(other);
  }
  return *this;
}

// Starts from a default-constructed component instead of the copy constructor, so the Renderable
// part keeps its defaults and only what CopyValues lists is carried over. A new field must
// therefore be added to CopyValues, or clones and copies will silently lose it.
std::unique_ptr<Component> Debug2D::Clone() const
{
  auto clone = std::make_unique<Debug2D>();
  clone->CopyValues(*this);
  return clone;
}

void Debug2D::CopyValues(const Debug2D& source)
{
  // The vectors are copied by value, so adding or clearing shapes in the copy leaves the source's
  // lists as they were.
  m_connectedLines = source.m_connectedLines;
  m_singlePoints = source.m_singlePoints;
  m_solidRectangles = source.m_solidRectangles;
  m_hollowRectangles = source.m_hollowRectangles;
  m_solidEllipses = source.m_solidEllipses;
  m_hollowEllipses = source.m_hollowEllipses;
  m_rect = source.m_rect;
  m_LineColor = source.m_LineColor;
  m_LineAlpha = source.m_LineAlpha;
  m_RectangleColor = source.m_RectangleColor;
  m_RectangleAlpha = source.m_RectangleAlpha;
  m_PointColor = source.m_PointColor;
  m_PointAlpha = source.m_PointAlpha;
  m_LineStrokeWidth = source.m_LineStrokeWidth;
  m_RectStrokeWidth = source.m_RectStrokeWidth;
  m_PercentageMode = source.m_PercentageMode;
  // The copy makes its own brush for each brush the source had.
  if (source.m_LineBrush)
    RenewBrush(m_LineBrush, source.m_LineColor, source.m_LineAlpha);
  if (source.m_RectangleBrush)
    RenewBrush(m_RectangleBrush, source.m_RectangleColor, source.m_RectangleAlpha);
  if (source.m_PointBrush)
    RenewBrush(m_PointBrush, source.m_PointColor, source.m_PointAlpha);
}

const Meta::Data* Debug2D::GetType() const
{
  return &Meta::TypeOf<Debug2D>();
}

void Debug2D::Update(float) {}

// Returns without touching the brush while there is no renderer or no layer, which lets colours be
// set before the graphics are ready. Exists is asked first because Get returns a reference and so
// has no way to report a missing renderer.
void Debug2D::RenewBrush(std::unique_ptr<Platform::SolidBrush2D>& brush, uint32_t color,
                         float alpha)
{
  if (!Graphics::D2DGraphics::Exists() || !Graphics::D2DGraphics::Get().GetRenderTarget())
    return;
  // CreateSolidColorBrush requires an empty out brush, so the old one has to go first. If creation
  // then fails, the brush stays empty and the next Draw tries again.
  brush.reset();
  Graphics::D2DGraphics::Get().CreateSolidColorBrush(brush, color, alpha);
}

// The colour is held as a packed integer with its alpha apart as a float, so both parts are needed
// to rebuild it. The rectangle and point colours work the same way.
Math::Color Debug2D::GetLineColor() const
{
  return Graphics::UnpackColor(m_LineColor, m_LineAlpha);
}

// Stores the colour before renewing the brush, so the value survives even when no layer exists yet
// and Draw can build the brush from it later.
void Debug2D::SetLineColor(const Math::Color& color)
{
  m_LineColor = Graphics::PackColor(color);
  m_LineAlpha = color.a;
  RenewBrush(m_LineBrush, m_LineColor, m_LineAlpha);
}

Math::Color Debug2D::GetRectangleColor() const
{
  return Graphics::UnpackColor(m_RectangleColor, m_RectangleAlpha);
}

void Debug2D::SetRectangleColor(const Math::Color& color)
{
  m_RectangleColor = Graphics::PackColor(color);
  m_RectangleAlpha = color.a;
  RenewBrush(m_RectangleBrush, m_RectangleColor, m_RectangleAlpha);
}

Math::Color Debug2D::GetPointColor() const
{
  return Graphics::UnpackColor(m_PointColor, m_PointAlpha);
}

void Debug2D::SetPointColor(const Math::Color& color)
{
  m_PointColor = Graphics::PackColor(color);
  m_PointAlpha = color.a;
  RenewBrush(m_PointBrush, m_PointColor, m_PointAlpha);
}

// Opens a first polyline when there is none, because back() on an empty vector is undefined. Three
// calls on an empty component thus give one polyline of three points, drawn as two segments. Later
// calls extend the last polyline until StartConnectedLine opens another.
void Debug2D::AddLinePoint(const Math::Point2D& point)
{
  if (m_connectedLines.empty())
    m_connectedLines.emplace_back();
  m_connectedLines.back().push_back(point);
}

void Debug2D::AddSolidRectangle(const Graphics::Rectangle& rectangle)
{
  m_solidRectangles.push_back(rectangle);
}

void Debug2D::AddHollowRectangle(const Graphics::Rectangle& rectangle)
{
  m_hollowRectangles.push_back(rectangle);
}

void Debug2D::AddSolidEllipse(const Graphics::Ellipse& ellipse)
{
  m_solidEllipses.push_back(ellipse);
}

void Debug2D::AddHollowEllipse(const Graphics::Ellipse& ellipse)
{
  m_hollowEllipses.push_back(ellipse);
}

// Only the shapes go; colours, stroke widths, the percentage mode and the brushes stay, so shapes
// added afterwards look as before.
void Debug2D::Clear()
{
  m_connectedLines.clear();
  m_singlePoints.clear();
  m_solidRectangles.clear();
  m_hollowRectangles.clear();
  m_solidEllipses.clear();
  m_hollowEllipses.clear();
}

// In percentage mode each coordinate is scaled by its own side of the window area: with an area of
// 1024 x 576, the point (0.5, 0.25) lands at (512, 144). The area is read on every call, so such
// points follow a resize without being stored again.
Math::Point2D Debug2D::Place(const Math::Point2D& point) const
{
  if (!m_PercentageMode)
    return point;
  const Math::Vector2D area = Graphics::WindowArea();
  return Math::Point2D(area.x * point.x, area.y * point.y);
}

// Paints in a fixed order, so later kinds cover earlier ones where they overlap: solid then hollow
// rectangles, solid then hollow ellipses, polylines, and points on top. Without a renderer or a
// layer it does nothing.
void Debug2D::Draw()
{
  if (!Graphics::D2DGraphics::Exists())
    return;
  Platform::Canvas2D* target = Graphics::D2DGraphics::Get().GetRenderTarget();
  if (!target)
    return;
  // Catches brushes that could not be made when their colour was set, and those released by
  // Uninitialize.
  if (!m_LineBrush)
    RenewBrush(m_LineBrush, m_LineColor, m_LineAlpha);
  if (!m_RectangleBrush)
    RenewBrush(m_RectangleBrush, m_RectangleColor, m_RectangleAlpha);
  if (!m_PointBrush)
    RenewBrush(m_PointBrush, m_PointColor, m_PointAlpha);
  // The layer is shared with the other 2D drawables, so a transform left on it by one of them
  // would displace these shapes.
  target->SetIdentityTransform();

  // Rectangles: filled, then dash-dot-dot outlines, each with its own fill
  // colour and stroke width (whatever its render mode).
  const Platform::StrokeStyle2D dashed = Platform::StrokeStyle2D::DashDotDot();
  // The loop takes each rectangle by non-const reference so that the brush made by UpdateFillBrush
  // stays with the list's element for the next frame. If there is still no brush, the rectangle is
  // skipped this time and tried again on the next Draw.
  for (Graphics::Rectangle& rectangle : m_solidRectangles)
  {
    if (!rectangle.GetFillBrush())
      rectangle.UpdateFillBrush();
    if (const Platform::SolidBrush2D* brush = rectangle.GetFillBrush())
      target->FillRectangle(rectangle.GetRect(m_PercentageMode), *brush);
    target->SetIdentityTransform();
  }
  for (Graphics::Rectangle& rectangle : m_hollowRectangles)
  {
    if (!rectangle.GetFillBrush())
      rectangle.UpdateFillBrush();
    if (const Platform::SolidBrush2D* brush = rectangle.GetFillBrush())
      target->DrawRectangle(rectangle.GetRect(m_PercentageMode), *brush, rectangle.GetStrokeWidth(),
                            dashed);
    target->SetIdentityTransform();
  }

  // Ellipses, filled then outlined.
  float x = 0.0f, y = 0.0f, radiusX = 0.0f, radiusY = 0.0f;
  // GetEllipse writes the centre and radii into the four locals shared by both ellipse loops, so
  // it has to run before each draw call. It is given the percentage mode, as GetRect is for
  // rectangles, so Place is not needed here.
  for (Graphics::Ellipse& ellipse : m_solidEllipses)
  {
    if (!ellipse.GetBrush())
      ellipse.UpdateBrush();
    ellipse.GetEllipse(x, y, radiusX, radiusY, m_PercentageMode);
    if (const Platform::SolidBrush2D* brush = ellipse.GetBrush())
      target->FillEllipse(x, y, radiusX, radiusY, *brush);
  }
  // Outlines use each ellipse's own stroke width and, unlike the rectangles, pass no stroke style.
  for (Graphics::Ellipse& ellipse : m_hollowEllipses)
  {
    if (!ellipse.GetBrush())
      ellipse.UpdateBrush();
    ellipse.GetEllipse(x, y, radiusX, radiusY, m_PercentageMode);
    if (const Platform::SolidBrush2D* brush = ellipse.GetBrush())
      target->DrawEllipse(x, y, radiusX, radiusY, *brush, ellipse.GetStrokeWidth());
  }

  // Polylines of three points or more.
  if (m_LineBrush)
    for (const std::vector<Math::Point2D>& line : m_connectedLines)
    {
      if (line.size() < 3)
        continue;
      // Starts at 1 because each segment joins a point to the one before it: points A, B, C give
      // A-B and B-C. The last point is not joined back to the first.
      for (std::size_t i = 1; i < line.size(); ++i)
      {
        const Math::Point2D from = Place(line[i - 1]);
        const Math::Point2D to = Place(line[i]);
        target->DrawLine(from.x, from.y, to.x, to.y, *m_LineBrush, m_LineStrokeWidth);
      }
    }

  // Points: an X with arms of 4 device-independent pixels in every mode.
  if (m_PointBrush)
    for (const Math::Point2D& point : m_singlePoints)
    {
      const Math::Point2D at = Place(point);
      // The two strokes cross at the placed point: for (100, 50) they run from (96, 54) to (104,
      // 46) and from (104, 54) to (96, 46). The offsets are added after Place, so percentage mode
      // moves the mark without scaling it.
      target->DrawLine(at.x - 4.0f, at.y + 4.0f, at.x + 4.0f, at.y - 4.0f, *m_PointBrush, 1.0f);
      target->DrawLine(at.x + 4.0f, at.y + 4.0f, at.x - 4.0f, at.y - 4.0f, *m_PointBrush, 1.0f);
    }
}

template <>
void Meta::Register<Debug2D>(Meta::Data& record)
{
  Meta::Registrar<Debug2D> r(record, "Debug2D");
  r.ValueHandler();
  r.Description("Screen-space debugging shapes: polylines, points, rectangles and ellipses.");
  r.Parent<Renderable>();
  Component::RegisterComponentType<Debug2D>("Debug2D", &record);
  // Adds a "Debug2D" property to GameObject, so that scripts can reach this component from the
  // object that carries it.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Debug2D*>::Create(
      "Debug2D", &GameObject::GetComponent<Debug2D>))
    .SetExpose();
  r.Comment("Polylines: the segments between consecutive points (three points or more).");
  r.AddMember("m_connectedLines", &Debug2D::m_connectedLines).SetExpose().SetSerialize();
  r.Comment("Points, each marked by an X.");
  r.AddMember("m_singlePoints", &Debug2D::m_singlePoints).SetExpose().SetSerialize();
  r.AddMember("m_rect", &Debug2D::m_rect).SetExpose().SetSerialize();
  r.AddMember("m_solidRectangles", &Debug2D::m_solidRectangles).SetExpose().SetSerialize();
  r.Comment("Rectangles drawn as dash-dot-dot outlines.");
  r.AddMember("m_hollowRectangles", &Debug2D::m_hollowRectangles).SetExpose().SetSerialize();
  r.AddMember("m_solidEllipses", &Debug2D::m_solidEllipses).SetExpose().SetSerialize();
  r.AddMember("m_hollowEllipses", &Debug2D::m_hollowEllipses).SetExpose().SetSerialize();
  r.Comment("Coordinates are fractions of the window's client area.");
  r.AddProperty(Meta::Property_class<Debug2D, bool, const bool&>::Create(
                  "PercentageMode", &Debug2D::GetPercentageMode, &Debug2D::SetPercentageMode))
    .SetExpose()
    .SetSerialize();
  // Colours are registered through their accessors instead of as members, so that a value set by a
  // script or a file also renews the brush.
  r.AddProperty(Meta::Property_class<Debug2D, Math::Color, const Math::Color&>::Create(
                  "LineColor", &Debug2D::GetLineColor, &Debug2D::SetLineColor))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Debug2D, float, const float&>::Create(
                  "LineStrokeWidth", &Debug2D::GetLineStrokeWidth, &Debug2D::SetLineStrokeWidth))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Debug2D, Math::Color, const Math::Color&>::Create(
                  "RectangleColor", &Debug2D::GetRectangleColor, &Debug2D::SetRectangleColor))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Debug2D, float, const float&>::Create(
                  "RectStrokeWidth", &Debug2D::GetRectStrokeWidth, &Debug2D::SetRectStrokeWidth))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Debug2D, Math::Color, const Math::Color&>::Create(
                  "PointColor", &Debug2D::GetPointColor, &Debug2D::SetPointColor))
    .SetExpose()
    .SetSerialize();
  r.Comment("Adds a point mark.");
  r.AddMethod("AddSinglePoint", &Debug2D::AddSinglePoint).SetExpose();
  r.Comment("Starts a new polyline; AddLinePoint appends points to the last one.");
  r.AddMethod("StartConnectedLine", &Debug2D::StartConnectedLine).SetExpose();
  r.AddMethod("AddLinePoint", &Debug2D::AddLinePoint).SetExpose();
  r.AddMethod("AddSolidRectangle", &Debug2D::AddSolidRectangle).SetExpose();
  r.AddMethod("AddHollowRectangle", &Debug2D::AddHollowRectangle).SetExpose();
  r.AddMethod("AddSolidEllipse", &Debug2D::AddSolidEllipse).SetExpose();
  r.AddMethod("AddHollowEllipse", &Debug2D::AddHollowEllipse).SetExpose();
  r.Comment("Empties every list.");
  r.AddMethod("Clear", &Debug2D::Clear).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
