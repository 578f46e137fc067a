#include "support/CapturedFrame.h"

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

Rgba CapturedFrame::Pixel(int x, int y) const
{
  if (x < 0 || y < 0 || x >= Width() || y >= Height())
    return Rgba{-1, -1, -1, -1};
  const std::uint8_t* p =
    m_Image.GetPixels().data() + (static_cast<std::size_t>(y) * m_Image.GetWidth() + x) * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

Rgba CapturedFrame::AtWindowPoint(float x, float y, int windowWidth, int windowHeight) const
{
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
      count += std::abs(pixel.r - colour.r) <= tolerance &&
               std::abs(pixel.g - colour.g) <= tolerance &&
               std::abs(pixel.b - colour.b) <= tolerance;
    }
  return count;
}
}
