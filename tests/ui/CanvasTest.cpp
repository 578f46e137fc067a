// The 2D canvas: shapes, lines and bitmaps in device-independent pixels at
// any display scale, transforms, and the drawn area that the next frame
// clears and the blend uploads.
#include "UiTestSupport.h"

#include "platform/Canvas2D.h"

#include <limits>
#include <vector>

namespace
{
using Platform::Canvas2D;
using Platform::Rect2D;
using Platform::SolidBrush2D;

// Draws into canvases in memory and reads single device pixels back to check where the drawing
// landed and what was left clear. Each test makes its own Canvas2D, gives it a size with Resize,
// draws between BeginDraw and EndDraw and only then reads colours, which Pixel packs into a value
// that compares with kClear and kWhite. Several of the points checked lie just inside or just
// outside an edge, so a shape that is shifted or scaled wrongly fails.
UiTest::Rgba Pixel(const Canvas2D& canvas, int x, int y)
{
  uint8_t rgba[4];
  canvas.ReadPixel(x, y, rgba);
  return UiTest::Rgba{rgba[0], rgba[1], rgba[2], rgba[3]};
}

const UiTest::Rgba kClear{0, 0, 0, 0};
const UiTest::Rgba kWhite{255, 255, 255, 255};

TEST(Canvas, ShapesAndLinesLandWhereTheirDevicePixelsSay)
{
  Canvas2D canvas;
  ASSERT_TRUE(canvas.Resize(200, 100));
  const SolidBrush2D white(Platform::Color2D{1, 1, 1, 1});
  canvas.BeginDraw();
  // Radii 20 and 10 around (50, 50) cover x 30 to 70 and y 40 to 60. The corner point (32, 41)
  // lies 0.9 of a radius away on both axes, and 0.81 + 0.81 = 1.62 is more than 1, so it is
  // outside.
  canvas.FillEllipse(50, 50, 20, 10, white);
  // The stroke is centred on the line: width 2 at y 10 covers 9 to 11, which fills pixel row 10
  // and leaves row 13 clear.
  canvas.DrawLine(120, 10, 180, 10, white, 2.0f);
  canvas.DrawEllipse(150, 60, 20, 20, white, 2.0f);
  canvas.EndDraw();
  EXPECT_EQ(Pixel(canvas, 50, 50), kWhite);
  EXPECT_EQ(Pixel(canvas, 68, 50), kWhite);
  EXPECT_EQ(Pixel(canvas, 50, 58), kWhite);
  EXPECT_EQ(Pixel(canvas, 50, 62), kClear) << "outside the short radius";
  EXPECT_EQ(Pixel(canvas, 32, 41), kClear) << "the box's corner is outside the ellipse";
  EXPECT_EQ(Pixel(canvas, 150, 10), kWhite);
  EXPECT_EQ(Pixel(canvas, 150, 13), kClear);
  EXPECT_EQ(Pixel(canvas, 169, 60), kWhite) << "on the outline (169 to 171)";
  EXPECT_EQ(Pixel(canvas, 150, 60), kClear) << "an outline leaves the inside";
}

TEST(Canvas, DisplayScaleAndTransformsMapDeviceIndependentPixels)
{
  Canvas2D canvas;
  ASSERT_TRUE(canvas.Resize(200, 100, 2.0f, 2.0f));
  const SolidBrush2D white(Platform::Color2D{1, 1, 1, 1});
  canvas.BeginDraw();
  canvas.FillRectangle(Rect2D{10, 10, 20, 20}, white); // pixels 20..40
  canvas.SetTransform(1, 0, 0, 1, 50, 0);              // shifted 50 DIPs right
  // The shift is in device-independent pixels and the display scale applies after it: (0 + 50) * 2
  // = 100 and (5 + 50) * 2 = 110. If the transform were ignored, the square would cover pixels 0
  // to 10 and (5, 5) would be white.
  canvas.FillRectangle(Rect2D{0, 0, 5, 5}, white);     // pixels 100..110
  canvas.EndDraw();
  EXPECT_EQ(Pixel(canvas, 21, 21), kWhite);
  EXPECT_EQ(Pixel(canvas, 39, 39), kWhite);
  EXPECT_EQ(Pixel(canvas, 41, 30), kClear);
  EXPECT_EQ(Pixel(canvas, 105, 5), kWhite);
  EXPECT_EQ(Pixel(canvas, 5, 5), kClear);
  EXPECT_EQ(Pixel(canvas, 112, 5), kClear);
}

TEST(Canvas, TheDrawnAreaCoversEveryDrawingAndIsAllTheNextFrameClears)
{
  Canvas2D canvas;
  ASSERT_TRUE(canvas.Resize(300, 200));
  const SolidBrush2D white(Platform::Color2D{1, 1, 1, 1});
  canvas.BeginDraw();
  EXPECT_TRUE(canvas.GetDirtyRect().IsEmpty());
  canvas.FillRectangle(Rect2D{10, 20, 30, 40}, white);
  canvas.DrawLine(200, 150, 250, 160, white, 4.0f);
  canvas.EndDraw();
  const Platform::PixelRect2D drawn = canvas.GetDirtyRect();
  EXPECT_LE(drawn.left, 10);
  EXPECT_LE(drawn.top, 20);
  // Half the stroke width is added to the line's end point: 250 + 4 / 2 = 252 and 160 + 4 / 2 =
  // 162.
  EXPECT_GE(drawn.right, 252);
  EXPECT_GE(drawn.bottom, 162);
  EXPECT_LE(drawn.right, 255) << "no more than the drawings and their edges";
  // Every drawn pixel lies inside the area.
  for (int y = 0; y < canvas.GetHeight(); ++y)
    for (int x = 0; x < canvas.GetWidth(); ++x)
      if (Pixel(canvas, x, y).a != 0)
        ASSERT_TRUE(x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom)
          << x << ", " << y;

  // An empty frame: BeginDraw has to wipe what the last frame drew. The two points read next lie
  // in the former rectangle and on the middle of the former line.
  canvas.BeginDraw();
  canvas.EndDraw();
  EXPECT_EQ(Pixel(canvas, 20, 30), kClear);
  EXPECT_EQ(Pixel(canvas, 225, 155), kClear);
  EXPECT_TRUE(canvas.GetDirtyRect().IsEmpty());

  // Drawing through the native context counts the whole layer.
  canvas.NativeContext();
  // Nothing was drawn here. Asking for the context is enough to mark all 300 x 200 pixels.
  EXPECT_EQ(canvas.GetDirtyRect().right, 300);
  EXPECT_EQ(canvas.GetDirtyRect().bottom, 200);
}

TEST(Canvas, BitmapsStretchTheirSourceRegionWithoutBleeding)
{
  // A 2 x 1 image: red, then green.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255};
  const auto bitmap = Platform::Bitmap2D::FromRgba(2, 1, rgba.data());
  ASSERT_TRUE(bitmap);
  Canvas2D canvas;
  ASSERT_TRUE(canvas.Resize(100, 50));
  canvas.BeginDraw();
  // Left, top, right, bottom: only the green pixel. Linear filtering that sampled past this region
  // would mix red into the left part of the target, so x 0 must be pure green.
  const Rect2D right{1, 0, 2, 1};
  canvas.DrawBitmap(*bitmap, Rect2D{0, 0, 40, 40}, 1.0f, Canvas2D::Interpolation::Linear, &right);
  canvas.DrawBitmap(*bitmap, Rect2D{50, 0, 90, 20}, 0.5f, Canvas2D::Interpolation::NearestNeighbor,
                    nullptr);
  canvas.EndDraw();
  for (int x : {0, 20, 39})
    EXPECT_EQ(Pixel(canvas, x, 20), (UiTest::Rgba{0, 255, 0, 255})) << x;
  EXPECT_EQ(Pixel(canvas, 40, 20), kClear);
  // Opacity 0.5 gives 255 * 0.5 = 127.5, rounded to 128. The red beside it stays 255, so
  // ReadPixel's colours are not multiplied by alpha.
  EXPECT_EQ(Pixel(canvas, 55, 10).a, 128);
  EXPECT_EQ(Pixel(canvas, 55, 10).r, 255);
  EXPECT_EQ(Pixel(canvas, 85, 10).g, 255);
}
}

namespace
{
TEST(Canvas, SourceRegionsOutsideTheBitmapOrNotFiniteDrawNothingBeyondIt)
{
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255};
  const auto bitmap = Platform::Bitmap2D::FromRgba(2, 1, rgba.data());
  ASSERT_TRUE(bitmap);
  Canvas2D canvas;
  ASSERT_TRUE(canvas.Resize(100, 50));
  canvas.BeginDraw();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = 1e30f;
  const Rect2D odd[] = {
    {nan, 0, 2, 1}, {0, 0, huge, huge}, {-huge, -huge, huge, huge}, {5, 5, 9, 9}};
  for (const Rect2D& source : odd)
    canvas.DrawBitmap(*bitmap, Rect2D{0, 0, 40, 40}, 1.0f, Canvas2D::Interpolation::Linear,
                      &source);
  // Drawn opaque over the same square as the odd regions, so x 5 and x 35 show the plain red and
  // green halves whatever those left there. That they stayed inside their target is checked at x
  // 45.
  canvas.DrawBitmap(*bitmap, Rect2D{0, 0, 40, 40}, 1.0f, Canvas2D::Interpolation::Linear, nullptr);
  canvas.DrawBitmap(*bitmap, Rect2D{nan, 0, 40, 40}, 1.0f, Canvas2D::Interpolation::Linear,
                    nullptr);
  // Half the region outside the bitmap: its right half stays empty.
  const Rect2D half{1, 0, 3, 1};
  // The region is two pixels wide on a target of 40, so each takes 20: the green one lands on 50
  // to 70, and 70 to 90 has no source.
  canvas.DrawBitmap(*bitmap, Rect2D{50, 0, 90, 40}, 1.0f, Canvas2D::Interpolation::NearestNeighbor,
                    &half);
  // A flattening or broken transform draws nothing; the next good one draws.
  const SolidBrush2D white(Platform::Color2D{1, 1, 1, 1});
  // An all-zero matrix maps every point onto one, so the rectangle has no area left.
  canvas.SetTransform(0, 0, 0, 0, 0, 0);
  canvas.FillRectangle(Rect2D{0, 45, 100, 50}, white);
  canvas.SetTransform(nan, 0, 0, 1, 0, 0);
  canvas.FillRectangle(Rect2D{0, 45, 100, 50}, white);
  canvas.DrawLine(0, 0, huge, nan, white, 1.0f);
  // Needed before the last shapes, as the transform with the NaN is still set. The white pixel at
  // (97, 47) shows that the canvas recovers from it.
  canvas.SetIdentityTransform();
  canvas.DrawRectangle(Rect2D{95, 0, 99, 4}, white, -2.0f);
  canvas.FillRectangle(Rect2D{96, 45, 100, 50}, white);
  canvas.EndDraw();
  EXPECT_EQ(Pixel(canvas, 5, 20), (UiTest::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(canvas, 35, 20), (UiTest::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(canvas, 45, 20), kClear);
  EXPECT_EQ(Pixel(canvas, 60, 20), (UiTest::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(canvas, 80, 20), kClear);
  EXPECT_EQ(Pixel(canvas, 50, 47), kClear);
  EXPECT_EQ(Pixel(canvas, 97, 47), kWhite);
  EXPECT_EQ(Pixel(canvas, 97, 2), kClear) << "a negative stroke width draws nothing";
}
}
