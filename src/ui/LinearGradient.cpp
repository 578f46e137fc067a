/*
 * Holds the data of a linear gradient and turns it into a brush of the 2D layer. Each stop
 * normalises its offset and packs its colour as it is set; UpdateBrush unpacks the stops in list
 * order and hands them with both end points to D2DGraphics. Setting a point rebuilds the brush,
 * while a change to the stop list shows only after UpdateBrush is called. The two Meta::Register
 * functions at the end describe both classes to the type registry.
 */
#include "ui/LinearGradient.h"

#include "platform/Canvas2D.h"
#include "reflection/Registrar.h"
#include "ui/D2DGraphics.h"
#include "ui/PackedColor.h"

#include <cmath>

namespace Graphics
{
const Meta::Data* PositionalColor::GetType() const
{
  return &Meta::TypeOf<PositionalColor>();
}

void PositionalColor::SetPosition(const float& position)
{
  // The remainder of 1 divided by 1 is 0, so without the special case a stop at the far end would
  // jump to the start.
  m_Position = position == 1.0f ? 1.0f : std::fabs(std::fmod(position, 1.0f));
}

Math::Color PositionalColor::GetColor() const
{
  return UnpackColor(m_Color, m_Alpha);
}

void PositionalColor::SetColor(const Math::Color& color)
{
  // Packing clamps and truncates red, green and blue to bytes, so GetColor need not return exactly
  // what was set: 0.5 is kept as 127 and comes back as about 0.498. Alpha is kept as given,
  // without clamping.
  m_Color = PackColor(color);
  m_Alpha = color.a;
}

bool PositionalColor::operator==(const PositionalColor& other) const
{
  // Colours are compared after packing: with equal alpha, channels set to 0.5 and 0.499 both
  // became 127 and count as the same.
  return m_Position == other.m_Position && GetColor() == other.GetColor();
}

LinearGradient::LinearGradient() = default;

LinearGradient::LinearGradient(const LinearGradient& other)
{
  *this = other;
}

LinearGradient& LinearGradient::operator=(const LinearGradient& other)
{
  // On self-assignment the reset below would also empty other.m_Brush, and the brush would be lost
  // without being rebuilt.
  if (this == &other)
    return *this;
  m_gradientData = other.m_gradientData;
  m_Start = other.m_Start;
  m_End = other.m_End;
  // The brush belongs to one gradient, so a copy builds its own, and only if the source has one.
  // The stops and points must be copied before this, because UpdateBrush reads them.
  m_Brush.reset();
  if (other.m_Brush)
    UpdateBrush();
  return *this;
}

// Defined here because unique_ptr needs the complete brush type to delete it, and the header only
// declares that type.
LinearGradient::~LinearGradient() = default;

const Meta::Data* LinearGradient::GetType() const
{
  return &Meta::TypeOf<LinearGradient>();
}

void LinearGradient::SetStartPosition(const Math::Point2D& start)
{
  m_Start = start;
  UpdateBrush();
}

void LinearGradient::SetEndPosition(const Math::Point2D& end)
{
  m_End = end;
  UpdateBrush();
}

void LinearGradient::UpdateBrush()
{
  std::vector<Platform::GradientStop2D> stops;
  stops.reserve(m_gradientData.size());
  for (const PositionalColor& stop : m_gradientData)
  {
    const Math::Color color = stop.GetColor();
    stops.push_back(
      Platform::GradientStop2D{stop.GetPosition(), {color.r, color.g, color.b, color.a}});
  }
  // The old brush goes before the checks, so that without a render target GetBrush gives null
  // rather than a brush that no longer matches the stops.
  m_Brush.reset();
  if (D2DGraphics::Exists() && D2DGraphics::Get().GetRenderTarget())
    D2DGraphics::Get().CreateLinearGradientBrush(m_Brush, stops, m_Start, m_End);
}

bool LinearGradient::operator==(const LinearGradient& other) const
{
  return m_gradientData == other.m_gradientData && m_Start == other.m_Start && m_End == other.m_End;
}
}

template <>
void Meta::Register<Graphics::PositionalColor>(Meta::Data& record)
{
  using Graphics::PositionalColor;
  Meta::Registrar<PositionalColor> r(record, "PositionalColor");
  r.ValueHandler();
  r.Constructor<>();
  r.Comment("The stop's offset along the gradient, from 0 to 1.");
  // Both properties go through the setters, so a value written through the registry is normalised
  // or packed like any other.
  r.AddProperty(Meta::Property_class<PositionalColor, float, const float&>::Create(
                  "Position", &PositionalColor::GetPosition, &PositionalColor::SetPosition))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<PositionalColor, Math::Color, const Math::Color&>::Create(
                  "Color", &PositionalColor::GetColor, &PositionalColor::SetColor))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<Graphics::LinearGradient>(Meta::Data& record)
{
  using Graphics::LinearGradient;
  Meta::Registrar<LinearGradient> r(record, "LinearGradient");
  r.ValueHandler();
  r.Constructor<>();
  r.Comment("The gradient's stops in order.");
  r.AddMember("m_gradientData", &LinearGradient::m_gradientData).SetExpose().SetSerialize();
  r
    .AddProperty(Meta::Property_class<LinearGradient, Math::Point2D, const Math::Point2D&>::Create(
      "StartPosition", &LinearGradient::GetStartPosition, &LinearGradient::SetStartPosition))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<LinearGradient, Math::Point2D, const Math::Point2D&>::Create(
                  "EndPosition", &LinearGradient::GetEndPosition, &LinearGradient::SetEndPosition))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
