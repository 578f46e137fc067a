#pragma once
// A picture the program wrote with its capture switch, read back for checks
// of what the presented frame showed.
#include "platform/Image.h"

#include <filesystem>
#include <ostream>

namespace TestSupport
{
// A pixel's four channels, 0 to 255.
struct Rgba
{
  int r, g, b, a;
};
bool operator==(const Rgba& x, const Rgba& y);
std::ostream& operator<<(std::ostream& stream, const Rgba& pixel);

class CapturedFrame
{
public:
  explicit CapturedFrame(const std::filesystem::path& file);

  // False when the file is missing or no picture.
  bool Loaded() const { return !m_Image.IsEmpty(); }
  int Width() const { return static_cast<int>(m_Image.GetWidth()); }
  int Height() const { return static_cast<int>(m_Image.GetHeight()); }
  // The pixel in column `x` of row `y`, rows counted from the top; every
  // channel -1 outside the picture (and for a picture that did not load),
  // so that a frame the program never wrote fails its checks instead of
  // ending the test program.
  Rgba Pixel(int x, int y) const;
  // The pixel under the point (x, y) of a window of the given client size,
  // whatever the picture's own size.
  Rgba AtWindowPoint(float x, float y, int windowWidth, int windowHeight) const;
  // How many pixels of the rectangle (columns `left` to before `right`,
  // rows `top` to before `bottom`) are of the colour, each of red, green
  // and blue within `tolerance` of it (a text drawn in it, say).
  int PixelsNear(const Rgba& colour, int tolerance, int left, int top, int right, int bottom) const;

private:
  Platform::Image m_Image;
};
}
