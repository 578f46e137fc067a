/*
 * Converts between an element's stored position in physical pixels and its place on the screen in
 * device-independent ones. The reference area comes from the window or from a container;
 * GetPosition and SetScreenPosition refresh it first for a transform that follows the window, then
 * apply alignment, offset and pivot in opposite orders. ComputeSize is the common base of the size
 * getters and does not refresh the area. The functions at the end register the component and its
 * three enumerations.
 */
#include "ui/PivotTransform.h"

#include "engine/GameObject.h"
#include "input/Window.h"
#include "reflection/EnumRegistration.h"
#include "reflection/Registrar.h"

namespace
{
// The defaults serve when there is no window: the minimum client size and factors of 1, which
// leave the divisions below without effect.
struct Screen
{
  int width = Window::kMinimumWidth;
  int height = Window::kMinimumHeight;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};

Screen ReadScreen()
{
  Screen screen;
  if (Window::Exists())
  {
    const Window& window = Window::Get();
    screen.width = window.GetClientWidth();
    screen.height = window.GetClientHeight();
    screen.scaleX = window.GetScaleX();
    screen.scaleY = window.GetScaleY();
  }
  return screen;
}

// The pivot's shift of the corner, as fractions of the size, by pivot value.
constexpr float kPivotShifts[9][2] = {
  {0.0f, 0.0f}, // TopLeft
  {1.0f, 0.0f}, // TopRight
  {0.5f, 0.5f}, // Center
  {0.5f, 0.0f}, // CenterTop
  {0.0f, 0.5f}, // CenterLeft
  {1.0f, 0.5f}, // CenterRight
  {0.5f, 1.0f}, // CenterBottom
  {0.0f, 1.0f}, // BottomLeft
  {1.0f, 1.0f}, // BottomRight
};

void PivotShift(Pivot pivot, float& x, float& y)
{
  // A value outside 0 to 8 would index past the table, so it gets no shift and behaves like
  // TopLeft.
  const int index = static_cast<int>(pivot);
  const bool known = index >= 0 && index < 9;
  x = known ? kPivotShifts[index][0] : 0.0f;
  y = known ? kPivotShifts[index][1] : 0.0f;
}

// Where a stored coordinate lands (forward) on an axis of the reference area.
float Align(int alignment, float stored, float scale, float reference, float offset)
{
  // From the right, the bottom or the centre a positive coordinate counts towards the left or top.
  // With a stored 50, a factor of 2, a reference of 800 and an offset of 100, Left gives 125,
  // Right 875 and Center 475.
  switch (alignment)
  {
  case 1: return reference + offset - stored / scale;        // Right, Bottom
  case 2: return 0.5f * reference + offset - stored / scale; // Center
  default: return stored / scale + offset;                   // Left, Top
  }
}

// The stored coordinate (in device-independent pixels) of a screen one.
float Unalign(int alignment, float screen, float reference, float offset)
{
  // Undoes Align except for the display factor, which the caller multiplies back in: for Right,
  // 800 + 100 - 875 gives 25, and a factor of 2 makes that the stored 50.
  switch (alignment)
  {
  case 1: return reference + offset - screen;
  case 2: return 0.5f * reference + offset - screen;
  default: return screen - offset;
  }
}
}

void PivotTransform::AdoptWindowSize()
{
  const Screen screen = ReadScreen();
  // The cast drops the fraction: a client height of 1000 at a factor of 1.5 gives 666.
  m_referenceHeight = static_cast<int>(static_cast<float>(screen.height) / screen.scaleY);
  m_referenceWidth = static_cast<int>(static_cast<float>(screen.width) / screen.scaleX);
}

void PivotTransform::RefreshReference()
{
  if (m_followWindow)
    AdoptWindowSize();
}

void PivotTransform::Initialize()
{
  // Both sizes must be set for a container's area to be kept; if either is 0, the window replaces
  // both and is followed from then on.
  if (m_referenceWidth != 0 && m_referenceHeight != 0)
    return;
  m_followWindow = true;
  AdoptWindowSize();
}

std::unique_ptr<Component> PivotTransform::Clone() const
{
  // The copy includes the reference size and the follow flag, so a clone of a transform that
  // already has an area keeps it through its own Initialize.
  return std::make_unique<PivotTransform>(*this);
}

const Meta::Data* PivotTransform::GetType() const
{
  return &Meta::TypeOf<PivotTransform>();
}

Math::Vector2D PivotTransform::ComputeSize(bool divideFilled) const
{
  const Screen screen = ReadScreen();
  const float referenceWidth = static_cast<float>(m_referenceWidth);
  const float referenceHeight = static_cast<float>(m_referenceHeight);
  // True when the element's ratio of width to height exceeds the area's, so that the width is the
  // limit when the ratio is preserved. With both axes filled in an area of 800 by 600, a ratio of
  // 2 gives 800 by 400, and a ratio of 1 gives 600 by 600.
  const bool wider = m_aspectRatio > referenceWidth / referenceHeight;
  // A non-zero scale is a size in physical pixels: 300 at a factor of 1.5 gives 200. The aspect
  // ratio does not alter such an axis.
  float width = m_scale.x / screen.scaleX;
  float height = m_scale.y / screen.scaleY;
  if (m_scale.x == 0.0f)
  {
    width = !m_preserveAspectRatio || wider ? referenceWidth : m_aspectRatio * referenceHeight;
    // The reference size is already in device-independent pixels, so this is a further division: a
    // filled width of 600 at a factor of 1.5 is 600 from GetSize and 400 from GetWidth.
    if (divideFilled)
      width /= screen.scaleX;
  }
  if (m_scale.y == 0.0f)
  {
    height =
      m_preserveAspectRatio && wider ? referenceWidth * (1.0f / m_aspectRatio) : referenceHeight;
    if (divideFilled)
      height /= screen.scaleY;
  }
  return Math::Vector2D(width, height);
}

Math::Vector2D PivotTransform::GetSize() const
{
  return ComputeSize(false);
}

float PivotTransform::GetWidth() const
{
  return ComputeSize(true).x;
}

float PivotTransform::GetHeight() const
{
  return ComputeSize(true).y;
}

Math::Point2D PivotTransform::GetPosition()
{
  // Must come before the alignment and GetSize, which both read the reference size; this update is
  // also why the method is not const.
  RefreshReference();
  const Screen screen = ReadScreen();
  float x = Align(static_cast<int>(m_alignmentX), m_position.x, screen.scaleX,
                  static_cast<float>(m_referenceWidth), m_offset.x);
  float y = Align(static_cast<int>(m_alignmentY), m_position.y, screen.scaleY,
                  static_cast<float>(m_referenceHeight), m_offset.y);
  float shiftX = 0.0f;
  float shiftY = 0.0f;
  PivotShift(m_pivot, shiftX, shiftY);
  // Moves from the pivot point to the top-left corner: for a 200 by 100 element with a Center
  // pivot at (475, 300) the corner is (375, 250).
  if (shiftX != 0.0f || shiftY != 0.0f)
  {
    const Math::Vector2D size = GetSize();
    x -= shiftX * size.x;
    y -= shiftY * size.y;
  }
  return Math::Point2D(x, y);
}

void PivotTransform::SetScreenPosition(const Math::Point2D& corner)
{
  RefreshReference();
  const Screen screen = ReadScreen();
  float shiftX = 0.0f;
  float shiftY = 0.0f;
  PivotShift(m_pivot, shiftX, shiftY);
  // Runs GetPosition's steps backwards: add the pivot shift, undo the alignment, then return to
  // physical pixels. A corner x of 375 with a width of 200, Center pivot and alignment, a
  // reference of 800, an offset of 100 and a factor of 2 gives 475, then 25, then a stored 50.
  const Math::Vector2D size = GetSize();
  const float x = Unalign(static_cast<int>(m_alignmentX), corner.x + shiftX * size.x,
                          static_cast<float>(m_referenceWidth), m_offset.x);
  const float y = Unalign(static_cast<int>(m_alignmentY), corner.y + shiftY * size.y,
                          static_cast<float>(m_referenceHeight), m_offset.y);
  m_position = Math::Point2D(x * screen.scaleX, y * screen.scaleY);
}

PivotRect PivotTransform::GetRect()
{
  // The position is read before the size because only GetPosition refreshes the reference area;
  // the other order could pair a new corner with an old size.
  const Math::Point2D corner = GetPosition();
  const Math::Vector2D size = GetSize();
  return PivotRect{corner.x, corner.x + size.x, corner.y, corner.y + size.y};
}

bool PivotTransform::Contains(const Math::Point2D& point)
{
  const Math::Point2D corner = GetPosition();
  const Math::Vector2D size = GetSize();
  // Since the edges count as inside, two elements that touch both contain a point on their common
  // edge.
  return corner.x <= point.x && point.x <= corner.x + size.x && corner.y <= point.y &&
         point.y <= corner.y + size.y;
}

template <>
void Meta::Register<PivotTransform>(Meta::Data& record)
{
  Meta::Registrar<PivotTransform> r(record, "PivotTransform");
  r.ValueHandler();
  r.Description("Places an interface element in the window or in its container.");
  r.Parent<Component>();
  Component::RegisterComponentType<PivotTransform>("PivotTransform", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, PivotTransform*>::Create(
      "PivotTransform", &GameObject::GetComponent<PivotTransform>))
    .SetExpose();
  // The offset, the reference size and the follow flag are not registered, as they depend on the
  // window or container at run time.
  r.Comment("The position in physical pixels, measured from the side the alignments choose.");
  r.AddMember("m_position", &PivotTransform::m_position).SetExpose().SetSerialize();
  r.Comment("The size in physical pixels; 0 fills the reference area on that axis.");
  r.AddMember("m_scale", &PivotTransform::m_scale).SetExpose().SetSerialize();
  r.AddMember("m_aspectRatio", &PivotTransform::m_aspectRatio).SetExpose().SetSerialize();
  r.AddMember("m_preserveAspectRatio", &PivotTransform::m_preserveAspectRatio)
    .SetExpose()
    .SetSerialize();
  r.Comment("The point of the element that the position places.");
  r.AddMember("m_pivot", &PivotTransform::m_pivot).SetExpose().SetSerialize();
  r.AddMember("m_alignmentX", &PivotTransform::m_alignmentX).SetExpose().SetSerialize();
  r.AddMember("m_alignmentY", &PivotTransform::m_alignmentY).SetExpose().SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<EnumRegisterPivot>(Meta::Data& record)
{
  // The numbers must match the Pivot enumeration and the row order of kPivotShifts, which is
  // indexed by them.
  Meta::RegisterEnumeration<Pivot, EnumRegisterPivot>(record, "Pivot",
                                                      {{"Pivot::TopLeft", 0},
                                                       {"Pivot::TopRight", 1},
                                                       {"Pivot::Center", 2},
                                                       {"Pivot::CenterTop", 3},
                                                       {"Pivot::CenterLeft", 4},
                                                       {"Pivot::CenterRight", 5},
                                                       {"Pivot::CenterBottom", 6},
                                                       {"Pivot::BottomLeft", 7},
                                                       {"Pivot::BottomRight", 8}});
}

template <>
void Meta::Register<EnumRegisterAlignmentX>(Meta::Data& record)
{
  // Align and Unalign switch on these numbers: 1 is the far side, 2 the centre, and any other
  // value counts as the near side.
  Meta::RegisterEnumeration<AlignmentX, EnumRegisterAlignmentX>(
    record, "AlignmentX",
    {{"AlignmentX::Left", 0}, {"AlignmentX::Right", 1}, {"AlignmentX::Center", 2}});
}

template <>
void Meta::Register<EnumRegisterAlignmentY>(Meta::Data& record)
{
  // Both axes share Align and Unalign, so Bottom must keep the number of Right, and Center must be
  // the same in both enumerations.
  Meta::RegisterEnumeration<AlignmentY, EnumRegisterAlignmentY>(
    record, "AlignmentY",
    {{"AlignmentY::Top", 0}, {"AlignmentY::Bottom", 1}, {"AlignmentY::Center", 2}});
}
