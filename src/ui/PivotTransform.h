#pragma once
#include "engine/Component.h"
#include "math/Point2D.h"
#include "math/Vector2D.h"

// Which point of an element its position places.
enum class Pivot : int
{
  TopLeft = 0,
  TopRight = 1,
  Center = 2,
  CenterTop = 3,
  CenterLeft = 4,
  CenterRight = 5,
  CenterBottom = 6,
  BottomLeft = 7,
  BottomRight = 8,
};

// From which side of the reference area a position is measured.
enum class AlignmentX : int
{
  Left = 0,
  Right = 1,
  Center = 2,
};

enum class AlignmentY : int
{
  Top = 0,
  Bottom = 1,
  Center = 2,
};

// Companions of the three enumerations in the type registry.
struct EnumRegisterPivot
{
};
struct EnumRegisterAlignmentX
{
};
struct EnumRegisterAlignmentY
{
};

// The screen rectangle of an element, in device-independent pixels.
struct PivotRect
{
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

// The layout component of every interface element.  It places the element
// in a reference area (the window's client area in device-independent
// pixels, or a containing form's or panel's rectangle): the stored position,
// in physical pixels, is measured from the side or centre of the area that
// the alignments choose, and the pivot names the point of the element that
// lands there.  A scale component of 0 fills the area on that axis.
class PivotTransform : public Component
{
public:
  PivotTransform() = default;

  // Adopts the window's client area and follows it, unless a reference size
  // was set before (by a container).
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // The element's top-left corner on the screen.
  virtual Math::Point2D GetPosition();
  virtual Math::Point2D GetLocalPosition() const { return m_position; }
  virtual void SetLocalPosition(const Math::Point2D& position) { m_position = position; }
  // Sets the stored position so that GetPosition gives the corner.
  virtual void SetScreenPosition(const Math::Point2D& corner);
  virtual void SetLocalX(const float& x) { m_position.x = x; }
  virtual void SetLocalY(const float& y) { m_position.y = y; }
  virtual Pivot GetPivot() const { return m_pivot; }
  virtual void SetPivot(const Pivot& pivot) { m_pivot = pivot; }
  virtual AlignmentX GetAlignmentX() const { return m_alignmentX; }
  virtual void SetAlignmentX(const AlignmentX& alignment) { m_alignmentX = alignment; }
  virtual AlignmentY GetAlignmentY() const { return m_alignmentY; }
  virtual void SetAlignmentY(const AlignmentY& alignment) { m_alignmentY = alignment; }
  virtual Math::Point2D GetOffset() const { return m_offset; }
  virtual void SetOffset(const Math::Point2D& offset) { m_offset = offset; }
  virtual void SetReferenceWidth(const int& width) { m_referenceWidth = width; }
  virtual void SetReferenceHeight(const int& height) { m_referenceHeight = height; }
  // The element's size in device-independent pixels.
  virtual Math::Vector2D GetSize() const;
  virtual void SetScale(const Math::Vector2D& scale) { m_scale = scale; }
  // As GetSize, but a filled axis is divided by the display factor as well.
  virtual float GetWidth() const;
  virtual float GetHeight() const;
  virtual PivotRect GetRect();
  virtual void SetFollowWindow(bool follow) { m_followWindow = follow; }
  // True for a point inside the rectangle or on its edges.
  virtual bool Contains(const Math::Point2D& point);

  int GetReferenceWidth() const { return m_referenceWidth; }
  int GetReferenceHeight() const { return m_referenceHeight; }
  bool GetFollowWindow() const { return m_followWindow; }

  // Registered members.
  Math::Point2D m_position;
  Math::Vector2D m_scale{1.0f, 1.0f};
  Pivot m_pivot = Pivot::TopLeft;
  AlignmentX m_alignmentX = AlignmentX::Left;
  AlignmentY m_alignmentY = AlignmentY::Top;
  float m_aspectRatio = 1.0f;
  bool m_preserveAspectRatio = false;

private:
  // The reference size from the window's client area.
  void AdoptWindowSize();
  void RefreshReference();
  // Size with the filled axes divided by the display factors or not.
  Math::Vector2D ComputeSize(bool divideFilled) const;

  Math::Point2D m_offset;
  bool m_followWindow = false;
  int m_referenceWidth = 0;
  int m_referenceHeight = 0;
};
