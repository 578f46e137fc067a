#pragma once
#include "math/Color.h"
#include "math/Point2D.h"
#include "platform/Canvas2D.h"
#include "ui/LinearGradient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Meta
{
class Data;
}

// What a 2D rectangle is filled with.
enum class RectangleRenderMode : int
{
  Color = 0,
  Texture = 1,
  Animation = 2,
};

// The companion of the RectangleRenderMode enumeration in the type registry.
struct EnumRegisterRectangleRenderMode
{
};

namespace Graphics
{
namespace D2D
{
class Animation;
}

// A rectangle of the 2D layer with its colours, outline, gradient, texture
// and frame-animation player.  It makes its brushes on the 2D renderer's
// layer when they are needed; the drawable that owns it does the drawing.
class Rectangle
{
public:
  Rectangle();
  // Starts from the defaults and assigns: the copy makes its own brushes.
  Rectangle(const Rectangle& other);
  Rectangle& operator=(const Rectangle& other);
  virtual ~Rectangle();
  virtual const Meta::Data* GetType() const;

  // Position, size, solid, both colours, stroke width and gradient.
  bool operator==(const Rectangle& other) const;

  // Left, top, right, bottom; in percentage mode position and size are
  // fractions of the window's client area in device-independent pixels.
  Platform::Rect2D GetRect(bool percentageMode) const;

  // Once per drawn frame, before drawing: renews stale brushes and, in
  // animation mode, plays the animation.
  void UpdateResources();
  void UpdateFillBrush();
  void UpdateOutlineBrush();
  void UpdateTextureBrush();
  void UpdateAnimation();

  // Registered values.
  Math::Point2D GetPosition() const { return m_Position; }
  void SetPosition(const Math::Point2D& position) { m_Position = position; }
  float GetWidth() const { return m_Width; }
  void SetWidth(const float& width) { m_Width = width; }
  float GetHeight() const { return m_Height; }
  void SetHeight(const float& height) { m_Height = height; }
  bool GetSolid() const { return m_Solid; }
  void SetSolid(const bool& solid) { m_Solid = solid; }
  Math::Color GetColor() const;
  void SetColor(const Math::Color& color);
  Math::Color GetOutlineColor() const;
  void SetOutlineColor(const Math::Color& color);
  float GetStrokeWidth() const { return m_StrokeWidth; }
  void SetStrokeWidth(const float& width) { m_StrokeWidth = width; }
  LinearGradient GetLinearGradient() const { return m_Gradient; }
  void SetLinearGradient(const LinearGradient& gradient) { m_Gradient = gradient; }

  // Set by the owning drawable.
  void SetFill(uint32_t packedColor, float alpha);
  void SetOutline(uint32_t packedColor, float alpha);
  void MarkFillStale() { m_FillStale = true; }
  void MarkOutlineStale() { m_OutlineStale = true; }
  void MarkTextureStale() { m_TextureStale = true; }
  void SetOutlineEnabled(bool enabled) { m_OutlineEnabled = enabled; }
  void SetTexturePath(const std::string& path) { m_TexturePath = path; }
  const std::string& GetTexturePath() const { return m_TexturePath; }
  void SetTextureSource(const Platform::Rect2D& source) { m_TextureSource = source; }
  void SetRenderMode(RectangleRenderMode mode) { m_RenderMode = mode; }
  RectangleRenderMode GetRenderMode() const { return m_RenderMode; }
  const std::string& GetAnimationName() const { return m_AnimationName; }
  void SetAnimationName(const std::string& name) { m_AnimationName = name; }

  uint32_t GetPackedFill() const { return m_FillColor; }
  float GetFillAlpha() const { return m_FillAlpha; }
  Platform::SolidBrush2D* GetFillBrush() const { return m_FillBrush.get(); }
  Platform::SolidBrush2D* GetOutlineBrush() const { return m_OutlineBrush.get(); }
  Platform::BitmapBrush2D* GetTextureBrush() const { return m_TextureBrush.get(); }
  Platform::BitmapBrush2D* GetAnimationBrush() const { return m_AnimationBrush.get(); }
  // The current animation frame's bitmap (null: nothing to draw) and its
  // source rectangle.
  const std::shared_ptr<Platform::Bitmap2D>& GetFrameBitmap() const { return m_FrameBitmap; }
  const Platform::Rect2D& GetFrameSource() const { return m_FrameSource; }
  unsigned GetFrameIndex() const { return m_FrameIndex; }

  // Stored, written and read; no drawing reads them.
  int m_debugID = 0;
  bool m_isSolidColor = true;
  bool m_isGradient = false;

private:
  Math::Point2D m_Position;
  float m_Width = 1.0f;
  float m_Height = 1.0f;
  bool m_Solid = false;
  uint32_t m_FillColor = 0xFF0000;
  float m_FillAlpha = 1.0f;
  uint32_t m_OutlineColor = 0xFFFFFF;
  float m_OutlineAlpha = 1.0f;
  float m_StrokeWidth = 1.0f;
  std::unique_ptr<Platform::SolidBrush2D> m_FillBrush;
  bool m_FillStale = true;
  bool m_OutlineEnabled = false;
  std::unique_ptr<Platform::SolidBrush2D> m_OutlineBrush;
  bool m_OutlineStale = true;
  LinearGradient m_Gradient;
  std::string m_TexturePath = "Textures\\MissingTexture.png";
  std::unique_ptr<Platform::BitmapBrush2D> m_TextureBrush;
  Platform::Rect2D m_TextureSource;
  bool m_TextureStale = true;
  std::string m_AnimationName;
  std::string m_LastAnimationName;
  const D2D::Animation* m_Animation = nullptr;
  std::unique_ptr<Platform::BitmapBrush2D> m_AnimationBrush;
  std::shared_ptr<Platform::Bitmap2D> m_FrameBitmap;
  Platform::Rect2D m_FrameSource;
  unsigned m_FrameIndex = 0;
  float m_Elapsed = 0.0f;
  bool m_FrameChanged = true;
  RectangleRenderMode m_RenderMode = RectangleRenderMode::Color;
};
}
