// Pivot layout: sizes from the scale and the reference area, the corner
// for every pivot and alignment, the way back from a screen corner, and the
// reference area a transform adopts.
#include "UiTestSupport.h"

#include "input/Window.h"
#include "ui/PivotTransform.h"

namespace
{
using namespace UiTest;

// Checks the layout arithmetic on transforms without an owner object. The window is one shared
// object whose metrics the tests change, so TearDown puts back 1024 x 576 at scale 1; otherwise
// the expected numbers of a later test would depend on which test ran before it.
class PivotLayout : public ::testing::Test
{
protected:
  void SetUp() override { PrepareInterfaceEnvironment(); }
  void TearDown() override { Window::Get().SetMetrics(1024, 576, 1.0f, 1.0f); }

  // A transform with a fixed reference area (not following the window).
  static PivotTransform Fixed(int width, int height)
  {
    // Both sides are set before Initialize, since with one of them missing Initialize takes the
    // window's size instead.
    PivotTransform transform;
    transform.SetReferenceWidth(width);
    transform.SetReferenceHeight(height);
    transform.Initialize();
    return transform;
  }
};

TEST_F(PivotLayout, SizeFollowsScaleReferenceAreaAspectAndScaleFactors)
{
  // A zero scale fills its axis. With the aspect kept at 2, an area of 1000 x 400 gives 800 x 400,
  // while 600 x 400 is too narrow for 800 and gives 600 x 300. A scale that is not zero is divided
  // by the dpi factor, 300 / 1.5 = 200; a filled axis takes the reference size, 1920 / 1.5 = 1280,
  // undivided. In the last case one axis is fixed, so the aspect is not applied: 50 x 400.
  const struct
  {
    int clientWidth, clientHeight;
    float dpi;
    int referenceWidth, referenceHeight; // 0: adopt the window
    Math::Vector2D scale;
    float aspect;
    bool preserve;
    Math::Vector2D size;
  } cases[] = {
    {1024, 576, 1.0f, 1000, 400, {0, 0}, 1.0f, false, {1000, 400}},
    {1024, 576, 1.0f, 1000, 400, {0, 0}, 2.0f, true, {800, 400}},
    {1024, 576, 1.0f, 600, 400, {0, 0}, 2.0f, true, {600, 300}},
    {1920, 1080, 1.5f, 0, 0, {300, 150}, 1.0f, false, {200, 100}},
    {1920, 1080, 1.5f, 0, 0, {0, 150}, 1.0f, false, {1280, 100}},
    {1024, 576, 1.0f, 1000, 400, {50, 0}, 2.0f, true, {50, 400}},
  };
  for (const auto& c : cases)
  {
    // The metrics come first because a transform that adopts the window reads them in Initialize.
    Window::Get().SetMetrics(c.clientWidth, c.clientHeight, c.dpi, c.dpi);
    PivotTransform transform =
      c.referenceWidth ? Fixed(c.referenceWidth, c.referenceHeight) : PivotTransform();
    if (!c.referenceWidth)
      transform.Initialize();
    transform.m_scale = c.scale;
    transform.m_aspectRatio = c.aspect;
    transform.m_preserveAspectRatio = c.preserve;
    const Math::Vector2D size = transform.GetSize();
    EXPECT_FLOAT_EQ(size.x, c.size.x)
      << c.referenceWidth << " x " << c.referenceHeight << " dpi " << c.dpi;
    EXPECT_FLOAT_EQ(size.y, c.size.y)
      << c.referenceWidth << " x " << c.referenceHeight << " dpi " << c.dpi;
  }

  // Before the reference size is known a zero scale fills nothing.
  PivotTransform unknown;
  // This transform has not been initialized, so it has no area to fill. The second pair of checks
  // takes the same state through the aspect calculation, which must give 0 as well.
  unknown.m_scale = Math::Vector2D(0, 0);
  EXPECT_FLOAT_EQ(unknown.GetSize().x, 0.0f);
  EXPECT_FLOAT_EQ(unknown.GetSize().y, 0.0f);
  unknown.m_preserveAspectRatio = true;
  EXPECT_FLOAT_EQ(unknown.GetSize().x, 0.0f);
  EXPECT_FLOAT_EQ(unknown.GetSize().y, 0.0f);

  // Width and height divide a filled axis by the scale factor as well.
  Window::Get().SetMetrics(1920, 1080, 1.5f, 1.5f);
  PivotTransform filled;
  filled.Initialize();
  filled.m_scale = Math::Vector2D(0, 300);
  // GetSize gives 1280 for such a filled width, as in the table above; GetWidth divides it once
  // more, to about 853.3. The two are not interchangeable on a filled axis. The fixed height of
  // 300 is divided once and gives 200.
  EXPECT_FLOAT_EQ(filled.GetWidth(), 1280.0f / 1.5f);
  EXPECT_FLOAT_EQ(filled.GetHeight(), 200.0f);
}

TEST_F(PivotLayout, CornerOfEveryPivot)
{
  // Position (400, 300) from the top left, size 100 x 50.
  const struct
  {
    // The pivot is the point of the element that lies on the position, so the corner is the
    // position less the pivot's share of the size. Center gives 400 - 50 and 300 - 25; BottomRight
    // gives 400 - 100 and 300 - 50.
    Pivot pivot;
    float x, y;
  } cases[] = {
    {Pivot::TopLeft, 400, 300},      {Pivot::TopRight, 300, 300},   {Pivot::Center, 350, 275},
    {Pivot::CenterTop, 350, 300},    {Pivot::CenterLeft, 400, 275}, {Pivot::CenterRight, 300, 275},
    {Pivot::CenterBottom, 350, 250}, {Pivot::BottomLeft, 400, 250}, {Pivot::BottomRight, 300, 250},
  };
  for (const auto& c : cases)
  {
    PivotTransform transform = Fixed(1280, 720);
    transform.m_position = Math::Point2D(400, 300);
    transform.m_scale = Math::Vector2D(100, 50);
    transform.m_pivot = c.pivot;
    const Math::Point2D corner = transform.GetPosition();
    EXPECT_FLOAT_EQ(corner.x, c.x) << static_cast<int>(c.pivot);
    EXPECT_FLOAT_EQ(corner.y, c.y) << static_cast<int>(c.pivot);
  }

  // A centred element at the origin sits half outside.
  PivotTransform centred = Fixed(1280, 720);
  centred.m_scale = Math::Vector2D(100, 50);
  centred.m_pivot = Pivot::Center;
  EXPECT_FLOAT_EQ(centred.GetPosition().x, -50.0f);
  EXPECT_FLOAT_EQ(centred.GetPosition().y, -25.0f);

  // Right-aligned: a positive position moves the element to the left.
  PivotTransform right = Fixed(1280, 720);
  right.m_alignmentX = AlignmentX::Right;
  right.m_position = Math::Point2D(10, 0);
  right.m_scale = Math::Vector2D(100, 50);
  right.m_pivot = Pivot::TopRight;
  // The anchor is 10 in from the right side, 1280 - 10 = 1270, and the top right pivot takes off
  // the width of 100.
  EXPECT_FLOAT_EQ(right.GetPosition().x, 1170.0f);

  // Alignments measure from their side of the area, offset included.
  PivotTransform bottom = Fixed(1000, 500);
  bottom.SetOffset(Math::Point2D(20, 10));
  bottom.m_alignmentX = AlignmentX::Center;
  bottom.m_alignmentY = AlignmentY::Bottom;
  bottom.m_position = Math::Point2D(30, 40);
  // The centre of the area is 500, moved by the offset to 520. The position is subtracted for
  // centre alignment too, which gives 490.
  EXPECT_FLOAT_EQ(bottom.GetPosition().x, 500.0f + 20.0f - 30.0f);
  // From the bottom side, 500 + 10 - 40 = 470: the offset shifts the whole area and a positive
  // position moves the element up.
  EXPECT_FLOAT_EQ(bottom.GetPosition().y, 500.0f + 10.0f - 40.0f);
}

TEST_F(PivotLayout, ScreenPositionRoundTripsForEveryPivotAndAlignment)
{
  // Different factors for x and y make a calculation that mixes up the axes fail: the area is 1280
  // x 600 and the size 72 x 26.67.
  Window::Get().SetMetrics(1600, 900, 1.25f, 1.5f);
  // The loops cast plain numbers to the enums, nine pivots times three by three alignments, 81
  // combinations. A new enumerator is not covered until its bound is raised.
  for (int pivot = 0; pivot <= 8; ++pivot)
    for (int alignX = 0; alignX <= 2; ++alignX)
      for (int alignY = 0; alignY <= 2; ++alignY)
      {
        PivotTransform transform;
        transform.Initialize();
        // The offset differs in size and sign between the axes, so losing it or applying it twice
        // on the way back would show.
        transform.SetOffset(Math::Point2D(12, -7));
        transform.m_pivot = static_cast<Pivot>(pivot);
        transform.m_alignmentX = static_cast<AlignmentX>(alignX);
        transform.m_alignmentY = static_cast<AlignmentY>(alignY);
        transform.m_scale = Math::Vector2D(90, 40);
        transform.m_position = Math::Point2D(37, 21);
        const Math::Point2D corner = transform.GetPosition();

        // Giving back the corner keeps the stored position...
        transform.SetScreenPosition(corner);
        // Going to the corner and back adds and subtracts rounded floats, hence the tolerance
        // instead of an exact comparison.
        EXPECT_NEAR(transform.m_position.x, 37.0f, 1e-3f)
          << pivot << " " << alignX << " " << alignY;
        EXPECT_NEAR(transform.m_position.y, 21.0f, 1e-3f)
          << pivot << " " << alignX << " " << alignY;

        // ...and another corner is reached exactly.
        transform.SetScreenPosition(Math::Point2D(250, 130));
        // The new corner is checked through GetPosition, because the stored position that leads to
        // it differs with each pivot and alignment.
        EXPECT_NEAR(transform.GetPosition().x, 250.0f, 1e-3f)
          << pivot << " " << alignX << " " << alignY;
        EXPECT_NEAR(transform.GetPosition().y, 130.0f, 1e-3f)
          << pivot << " " << alignX << " " << alignY;
      }
}

TEST_F(PivotLayout, InitializeAdoptsTheWindowUnlessAContainerSetBothSides)
{
  Window::Get().SetMetrics(1920, 1080, 1.5f, 1.5f);
  PivotTransform free;
  free.Initialize();
  EXPECT_TRUE(free.GetFollowWindow());
  // The adopted area is the client size divided by the scale factor: 1920 / 1.5 = 1280 and 1080 /
  // 1.5 = 720.
  EXPECT_EQ(free.GetReferenceWidth(), 1280);
  EXPECT_EQ(free.GetReferenceHeight(), 720);

  PivotTransform contained;
  contained.SetReferenceWidth(300);
  contained.SetReferenceHeight(200);
  contained.Initialize();
  EXPECT_FALSE(contained.GetFollowWindow());
  EXPECT_EQ(contained.GetReferenceWidth(), 300);

  // One side is not enough to count as contained: the 300 set here is replaced by the window's
  // 1280.
  PivotTransform half;
  half.SetReferenceWidth(300);
  half.Initialize();
  EXPECT_TRUE(half.GetFollowWindow());
  EXPECT_EQ(half.GetReferenceWidth(), 1280);
  EXPECT_EQ(half.GetReferenceHeight(), 720);

  // A following transform tracks a resize when it computes its corner; a
  // contained one keeps its area.
  free.m_alignmentX = AlignmentX::Right;
  contained.m_alignmentX = AlignmentX::Right;
  Window::Get().SetMetrics(1000, 500, 1.0f, 1.0f);
  // With position 0 and right alignment the corner lies on the area's right side, so x shows the
  // width in use. This call comes before the width is read below, since computing the corner is
  // what brings in the new window size.
  EXPECT_FLOAT_EQ(free.GetPosition().x, 1000.0f);
  EXPECT_EQ(free.GetReferenceWidth(), 1000);
  // The contained transform still measures from its own 300, whatever the window does.
  EXPECT_FLOAT_EQ(contained.GetPosition().x, 300.0f);
}

TEST_F(PivotLayout, ContainsCountsTheEdgesAndRectOrdersLeftRightTopBottom)
{
  PivotTransform transform = Fixed(1280, 720);
  transform.m_position = Math::Point2D(100, 50);
  transform.m_scale = Math::Vector2D(20, 10);
  const struct
  {
    // The element covers 100 to 120 by 50 to 60. The inside points lie on its edges or corners,
    // and the outside ones are a tenth beyond the left, bottom, right and top edge in turn.
    float x, y;
    bool inside;
  } points[] = {{100, 50, true},    {120, 60, true},     {110, 50, true},     {120, 55, true},
                {99.9f, 55, false}, {110, 60.1f, false}, {120.1f, 60, false}, {110, 49.9f, false}};
  for (const auto& p : points)
    EXPECT_EQ(transform.Contains(Math::Point2D(p.x, p.y)), p.inside) << p.x << ", " << p.y;

  const PivotRect rect = transform.GetRect();
  EXPECT_FLOAT_EQ(rect.left, 100.0f);
  EXPECT_FLOAT_EQ(rect.right, 120.0f);
  EXPECT_FLOAT_EQ(rect.top, 50.0f);
  EXPECT_FLOAT_EQ(rect.bottom, 60.0f);
}
}
