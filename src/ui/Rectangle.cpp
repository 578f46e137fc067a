/*
 * Keeps the state of a 2D rectangle and the brushes that paint it in step. Setters only store
 * values and raise stale flags. UpdateResources, run once per drawn frame, turns them into
 * brushes, so several changes between two frames cost one renewal. In animation mode the same call
 * also advances the frame player, which leaves the bitmap and source rectangle for the owning
 * drawable to read. The registration functions at the end give the type registry access to the
 * stored values and to the render mode enumeration.
 */
#include "ui/Rectangle.h"

#include "core/GameLog.h"
#include "engine/FrameRateController.h"
#include "reflection/EnumRegistration.h"
#include "reflection/Registrar.h"
#include "ui/D2DGraphics.h"
#include "ui/PackedColor.h"
#include "ui/WindowArea.h"

namespace Graphics
{
namespace
{
// Stands in for an animation name the renderer does not know.
const char* const kMissingAnimation = "MissingTexture";
}

Rectangle::Rectangle() = default;

Rectangle::Rectangle(const Rectangle& other)
{
  *this = other;
}

Rectangle::~Rectangle() = default;

Rectangle& Rectangle::operator=(const Rectangle& other)
{
  // Without this test, assigning a rectangle to itself would throw away its own brushes below.
  if (this == &other)
    return *this;
  m_Position = other.m_Position;
  m_Width = other.m_Width;
  m_Height = other.m_Height;
  m_Solid = other.m_Solid;
  m_FillColor = other.m_FillColor;
  m_FillAlpha = other.m_FillAlpha;
  m_OutlineColor = other.m_OutlineColor;
  m_OutlineAlpha = other.m_OutlineAlpha;
  m_StrokeWidth = other.m_StrokeWidth;
  m_Gradient = other.m_Gradient;
  m_TexturePath = other.m_TexturePath;
  m_TextureSource = other.m_TextureSource;
  m_RenderMode = other.m_RenderMode;
  m_OutlineEnabled = other.m_OutlineEnabled;
  // The playback state is copied whole, so the copy goes on from the same frame and the same
  // elapsed time. The animation is a plain pointer that neither rectangle owns, and the frame
  // bitmap is shared through its shared_ptr.
  m_AnimationName = other.m_AnimationName;
  m_LastAnimationName = other.m_LastAnimationName;
  m_Animation = other.m_Animation;
  m_FrameBitmap = other.m_FrameBitmap;
  m_FrameSource = other.m_FrameSource;
  m_FrameIndex = other.m_FrameIndex;
  m_Elapsed = other.m_Elapsed;
  m_debugID = other.m_debugID;
  m_isSolidColor = other.m_isSolidColor;
  m_isGradient = other.m_isGradient;
  // Brushes are never shared: the copy makes its own.
  m_FillBrush.reset();
  m_OutlineBrush.reset();
  m_TextureBrush.reset();
  m_AnimationBrush.reset();
  m_FillStale = true;
  m_OutlineStale = true;
  m_TextureStale = true;
  m_FrameChanged = true;
  return *this;
}

const Meta::Data* Rectangle::GetType() const
{
  return &Meta::TypeOf<Rectangle>();
}

// Texture, animation and render mode take no part, so two rectangles that show different pictures
// can be equal. The floats are compared exactly, without a tolerance.
bool Rectangle::operator==(const Rectangle& other) const
{
  return m_Position == other.m_Position && m_Width == other.m_Width && m_Height == other.m_Height &&
         m_Solid == other.m_Solid && GetColor() == other.GetColor() &&
         GetOutlineColor() == other.GetOutlineColor() && m_StrokeWidth == other.m_StrokeWidth &&
         m_Gradient == other.m_Gradient;
}

Platform::Rect2D Rectangle::GetRect(bool percentageMode) const
{
  if (!percentageMode)
    return Platform::Rect2D{m_Position.x, m_Position.y, m_Position.x + m_Width,
                            m_Position.y + m_Height};
  // With a client area of 1280 by 720, position (0.25, 0.5), width 0.5 and height 0.25 give left
  // 320, top 360, right 960 and bottom 540. The area is read at each call, so the result follows a
  // resized window.
  const Math::Vector2D area = WindowArea();
  const float width = area.x;
  const float height = area.y;
  return Platform::Rect2D{width * m_Position.x, height * m_Position.y,
                          width * m_Position.x + width * m_Width,
                          height * m_Position.y + height * m_Height};
}

Math::Color Rectangle::GetColor() const
{
  return UnpackColor(m_FillColor, m_FillAlpha);
}

// Unlike SetFill, this also marks the brush stale. The packed colour and the alpha are stored
// apart, and GetColor joins them again.
void Rectangle::SetColor(const Math::Color& color)
{
  SetFill(PackColor(color), color.a);
  m_FillStale = true;
}

Math::Color Rectangle::GetOutlineColor() const
{
  return UnpackColor(m_OutlineColor, m_OutlineAlpha);
}

void Rectangle::SetOutlineColor(const Math::Color& color)
{
  SetOutline(PackColor(color), color.a);
  m_OutlineStale = true;
}

// Stores the colour only. A caller that wants an existing brush to follow must also call
// MarkFillStale, since UpdateResources leaves a brush alone while its flag is down.
void Rectangle::SetFill(uint32_t packedColor, float alpha)
{
  m_FillColor = packedColor;
  m_FillAlpha = alpha;
}

void Rectangle::SetOutline(uint32_t packedColor, float alpha)
{
  m_OutlineColor = packedColor;
  m_OutlineAlpha = alpha;
}

// The fill brush is renewed in every render mode, the others only while they are in use. A flag
// raised while the outline is off or another mode is set stays up, so the change is picked up once
// that brush is needed. Testing for a null brush as well covers copies, which start without
// brushes.
void Rectangle::UpdateResources()
{
  if (m_FillStale || !m_FillBrush)
    UpdateFillBrush();
  if (m_OutlineEnabled && (m_OutlineStale || !m_OutlineBrush))
    UpdateOutlineBrush();
  if (m_RenderMode == RectangleRenderMode::Texture && (m_TextureStale || !m_TextureBrush))
    UpdateTextureBrush();
  if (m_RenderMode == RectangleRenderMode::Animation)
    UpdateAnimation();
}

void Rectangle::UpdateFillBrush()
{
  // A brush is recoloured in place; only a missing one is made.
  const Math::Color color = UnpackColor(m_FillColor, m_FillAlpha);
  if (m_FillBrush)
    m_FillBrush->SetColor(Platform::Color2D{color.r, color.g, color.b, color.a});
  else if (D2DGraphics::Exists())
    D2DGraphics::Get().CreateSolidColorBrush(m_FillBrush, m_FillColor, m_FillAlpha);
  // The flag may drop even when no renderer existed to make the brush: the brush is then still
  // null, and that alone makes UpdateResources try again next time.
  m_FillStale = false;
}

void Rectangle::UpdateOutlineBrush()
{
  const Math::Color color = UnpackColor(m_OutlineColor, m_OutlineAlpha);
  if (m_OutlineBrush)
    m_OutlineBrush->SetColor(Platform::Color2D{color.r, color.g, color.b, color.a});
  else if (D2DGraphics::Exists())
    D2DGraphics::Get().CreateSolidColorBrush(m_OutlineBrush, m_OutlineColor, m_OutlineAlpha);
  m_OutlineStale = false;
}

// Needs the 2D renderer to exist. An existing brush is kept and only given the new bitmap.
void Rectangle::UpdateTextureBrush()
{
  std::shared_ptr<Platform::Bitmap2D> bitmap = D2DGraphics::Get().GetTexture(m_TexturePath);
  if (m_TextureBrush)
    m_TextureBrush->SetBitmap(std::move(bitmap));
  else
    m_TextureBrush = std::make_unique<Platform::BitmapBrush2D>(std::move(bitmap));
  m_TextureStale = false;
}

void Rectangle::UpdateAnimation()
{
  float dt =
    FrameRateController::Exists() ? FrameRateController::Get().GetFrameTime() : 1.0f / 60.0f;
  // A long pause must not count in full as animation time. The limited value is also written back
  // to the controller, so the limit reaches beyond this rectangle.
  if (dt > FrameRateController::kLongestFrame)
  {
    dt = FrameRateController::kLongestFrame;
    if (FrameRateController::Exists())
      FrameRateController::Get().SetFrameTime(dt);
  }
  m_FrameChanged = false;
  // The lookup runs when the name differs from the last one resolved, or when it is empty.
  // Playback then restarts at frame 0.
  if (m_AnimationName != m_LastAnimationName || m_AnimationName.empty())
  {
    m_FrameChanged = true;
    const D2DGraphics& renderer = D2DGraphics::Get();
    m_Animation = renderer.FindAnimation(m_AnimationName);
    if (!m_Animation)
    {
      // Both names become the fallback name, so they match on the next update. The failed lookup
      // and its message are therefore not repeated each frame, even when the fallback itself is
      // missing. The name that was asked for is lost, and GetAnimationName returns the fallback
      // from here on.
      m_AnimationName = kMissingAnimation;
      m_LastAnimationName = kMissingAnimation;
      m_Animation = renderer.FindAnimation(kMissingAnimation);
      if (!m_Animation)
        EH_ERROR(
          "The animation \"MissingTexture\" is not among the animation lists of \"TexturesUI\"; "
          "a rectangle whose animation is unknown draws nothing");
    }
    else
    {
      m_LastAnimationName = m_AnimationName;
    }
    m_FrameIndex = 0;
    m_Elapsed = 0.0f;
  }
  // Without frames there is nothing to show.
  if (!m_Animation || m_Animation->frames.empty())
  {
    // m_FrameChanged is up here only in an update that looked the animation up, which keeps the
    // message from repeating while the name stays the same.
    if (m_Animation && m_FrameChanged)
      EH_ERROR("The animation \"" + m_AnimationName +
               "\" has no frames and draws nothing.\nList: " + m_Animation->source);
    m_FrameBitmap.reset();
    return;
  }
  m_Elapsed += dt;
  // At most one frame is advanced per update, and the surplus time is dropped. With 0.1 seconds
  // per frame and updates of 0.03, the sum reaches 0.12 on the fourth update; the frame advances
  // and counting starts again from 0.
  if (m_Elapsed >= m_Animation->secondsPerFrame)
  {
    m_FrameChanged = true;
    m_Elapsed = 0.0f;
    m_Animation->GetNextFrame(m_FrameIndex);
  }
  if (!m_FrameChanged)
    return;
  // Reached only when the frame or the animation changed; otherwise bitmap and brush stay as they
  // are. A null frame clears the bitmap but leaves the old source rectangle, so readers must test
  // the bitmap first.
  const D2D::Frame* frame = m_Animation->GetFrame(m_FrameIndex);
  m_FrameBitmap = frame ? frame->bitmap : nullptr;
  if (frame)
    m_FrameSource = Platform::Rect2D{frame->left, frame->top, frame->right, frame->bottom};
  if (m_AnimationBrush)
    m_AnimationBrush->SetBitmap(m_FrameBitmap);
  else
    m_AnimationBrush = std::make_unique<Platform::BitmapBrush2D>(m_FrameBitmap);
  m_FrameChanged = false;
}
}

template <>
void Meta::Register<Graphics::Rectangle>(Meta::Data& record)
{
  using Graphics::Rectangle;
  Meta::Registrar<Rectangle> r(record, "Rectangle");
  r.ValueHandler();
  r.Constructor<>();
  r.AddMember("m_debugID", &Rectangle::m_debugID).SetExpose().SetSerialize();
  r.AddMember("m_isSolidColor", &Rectangle::m_isSolidColor).SetExpose().SetSerialize();
  r.AddMember("m_isGradient", &Rectangle::m_isGradient).SetExpose().SetSerialize();
  r.AddProperty(Meta::Property_class<Rectangle, Math::Point2D, const Math::Point2D&>::Create(
                  "Position", &Rectangle::GetPosition, &Rectangle::SetPosition))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Rectangle, float, const float&>::Create(
                  "Width", &Rectangle::GetWidth, &Rectangle::SetWidth))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Rectangle, float, const float&>::Create(
                  "Height", &Rectangle::GetHeight, &Rectangle::SetHeight))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Rectangle, bool, const bool&>::Create(
                  "IsSolid", &Rectangle::GetSolid, &Rectangle::SetSolid))
    .SetExpose()
    .SetSerialize();
  // Colours are registered through their accessors, not as members, so a value set through the
  // registry also marks the brush stale.
  r.AddProperty(Meta::Property_class<Rectangle, Math::Color, const Math::Color&>::Create(
                  "Color", &Rectangle::GetColor, &Rectangle::SetColor))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Rectangle, Math::Color, const Math::Color&>::Create(
                  "OutlineColor", &Rectangle::GetOutlineColor, &Rectangle::SetOutlineColor))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Rectangle, float, const float&>::Create(
                  "StrokeWidth", &Rectangle::GetStrokeWidth, &Rectangle::SetStrokeWidth))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Meta::Property_class<Rectangle, Graphics::LinearGradient,
                          const Graphics::LinearGradient&>::Create("LinearGradient",
                                                                   &Rectangle::GetLinearGradient,
                                                                   &Rectangle::SetLinearGradient))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<EnumRegisterRectangleRenderMode>(Meta::Data& record)
{
  // The numbers must stay equal to the values of the enumeration in the header, since they are
  // written out here by hand.
  Meta::RegisterEnumeration<RectangleRenderMode, EnumRegisterRectangleRenderMode>(
    record, "RectangleRenderMode",
    {{"RectangleRenderMode::Color", 0},
     {"RectangleRenderMode::Texture", 1},
     {"RectangleRenderMode::Animation", 2}});
}
