/*
 * Turns stored shape values into the centre, radii and brush that drawing code needs. Geometry is
 * worked out afresh on each GetEllipse call, so a resized window needs no notice, while the brush
 * is kept and has to be rebuilt when the colour changes. SetColor does this itself once a render
 * target exists; before that it just stores the colour, and the brush waits for an UpdateBrush
 * call. The registration at the end goes through the same getters and setters, so setting the
 * Color property rebuilds the brush too.
 */
#include "ui/Ellipse.h"

#include "platform/Canvas2D.h"
#include "reflection/Registrar.h"
#include "ui/D2DGraphics.h"
#include "ui/PackedColor.h"
#include "ui/WindowArea.h"

namespace Graphics
{
namespace
{
// Exists is tested first, so that Get is not called without an instance.
bool HasLayer()
{
  return D2DGraphics::Exists() && D2DGraphics::Get().GetRenderTarget();
}
}

Ellipse::Ellipse(const Ellipse& other)
{
  *this = other;
}

Ellipse& Ellipse::operator=(const Ellipse& other)
{
  // Without this test a self-assignment would reset the brush and then find none to copy.
  if (this == &other)
    return *this;
  m_Position = other.m_Position;
  m_RadiusX = other.m_RadiusX;
  m_RadiusY = other.m_RadiusY;
  m_Solid = other.m_Solid;
  m_Color = other.m_Color;
  m_Alpha = other.m_Alpha;
  m_StrokeWidth = other.m_StrokeWidth;
  m_IsCircle = other.m_IsCircle;
  m_Brush.reset();
  // The copy gets a brush of its own, and just when the source had one.
  if (other.m_Brush && HasLayer())
    UpdateBrush();
  return *this;
}

Ellipse::~Ellipse() = default;

const Meta::Data* Ellipse::GetType() const
{
  return &Meta::TypeOf<Ellipse>();
}

void Ellipse::GetEllipse(float& centerX, float& centerY, float& radiusX, float& radiusY,
                         bool percentageMode) const
{
  if (!percentageMode)
  {
    centerX = m_Position.x;
    centerY = m_Position.y;
    radiusX = m_RadiusX;
    radiusY = m_IsCircle ? m_RadiusX : m_RadiusY;
    return;
  }
  const Math::Vector2D area = WindowArea();
  const float width = area.x;
  const float height = area.y;
  centerX = width * m_Position.x;
  centerY = height * m_Position.y;
  radiusX = width * m_RadiusX;
  // A circle takes both radii from the width to stay round: in an 800 by 600 area a RadiusX of 0.1
  // gives 80 for both, while a separate RadiusY of 0.1 would give 60.
  radiusY = m_IsCircle ? width * m_RadiusX : height * m_RadiusY;
}

void Ellipse::UpdateBrush()
{
  m_Brush.reset();
  if (D2DGraphics::Exists())
    D2DGraphics::Get().CreateSolidColorBrush(m_Brush, m_Color, m_Alpha);
}

Math::Color Ellipse::GetColor() const
{
  return UnpackColor(m_Color, m_Alpha);
}

void Ellipse::SetColor(const Math::Color& color)
{
  m_Color = PackColor(color);
  m_Alpha = color.a;
  if (HasLayer())
    UpdateBrush();
}
}

template <>
void Meta::Register<Graphics::Ellipse>(Meta::Data& record)
{
  using Graphics::Ellipse;
  Meta::Registrar<Ellipse> r(record, "Ellipse");
  r.ValueHandler();
  r.Constructor<>();
  r.AddProperty(Meta::Property_class<Ellipse, Math::Point2D, const Math::Point2D&>::Create(
                  "Position", &Ellipse::GetPosition, &Ellipse::SetPosition))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Ellipse, float, const float&>::Create(
                  "RadiusX", &Ellipse::GetRadiusX, &Ellipse::SetRadiusX))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Ellipse, float, const float&>::Create(
                  "RadiusY", &Ellipse::GetRadiusY, &Ellipse::SetRadiusY))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Ellipse, bool, const bool&>::Create(
                  "IsSolid", &Ellipse::GetSolid, &Ellipse::SetSolid))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Ellipse, Math::Color, const Math::Color&>::Create(
                  "Color", &Ellipse::GetColor, &Ellipse::SetColor))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Ellipse, float, const float&>::Create(
                  "StrokeWidth", &Ellipse::GetStrokeWidth, &Ellipse::SetStrokeWidth))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Ellipse, bool, const bool&>::Create(
                  "IsCircle", &Ellipse::GetIsCircle, &Ellipse::SetIsCircle))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
