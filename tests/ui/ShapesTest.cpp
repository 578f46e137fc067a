// The 2D shape values: colour packing, gradient stops, percentage-mode
// rectangles and ellipses, brushes and the values' equality and copies.
#include "UiTestSupport.h"

#include "core/Files.h"
#include "input/Window.h"
#include "platform/Canvas2D.h"
#include "ui/D2DGraphics.h"
#include "ui/Ellipse.h"
#include "ui/LinearGradient.h"
#include "ui/PackedColor.h"
#include "ui/Rectangle.h"
#include "ui/Sprite.h"

#include <limits>

namespace
{
using namespace UiTest;
using Graphics::D2DGraphics;

// Works on the shape values directly, with the shared renderer behind them for brushes and pixels.
// The render target is created when there is none yet and then reused by later tests; the data
// directory and the window's metrics are process-wide too, and TearDown puts the metrics back.
class Shapes : public ::testing::Test
{
protected:
  void SetUp() override
  {
    PrepareInterfaceEnvironment();
    Util::File::SetDataDirectory(kTestDir + "/Data/");
    // Brushes are made on this layer, so the tests that expect one need it to exist first.
    if (!D2DGraphics::Get().GetRenderTarget())
      D2DGraphics::Get().CreateDeviceDependentResources();
  }
  void TearDown() override { Window::Get().SetMetrics(1024, 576, 1.0f, 1.0f); }
};

Graphics::PositionalColor Stop(float position, const Math::Color& color)
{
  Graphics::PositionalColor stop;
  // SetPosition wraps the value, but 0 and 1 and what lies between them are kept as given.
  stop.SetPosition(position);
  stop.SetColor(color);
  return stop;
}

TEST_F(Shapes, ColoursArePackedClampedToTruncatedBytesAndReadBackOverTwoFiftyFive)
{
  // Converting a float that is not a number or is out of range to an integer is undefined in C++,
  // so these values must be dealt with before the conversion.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct
  {
    // Red is the highest byte and alpha is left out. Each channel is cut off, not rounded: 0.5 *
    // 255 = 127.5 becomes 7F and 0.999 * 255 = 254.7 becomes FE.
    Math::Color color;
    uint32_t packed;
  } cases[] = {
    {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFF7F00}, // exact 1 and 0, a mid value truncated
    {{0.0f, 0.0f, 1.0f, 0.3f}, 0x0000FF},
    {{0.2f, 0.999f, 0.004f, 1.0f}, 0x33FE01},
    {{1.5f, 2.0f, 1.0001f, 1.0f}, 0xFFFFFF}, // above 1: full, not wrapped round
    {{-0.5f, -0.001f, -2.0f, 1.0f}, 0x000000}, // below 0: none
    {{1e30f, -1e30f, infinity, 1.0f}, 0xFF00FF},
    {{nan, 0.5f, nan, 1.0f}, 0x007F00}, // not a number: 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(Graphics::PackColor(c.color), c.packed)
      << c.color.r << " " << c.color.g << " " << c.color.b;

  Graphics::Rectangle rectangle;
  rectangle.SetColor(Math::Color(1.0f, 0.5f, 0.0f, 1.0f));
  // The colour is read back from its bytes, so the 0.5 that was set returns as 127 / 255. Code
  // that compares a colour with the one it set must allow for this.
  EXPECT_TRUE(rectangle.GetColor() == Math::Color(1.0f, 127.0f / 255.0f, 0.0f, 1.0f));
  rectangle.SetOutlineColor(Math::Color(0.2f, 0.4f, 0.6f, 0.5f));
  // The alpha is held apart from the packed bytes and returns as exactly 0.5; packed, it could
  // not.
  EXPECT_TRUE(rectangle.GetOutlineColor() ==
              Math::Color(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 0.5f));

  // A sprite hands its colour to its rectangle packed, alpha unchanged.
  auto hud = MakeSpace(1);
  Sprite* sprite =
    SpriteOf(AddSpriteObject(*hud, {0, 0}, {10, 10}, Math::Color(1.0f, 0.5f, 0.0f, 0.25f)));
  // The rectangle's values are read after a frame has been drawn, which is when the sprite has
  // handed its colour over.
  DrawFrame({hud.get()});
  EXPECT_EQ(sprite->m_rectangle.GetPackedFill(), 0xFF7F00u);
  EXPECT_FLOAT_EQ(sprite->m_rectangle.GetFillAlpha(), 0.25f);
  const Rgba blended = LayerPixel(5, 5);
  // Alpha is rounded in the layer, 0.25 * 255 = 63.75 to 64, while the colour channels above are
  // truncated.
  EXPECT_EQ(blended.a, 64);
  // Straight colour read back from premultiplied pixels: a few steps off.
  EXPECT_NEAR(blended.r, 255, 4);
  // At an alpha of 64 one step of a premultiplied channel is worth about 255 / 64, or 4 steps of
  // the straight colour, which sets the tolerance.
  EXPECT_NEAR(blended.g, 127, 4);
}

TEST_F(Shapes, StopPositionsWrapIntoZeroToOne)
{
  const struct
  {
    // 1 itself is kept, so a gradient can end there, while 2 becomes 0. A negative position loses
    // its sign and keeps its fraction: -0.75 is stored as 0.75, not 0.25.
    float set, stored;
  } cases[] = {{1.0f, 1.0f}, {1.25f, 0.25f}, {-0.75f, 0.75f},
               {2.0f, 0.0f}, {0.5f, 0.5f},   {-1.0f, 0.0f}};
  for (const auto& c : cases)
  {
    Graphics::PositionalColor stop;
    stop.SetPosition(c.set);
    EXPECT_FLOAT_EQ(stop.GetPosition(), c.stored) << c.set;
  }
}

TEST_F(Shapes, PercentageModeUsesTheClientAreaInDeviceIndependentPixels)
{
  // The client area is 1280 / 1.25 = 1024 by 720 / 1.25 = 576. The left edge is 0.5 * 1024 = 512
  // and the right one 512 + 0.25 * 1024 = 768; the top is 0.25 * 576 = 144 and the bottom 144 +
  // 288 = 432.
  Window::Get().SetMetrics(1280, 720, 1.25f, 1.25f);
  Graphics::Rectangle rectangle;
  rectangle.SetPosition(Math::Point2D(0.5f, 0.25f));
  rectangle.SetWidth(0.25f);
  rectangle.SetHeight(0.5f);
  const Platform::Rect2D percent = rectangle.GetRect(true);
  EXPECT_FLOAT_EQ(percent.left, 512.0f);
  EXPECT_FLOAT_EQ(percent.top, 144.0f);
  EXPECT_FLOAT_EQ(percent.right, 768.0f);
  EXPECT_FLOAT_EQ(percent.bottom, 432.0f);
  const Platform::Rect2D plain = rectangle.GetRect(false);
  EXPECT_FLOAT_EQ(plain.left, 0.5f);
  // Without percentage mode the same numbers are taken as plain units: 0.25 + 0.5.
  EXPECT_FLOAT_EQ(plain.bottom, 0.75f);

  Graphics::Ellipse ellipse;
  ellipse.SetIsCircle(true);
  ellipse.SetRadiusX(0.1f);
  ellipse.SetRadiusY(0.5f);
  ellipse.SetPosition(Math::Point2D(0.5f, 0.5f));
  float x = 0, y = 0, rx = 0, ry = 0;
  ellipse.GetEllipse(x, y, rx, ry, true);
  EXPECT_FLOAT_EQ(x, 512.0f);
  EXPECT_FLOAT_EQ(y, 288.0f);
  // A circle uses the x radius for both axes, 0.1 * 1024 = 102.4. Scaling y by the height would
  // turn it into an oval.
  EXPECT_FLOAT_EQ(rx, 102.4f);
  EXPECT_FLOAT_EQ(ry, 102.4f);
  ellipse.SetIsCircle(false);
  ellipse.GetEllipse(x, y, rx, ry, false);
  EXPECT_FLOAT_EQ(rx, 0.1f);
  // The y radius of 0.5 is still stored; circle mode ignored it without overwriting it.
  EXPECT_FLOAT_EQ(ry, 0.5f);
}

TEST_F(Shapes, GradientsMakeBrushesOnlyWithStopsAndCompareStopByStop)
{
  D2DGraphics& renderer = D2DGraphics::Get();
  std::unique_ptr<Platform::LinearGradientBrush2D> brush;
  // An empty stop list is refused with an error code and the brush pointer stays empty, so callers
  // have to check one of the two.
  EXPECT_EQ(
    renderer.CreateLinearGradientBrush(brush, {}, Math::Point2D(0, 0), Math::Point2D(10, 0)),
    Graphics::kHResultInvalidArgument);
  EXPECT_FALSE(brush);

  Graphics::LinearGradient gradient;
  gradient.SetEndPosition(Math::Point2D(100, 0));
  EXPECT_FALSE(gradient.GetBrush()) << "no stops, no brush";
  // The stops are a plain public member, so assigning them triggers nothing. Setting a position is
  // what builds the brush, and it has to come after the stops.
  gradient.m_gradientData = {Stop(0.0f, Math::Color(1.0f, 0.0f, 0.0f, 1.0f)),
                             Stop(1.0f, Math::Color(0.0f, 0.0f, 1.0f, 1.0f))};
  EXPECT_FALSE(gradient.GetBrush()) << "setting the stops alone does not build it";
  gradient.SetStartPosition(Math::Point2D(0, 0));
  ASSERT_TRUE(gradient.GetBrush());

  // The brush paints from red to blue across the layer.
  Platform::Canvas2D& layer = *renderer.GetRenderTarget();
  // The fill has to lie between BeginDraw and EndDraw, and the pixels are read once drawing has
  // ended.
  layer.BeginDraw();
  layer.FillRectangle(Platform::Rect2D{0, 0, 100, 10}, *gradient.GetBrush());
  layer.EndDraw();
  uint8_t left[4], right[4];
  layer.ReadPixel(1, 5, left);
  layer.ReadPixel(98, 5, right);
  // Index 0 is red and index 2 is blue. The samples lie just inside the two ends, where a little
  // of the other colour is already mixed in, so the limits leave some room.
  EXPECT_GT(left[0], 240);
  EXPECT_LT(left[2], 15);
  EXPECT_LT(right[0], 15);
  EXPECT_GT(right[2], 240);

  // A copy of a gradient with a brush builds its own.
  Graphics::LinearGradient copy(gradient);
  EXPECT_TRUE(copy.GetBrush());
  // Each gradient owns its brush; a shared one would be released twice or change along with the
  // other gradient.
  EXPECT_NE(copy.GetBrush(), gradient.GetBrush());
  EXPECT_TRUE(copy == gradient);

  Graphics::LinearGradient longer = gradient;
  longer.m_gradientData.push_back(Stop(0.5f, Math::Color(0.0f, 1.0f, 0.0f, 1.0f)));
  EXPECT_FALSE(longer == gradient) << "two and three stops differ even when the first two match";
  Graphics::LinearGradient moved = gradient;
  moved.SetEndPosition(Math::Point2D(50, 0));
  EXPECT_FALSE(moved == gradient);
}

TEST_F(Shapes, RectangleCopiesCompareEqualAndNeverShareBrushes)
{
  Graphics::Rectangle source;
  source.SetColor(Math::Color(0.0f, 1.0f, 0.0f, 0.5f));
  source.SetStrokeWidth(3.0f);
  source.SetOutlineEnabled(true);
  source.UpdateResources();
  // UpdateResources makes the brushes from the values set before; the outline is enabled first so
  // that its brush is made as well.
  ASSERT_TRUE(source.GetFillBrush());
  ASSERT_TRUE(source.GetOutlineBrush());

  Graphics::Rectangle copy(source);
  // The two are equal although the source has brushes and the copy has none yet: equality looks at
  // the values, not at the drawing resources.
  EXPECT_TRUE(copy == source);
  EXPECT_FALSE(copy.GetFillBrush());
  copy.UpdateResources();
  EXPECT_NE(copy.GetFillBrush(), source.GetFillBrush());

  // A recoloured rectangle keeps its brush object and recolours it.
  Platform::SolidBrush2D* brush = copy.GetFillBrush();
  copy.SetColor(Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
  copy.UpdateResources();
  EXPECT_EQ(copy.GetFillBrush(), brush);
  EXPECT_FLOAT_EQ(brush->GetColor().r, 1.0f);
  EXPECT_FALSE(copy == source);

  // Render mode, texture and animation take no part in equality.
  Graphics::Rectangle other(source);
  // Two rectangles that draw quite differently can therefore compare equal, so equality alone does
  // not tell whether they look the same.
  other.SetRenderMode(RectangleRenderMode::Texture);
  other.SetTexturePath("Textures/Quad.png");
  other.SetAnimationName("Cycle");
  EXPECT_TRUE(other == source);

  // An ellipse makes its brush as soon as its colour is set on a live layer.
  Graphics::Ellipse ellipse;
  EXPECT_FALSE(ellipse.GetBrush());
  // Unlike the rectangle, the ellipse needs no UpdateResources call here; the setter makes the
  // brush itself because SetUp has provided the layer.
  ellipse.SetColor(Math::Color(0.0f, 0.0f, 1.0f, 1.0f));
  ASSERT_TRUE(ellipse.GetBrush());
  EXPECT_FLOAT_EQ(ellipse.GetBrush()->GetColor().b, 1.0f);
}
}
