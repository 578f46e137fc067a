#pragma once
#include "graphics/Renderable.h"
#include "math/Color.h"
#include "math/Vector4D.h"
#include "ui/Rectangle.h"

#include <string>

class PivotTransform;

// What fills a sprite's rectangle.
enum class SpriteRenderMode : int
{
  Color = 0,
  Texture = 1,
  Animation = 2,
};

// The companion of the SpriteRenderMode enumeration in the type registry.
struct EnumRegisterSpriteRenderMode
{
};

// The interface's basic picture: a rectangle laid out by the object's
// PivotTransform and filled with a colour, a region of a texture or the
// current frame of a sprite-sheet animation, with an optional outline.
class Sprite : public Renderable
{
public:
  Sprite() = default;
  ~Sprite() override;

  // Files the sprite in its space's draw map and finds its transform.
  void Initialize() override;
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // Marks the texture or colour for renewal, then stores the flag.
  void SetVisible(const bool& visible) override;
  void Update(float dt) override;
  void Draw() override;

  // Everything but the owner, the transform and the visible flag.
  virtual void CopyFrom(const Sprite& other);
  // Finds the owner's first PivotTransform; an object without one is
  // reported (an ERROR naming the object and its archetype's file) and the
  // sprite draws nothing until one is there.
  void UpdatePivotTransform();
  PivotTransform* GetPivotTransform() const { return m_Transform; }

  Math::Color GetColor() const { return m_Color; }
  void SetColor(const Math::Color& color);
  std::string GetTexture() const { return m_Texture; }
  void SetTexture(const std::string& texture);
  std::string GetAnimation() const { return m_rectangle.GetAnimationName(); }
  void SetAnimation(const std::string& name) { m_rectangle.SetAnimationName(name); }
  Math::Vector4D GetTextureSourceRect() const { return m_TextureSourceRect; }
  void SetTextureSourceRect(const Math::Vector4D& rect);
  Math::Color GetOutlineColor() const { return m_OutlineColor; }
  void SetOutlineColor(const Math::Color& color);
  bool GetHasOutline() const { return m_HasOutline; }
  void SetHasOutline(const bool& hasOutline);
  float GetStrokeWidth() const { return m_rectangle.GetStrokeWidth(); }
  void SetStrokeWidth(const float& width) { m_rectangle.SetStrokeWidth(width); }
  bool GetPercentageMode() const { return m_PercentageMode; }
  void SetPercentageMode(const bool& percentageMode) { m_PercentageMode = percentageMode; }
  SpriteRenderMode GetRenderMode() const { return m_RenderMode; }
  void SetRenderMode(const SpriteRenderMode& mode) { m_RenderMode = mode; }

  Graphics::Rectangle m_rectangle;

private:
  // Finds the owner's PivotTransform without a report; false when it has none.
  bool FindPivotTransform();

  PivotTransform* m_Transform = nullptr;
  bool m_PercentageMode = false;
  SpriteRenderMode m_RenderMode = SpriteRenderMode::Color;
  bool m_HasOutline = false;
  Math::Color m_Color{0.0f, 0.0f, 1.0f, 1.0f};
  bool m_ColorDirty = true;
  std::string m_Texture = "Textures\\MissingTexture.png";
  Math::Vector4D m_TextureSourceRect{0.0f, 0.0f, 200.0f, 60.0f};
  bool m_TextureDirty = true;
  Math::Color m_OutlineColor{1.0f, 1.0f, 1.0f, 1.0f};
  bool m_OutlineDirty = true;
};
