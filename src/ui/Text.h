#pragma once
#include "graphics/Renderable.h"
#include "math/Color.h"
#include "platform/Canvas2D.h"

#include <cstdint>
#include <memory>
#include <string>

class PivotTransform;
namespace Platform
{
class SolidBrush2D;
class TextFormat2D;
class TextLayout2D;
}

// What fills a text's glyphs.  Only Color draws.
enum class TextFillMode : int
{
  Color = 0,
  Texture = 1,
};

// Where the lines sit in the width of the pivot rectangle.
enum class TextHorizontalAllignment : int
{
  Left = 0,
  Center = 1,
  Right = 2,
};

// Where the text sits in the height of the pivot rectangle.
enum class TextVerticalAllignment : int
{
  Top = 0,
  Center = 1,
  Bottom = 2,
};

// Companions of the three enumerations in the type registry.
struct EnumRegisterTextFillMode
{
};
struct EnumRegisterTextHorizontalAllignment
{
};
struct EnumRegisterTextVerticalAllignment
{
};

// One string drawn inside the rectangle of its object's PivotTransform, with
// its own font family, size, fill colour, alignments and vertical offset.
// Lines wrap at the rectangle's width.  The font, brushes and layout are
// made on the first Draw and kept: only what a setter marked stale is made
// again, so an unchanged string is laid out once.
class Text : public Renderable
{
public:
  Text();
  // A copy with the source's values (visibility and ZOrder too) and no
  // resources.
  Text(const Text& other);
  // Copies the values but not visibility and ZOrder, and looks its own
  // object's PivotTransform up again.
  Text& operator=(const Text& other);
  ~Text() override;

  void Initialize() override;
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  void SetVisible(const bool& visible) override { StoreVisible(visible); }
  void Update(float dt) override;
  void Draw() override;

  // Finds the owner's PivotTransform again; an object without one is
  // reported (an ERROR naming the object and its archetype's file) and the
  // text draws nothing until one is there.
  void UpdatePivotTransform();

  // Registered properties.  Strings are UTF-8.
  std::string GetFont() const { return m_Font; }
  void SetFont(const std::string& font);
  std::string GetText() const { return m_Text; }
  void SetText(const std::string& text);
  float GetFontSize() const { return m_FontSize; }
  void SetFontSize(const float& size);
  Math::Color GetFillColor() const;
  void SetFillColor(const Math::Color& color);
  TextHorizontalAllignment GetHorizontalAllignment() const { return m_HorizontalAllignment; }
  void SetHorizontalAllignment(const TextHorizontalAllignment& allignment);
  TextVerticalAllignment GetVerticalAllignment() const { return m_VerticalAllignment; }
  void SetVerticalAllignment(const TextVerticalAllignment& allignment);
  Math::Color GetOutlineColor() const;
  void SetOutlineColor(const Math::Color& color);
  float GetVerticalOffset() const { return m_VerticalOffset; }
  void SetVerticalOffset(const float& offset) { m_VerticalOffset = offset; }

  TextFillMode GetFillMode() const { return m_FillMode; }
  uint32_t GetPackedFillColor() const { return m_FillColor; }
  // The rectangle the layout was last fitted to: left, top, right, bottom.
  const Platform::Rect2D& GetLastLayoutRect() const { return m_LastLayoutRect; }
  // The layout of the last Draw (null before the first), and the box of its
  // lines on the screen in device-independent pixels.
  const Platform::TextLayout2D* GetLayout() const { return m_Layout.get(); }
  Platform::Rect2D GetTextBounds() const;

private:
  void CopyValues(const Text& other);
  // Finds the owner's PivotTransform without a report; false when it has none.
  bool FindPivotTransform();
  void ReleaseResources();
  void MakeFormat();

  PivotTransform* m_PivotTransform = nullptr;
  std::string m_Text;
  std::string m_Font = "Sakkal Majalla";
  TextFillMode m_FillMode = TextFillMode::Color;
  Platform::Rect2D m_LastLayoutRect{100.0f, 100.0f, 800.0f, 150.0f};
  TextHorizontalAllignment m_HorizontalAllignment = TextHorizontalAllignment::Right;
  TextVerticalAllignment m_VerticalAllignment = TextVerticalAllignment::Top;
  float m_FontSize = 20.0f;
  std::unique_ptr<Platform::SolidBrush2D> m_FillBrush;
  uint32_t m_FillColor = 0xFFFFFF;
  float m_FillAlpha = 1.0f;
  bool m_FillBrushStale = true;
  std::unique_ptr<Platform::SolidBrush2D> m_OutlineBrush;
  uint32_t m_OutlineColor = 0xFFFFFF;
  float m_OutlineAlpha = 1.0f;
  bool m_OutlineBrushStale = true;
  std::unique_ptr<Platform::TextFormat2D> m_Format;
  bool m_FormatStale = true;
  std::unique_ptr<Platform::TextLayout2D> m_Layout;
  bool m_LayoutStale = true;
  float m_VerticalOffset = 0.0f;
};
