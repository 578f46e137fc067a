/*
 * Draws one string in the owner's pivot rectangle and keeps the costly objects between frames.
 * Setters store a value and mark what depends on it as stale; Draw then remakes the format, the
 * brushes and the layout, in that order, because a new format makes the layout stale too. A move,
 * a resize or a new vertical offset needs no flag: Draw compares the resulting rectangle with the
 * last one and refits the layout it has. Copying a text carries its values but none of these
 * objects, so each text makes its own on its next Draw.
 */
#include "ui/Text.h"

#include "engine/GameObject.h"
#include "engine/RequiredComponent.h"
#include "platform/Text2D.h"
#include "reflection/EnumRegistration.h"
#include "reflection/Registrar.h"
#include "ui/D2DGraphics.h"
#include "ui/FontManager.h"
#include "ui/PackedColor.h"
#include "ui/PivotTransform.h"

namespace
{
// Right shares the default branch with any value outside the enumeration, so the result is defined
// for every input.
Platform::TextAlignment2D ToTextAlignment(TextHorizontalAllignment allignment)
{
  switch (allignment)
  {
  case TextHorizontalAllignment::Left: return Platform::TextAlignment2D::Leading;
  case TextHorizontalAllignment::Center: return Platform::TextAlignment2D::Center;
  default: return Platform::TextAlignment2D::Trailing;
  }
}

// Here Top is the default branch, so an unknown value puts the text at the top.
Platform::ParagraphAlignment2D ToParagraphAlignment(TextVerticalAllignment allignment)
{
  switch (allignment)
  {
  case TextVerticalAllignment::Center: return Platform::ParagraphAlignment2D::Center;
  case TextVerticalAllignment::Bottom: return Platform::ParagraphAlignment2D::Far;
  default: return Platform::ParagraphAlignment2D::Near;
  }
}

// Compares exactly, without a tolerance: the smallest change counts as a new rectangle and only
// costs a refit of the layout.
bool SameRect(const Platform::Rect2D& a, const Platform::Rect2D& b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}

Text::Text()
{
  SetZOrder(1.0f);
}

// The base copy brings visibility and ZOrder, so the 1 set by the default constructor does not
// apply here. m_PivotTransform keeps its null initial value until Initialize or the first Draw
// finds the new owner's.
Text::Text(const Text& other) : Renderable(other)
{
  CopyValues(other);
}

// Renderable's assignment is deliberately not called, which is what leaves this text's visibility
// and ZOrder alone. The self test keeps a text assigned to itself from throwing away its format,
// brushes and layout.
Text& Text::operator=(const Text& other)
{
  if (this == &other)
    return *this;
  CopyValues(other);
  UpdatePivotTransform();
  return *this;
}

// Defined here, where the platform types are complete: the header only declares the format and
// layout types, and a unique_ptr needs the full type to delete its object.
Text::~Text()
{
  RemoveFromSpace();
}

void Text::CopyValues(const Text& other)
{
  m_Text = other.m_Text;
  m_Font = other.m_Font;
  m_FillMode = other.m_FillMode;
  // The copied rectangle may match the new text's own. That does no harm, since the released
  // layout is made again at the current size before the rectangles are compared.
  m_LastLayoutRect = other.m_LastLayoutRect;
  m_HorizontalAllignment = other.m_HorizontalAllignment;
  m_VerticalAllignment = other.m_VerticalAllignment;
  m_FontSize = other.m_FontSize;
  m_FillColor = other.m_FillColor;
  m_FillAlpha = other.m_FillAlpha;
  m_OutlineColor = other.m_OutlineColor;
  m_OutlineAlpha = other.m_OutlineAlpha;
  m_VerticalOffset = other.m_VerticalOffset;
  // The resources are made again on the next Draw.
  ReleaseResources();
}

// Pointers and flags are reset together, so a text that is uninitialized and later started again
// rebuilds everything on its next Draw.
void Text::ReleaseResources()
{
  m_Layout.reset();
  m_FillBrush.reset();
  m_OutlineBrush.reset();
  m_Format.reset();
  m_LayoutStale = true;
  m_FillBrushStale = true;
  m_OutlineBrushStale = true;
  m_FormatStale = true;
}

void Text::Initialize()
{
  UpdatePivotTransform();
  FileInSpace();
}

void Text::Uninitialize()
{
  ReleaseResources();
  RemoveFromSpace();
}

std::unique_ptr<Component> Text::Clone() const
{
  return std::make_unique<Text>(*this);
}

const Meta::Data* Text::GetType() const
{
  return &Meta::TypeOf<Text>();
}

void Text::Update(float) {}

// Draw repeats this search on every call while there is no transform, so it stays silent;
// UpdatePivotTransform is the one that reports.
bool Text::FindPivotTransform()
{
  m_PivotTransform = GetOwner() ? GetOwner()->GetComponent<PivotTransform>() : nullptr;
  return m_PivotTransform != nullptr;
}

void Text::UpdatePivotTransform()
{
  m_PivotTransform = Engine::FindRequired<PivotTransform>(*this);
}

void Text::SetFont(const std::string& font)
{
  m_Font = font;
  m_FormatStale = true;
}

// The old string is not compared with the new one: setting the same text each frame lays it out
// each frame.
void Text::SetText(const std::string& text)
{
  m_Text = text;
  m_LayoutStale = true;
}

void Text::SetFontSize(const float& size)
{
  m_FontSize = size;
  m_FormatStale = true;
}

Math::Color Text::GetFillColor() const
{
  return Graphics::UnpackColor(m_FillColor, m_FillAlpha);
}

// The packed colour and the alpha are stored apart because the brush is created from the two as
// separate values; GetFillColor joins them again.
void Text::SetFillColor(const Math::Color& color)
{
  m_FillColor = Graphics::PackColor(color);
  m_FillAlpha = color.a;
  m_FillBrushStale = true;
}

// An existing format is changed in place, so it need not go stale. If there is none yet,
// MakeFormat applies the stored value later.
void Text::SetHorizontalAllignment(const TextHorizontalAllignment& allignment)
{
  m_HorizontalAllignment = allignment;
  if (m_Format)
    m_Format->SetTextAlignment(ToTextAlignment(allignment));
  // The lines are placed when the layout is made: it is made again.
  m_LayoutStale = true;
}

void Text::SetVerticalAllignment(const TextVerticalAllignment& allignment)
{
  m_VerticalAllignment = allignment;
  if (m_Format)
    m_Format->SetParagraphAlignment(ToParagraphAlignment(allignment));
  m_LayoutStale = true;
}

Math::Color Text::GetOutlineColor() const
{
  return Graphics::UnpackColor(m_OutlineColor, m_OutlineAlpha);
}

void Text::SetOutlineColor(const Math::Color& color)
{
  m_OutlineColor = Graphics::PackColor(color);
  m_OutlineAlpha = color.a;
  m_OutlineBrushStale = true;
}

// Both alignments are applied again because a new format knows nothing of those set on the one it
// replaces.
void Text::MakeFormat()
{
  m_Format = std::make_unique<Platform::TextFormat2D>(m_Font, 400, false, m_FontSize);
  m_Format->SetTextAlignment(ToTextAlignment(m_HorizontalAllignment));
  m_Format->SetParagraphAlignment(ToParagraphAlignment(m_VerticalAllignment));
  m_FormatStale = false;
  // A layout keeps the font it was made with: a new font needs a new layout.
  m_LayoutStale = true;
}

// The layout measures from its own corner, so the box is moved by the corner of the last drawn
// rectangle. With that corner at 100, 55, a line from 10 to 60 across is returned as 110 to 160. A
// transform moved since the last Draw is not yet counted.
Platform::Rect2D Text::GetTextBounds() const
{
  if (!m_Layout)
    return Platform::Rect2D{};
  Platform::Rect2D bounds = m_Layout->GetTextBounds();
  bounds.left += m_LastLayoutRect.left;
  bounds.right += m_LastLayoutRect.left;
  bounds.top += m_LastLayoutRect.top;
  bounds.bottom += m_LastLayoutRect.top;
  return bounds;
}

void Text::Draw()
{
  // Without a pivot transform there is no rectangle to draw in (its lack was
  // reported when the text started); one added since is found here.
  if ((!m_PivotTransform && !FindPivotTransform()) || !Graphics::D2DGraphics::Exists())
    return;
  Graphics::D2DGraphics& renderer = Graphics::D2DGraphics::Get();
  Platform::Canvas2D* target = renderer.GetRenderTarget();
  if (!target)
    return;
  Graphics::FontManager& fonts = Graphics::FontManager::GetInstance();
  // The font manager is started by the first text that draws. The second test ends the Draw if
  // there is still no factory, since a layout cannot be made without one.
  if (!fonts.GetFactory())
    fonts.Initialize();
  if (!fonts.GetFactory())
    return;

  // Must come before the layout: MakeFormat marks the layout stale, and the layout is built from
  // *m_Format.
  if (m_FormatStale || !m_Format)
    MakeFormat();
  // The flag is cleared even if no brush was made; the null test then tries again on the next
  // Draw. Resetting first keeps a brush of the old colour from being used in that case.
  if (m_FillMode == TextFillMode::Color && (m_FillBrushStale || !m_FillBrush))
  {
    m_FillBrush.reset();
    renderer.CreateSolidColorBrush(m_FillBrush, m_FillColor, m_FillAlpha);
    m_FillBrushStale = false;
  }
  if (m_OutlineBrushStale || !m_OutlineBrush)
  {
    // Kept with the text; it takes no part in drawing.
    m_OutlineBrush.reset();
    renderer.CreateSolidColorBrush(m_OutlineBrush, m_OutlineColor, m_OutlineAlpha);
    m_OutlineBrushStale = false;
  }

  const Math::Point2D position = m_PivotTransform->GetPosition();
  const Math::Vector2D size = m_PivotTransform->GetSize();
  // Made before the brush test further down, so GetLayout and GetTextBounds have an answer even
  // for a text that paints nothing.
  if (m_LayoutStale || !m_Layout)
  {
    m_Layout = std::make_unique<Platform::TextLayout2D>(*fonts.GetFactory(), m_Text, *m_Format,
                                                        size.x, size.y);
    m_LayoutStale = false;
  }
  // The offset moves the whole rectangle and leaves its height alone. Position 100, 50 with size
  // 300 by 40 and offset 5 gives left 100, top 55, right 400, bottom 95.
  const float top = position.y + m_VerticalOffset;
  const Platform::Rect2D rect{position.x, top, position.x + size.x, top + size.y};
  // Catches a resize that no setter reported: the kept layout wraps and aligns its lines to the
  // new width and height without being made again.
  if (!SameRect(rect, m_LastLayoutRect))
  {
    m_LastLayoutRect = rect;
    m_Layout->SetMaxWidth(size.x);
    m_Layout->SetMaxHeight(size.y);
  }
  // Only the colour fill draws (a text without a fill brush draws nothing).
  if (!m_FillBrush)
    return;
  target->SetIdentityTransform();
  m_Layout->Draw(*target, position.x, top, *m_FillBrush);
}

template <>
void Meta::Register<Text>(Meta::Data& record)
{
  Meta::Registrar<Text> r(record, "Text");
  r.ValueHandler();
  r.Description("A string drawn in the rectangle of the object's PivotTransform.");
  r.Parent<Renderable>();
  Component::RegisterComponentType<Text>("Text", &record);
  Engine::DeclareRequired("Text", "PivotTransform", "the text is not drawn");
  // Adds a getter to GameObject's record, through which an object's text is reached by name.
  Meta::TypeOf<GameObject>()
    .AddProperty(
      Meta::Property_get_class<GameObject, Text*>::Create("Text", &GameObject::GetComponent<Text>))
    .SetExpose();
  r.Comment("The font family; unknown families draw with the game's font.");
  // Access goes through the getter and setter, so a font written by the registry marks the format
  // stale just as a direct call does.
  r.AddProperty(Meta::Property_class<Text, std::string, const std::string&>::Create(
                  "Font", &Text::GetFont, &Text::SetFont))
    .SetExpose()
    .SetSerialize();
  r.Comment("The string drawn (UTF-8); lines wrap at the rectangle's width.");
  r.AddProperty(Meta::Property_class<Text, std::string, const std::string&>::Create(
                  "Text", &Text::GetText, &Text::SetText))
    .SetExpose()
    .SetSerialize();
  r.Comment("The font size in device-independent pixels.");
  r.AddProperty(Meta::Property_class<Text, float, const float&>::Create(
                  "FontSize", &Text::GetFontSize, &Text::SetFontSize))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Text, Math::Color, const Math::Color&>::Create(
                  "FillColor", &Text::GetFillColor, &Text::SetFillColor))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Meta::Property_class<Text, TextHorizontalAllignment, const TextHorizontalAllignment&>::Create(
       "HorizontalAllignment", &Text::GetHorizontalAllignment, &Text::SetHorizontalAllignment))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Meta::Property_class<Text, TextVerticalAllignment, const TextVerticalAllignment&>::Create(
       "VerticalAllignment", &Text::GetVerticalAllignment, &Text::SetVerticalAllignment))
    .SetExpose()
    .SetSerialize();
  r.Comment("Stored with the text; not drawn.");
  r.AddProperty(Meta::Property_class<Text, Math::Color, const Math::Color&>::Create(
                  "OutlineColor", &Text::GetOutlineColor, &Text::SetOutlineColor))
    .SetExpose()
    .SetSerialize();
  r.Comment("Moves the text down by this many device-independent pixels.");
  r.AddProperty(Meta::Property_class<Text, float, const float&>::Create(
                  "VerticalOffset", &Text::GetVerticalOffset, &Text::SetVerticalOffset))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<EnumRegisterTextFillMode>(Meta::Data& record)
{
  Meta::RegisterEnumeration<TextFillMode, EnumRegisterTextFillMode>(
    record, "TextFillMode", {{"TextFillMode::Color", 0}, {"TextFillMode::Texture", 1}});
}

template <>
void Meta::Register<EnumRegisterTextHorizontalAllignment>(Meta::Data& record)
{
  Meta::RegisterEnumeration<TextHorizontalAllignment, EnumRegisterTextHorizontalAllignment>(
    record, "TextHorizontalAllignment",
    {{"TextHorizontalAllignment::Left", 0},
     {"TextHorizontalAllignment::Center", 1},
     {"TextHorizontalAllignment::Right", 2}});
}

// These numbers, like those of the two enumerations above, repeat the header's values and must
// change with them.
template <>
void Meta::Register<EnumRegisterTextVerticalAllignment>(Meta::Data& record)
{
  Meta::RegisterEnumeration<TextVerticalAllignment, EnumRegisterTextVerticalAllignment>(
    record, "TextVerticalAllignment",
    {{"TextVerticalAllignment::Top", 0},
     {"TextVerticalAllignment::Center", 1},
     {"TextVerticalAllignment::Bottom", 2}});
}
