/*
 * Answers questions about a captured picture: the colour at a place, how many pixels have a
 * colour, and where a drawn text stands. The lookups all go through Pixel, which checks the bounds
 * and works in the picture's own coordinates. FindInk predicts how the ink would look blended over
 * the ground and compares that with the frame.
 */
#include "support/CapturedFrame.h"

#include <algorithm>
#include <cstdlib>

namespace TestSupport
{
bool operator==(const Rgba& x, const Rgba& y)
{
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

std::ostream& operator<<(std::ostream& stream, const Rgba& pixel)
{
  return stream << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ", " << pixel.a << ")";
}

CapturedFrame::CapturedFrame(const std::filesystem::path& file)
{
  m_Image.LoadFile(file.string());
}

CapturedFrame::CapturedFrame(Platform::Image image) : m_Image(std::move(image)) {}

Rgba CapturedFrame::Pixel(int x, int y) const
{
  if (x < 0 || y < 0 || x >= Width() || y >= Height())
    return Rgba{-1, -1, -1, -1};
  // Four bytes per pixel, row after row: in a picture 10 wide, x 2 of row 1 starts at byte (10 +
  // 2) * 4 = 48.
  const std::uint8_t* p =
    m_Image.GetPixels().data() + (static_cast<std::size_t>(y) * m_Image.GetWidth() + x) * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

Rgba CapturedFrame::AtWindowPoint(float x, float y, int windowWidth, int windowHeight) const
{
  // Scales by picture size over window size: x 100 of an 800 wide window is column 200 of a 1600
  // wide picture. The window size must not be zero.
  return Pixel(static_cast<int>(x * Width() / windowWidth),
               static_cast<int>(y * Height() / windowHeight));
}

int CapturedFrame::PixelsNear(const Rgba& colour, int tolerance, int left, int top, int right,
                              int bottom) const
{
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
    {
      const Rgba pixel = Pixel(x, y);
      // Each comparison result adds 0 or 1; alpha is left out.
      count += std::abs(pixel.r - colour.r) <= tolerance &&
               std::abs(pixel.g - colour.g) <= tolerance &&
               std::abs(pixel.b - colour.b) <= tolerance;
    }
  return count;
}

std::optional<std::pair<int, int>> CapturedFrame::FindInk(const InkPicture& picture,
                                                          const Rgba& ink, int left, int top,
                                                          int right, int bottom,
                                                          int tolerance) const
{
  if (picture.width <= 0 || picture.height <= 0 || !Loaded())
    return std::nullopt;
  // The most covered pixels first: a place that is not the picture's fails
  // at once.  The clear ring around the ink is not compared (the ink of
  // another line may reach into it); its top-left pixel gives the ground.
  struct Point
  {
    int x, y;
    int r, g, b, a;
  };
  std::vector<Point> points;
  for (int y = 1; y + 1 < picture.height; ++y)
    for (int x = 1; x + 1 < picture.width; ++x)
    {
      const std::uint8_t* p = &picture.rgba[(std::size_t(y) * picture.width + x) * 4];
      // Tints the picture by the ink: white (255) becomes the ink's own value, black stays 0. The
      // alpha is kept as coverage.
      points.push_back(
        Point{x, y, p[0] * ink.r / 255, p[1] * ink.g / 255, p[2] * ink.b / 255, p[3]});
    }
  std::stable_sort(points.begin(), points.end(),
                   [](const Point& a, const Point& b) { return a.a > b.a; });
  const auto close = [tolerance](int seen, int ground, int drawn, int alpha) {
    // The usual blend by coverage: ground 50, drawn 200 and alpha 128 give (50 * 127 + 200 * 128)
    // / 255 = 125, so a tolerance of 48 accepts 77 to 173.
    const int expected = (ground * (255 - alpha) + drawn * alpha) / 255;
    return std::abs(seen - expected) <= tolerance;
  };
  // Corners are tried row by row, so the topmost match wins, then the leftmost. `right` and
  // `bottom` are included here, unlike in PixelsNear, and the whole picture must fit in the frame.
  for (int y0 = std::max(0, top); y0 <= bottom && y0 + picture.height <= Height(); ++y0)
    for (int x0 = std::max(0, left); x0 <= right && x0 + picture.width <= Width(); ++x0)
    {
      // Taken anew for each corner, so the caller need not know the background colour.
      const Rgba ground = Pixel(x0, y0);
      bool shown = true;
      for (const Point& point : points)
      {
        const Rgba seen = Pixel(x0 + point.x, y0 + point.y);
        if (!close(seen.r, ground.r, point.r, point.a) ||
            !close(seen.g, ground.g, point.g, point.a) ||
            !close(seen.b, ground.b, point.b, point.a))
        {
          shown = false;
          break;
        }
      }
      if (shown)
        return std::make_pair(x0, y0);
    }
  return std::nullopt;
}
}
