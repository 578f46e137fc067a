#pragma once
// A picture the program wrote with its capture switch, read back for checks
// of what the presented frame showed.
#include "platform/Image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace TestSupport
{
// A pixel's four channels, 0 to 255.
struct Rgba
{
  int r, g, b, a;
};
bool operator==(const Rgba& x, const Rgba& y);
std::ostream& operator<<(std::ostream& stream, const Rgba& pixel);

// A picture of ink: straight RGBA pixels, row after row, the alpha telling
// how much of each pixel the ink covers (a text drawn alone, with a clear
// pixel around it, as the game's text path draws it); white ink takes the
// colour it is drawn in.
struct InkPicture
{
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class CapturedFrame
{
public:
  explicit CapturedFrame(const std::filesystem::path& file);
  // A picture taken otherwise (a window's pixels read from the display).
  explicit CapturedFrame(Platform::Image image);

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

  // Where the frame shows the picture's ink drawn in `ink` over a plain
  // ground (the frame's pixel under the picture's top-left one, which the
  // picture leaves clear): the top-left corner of the first such place
  // whose corner lies within the rectangle from (left, top) to (right,
  // bottom), every pixel inside the picture's clear ring within
  // `tolerance` in each channel; none when nowhere.  A text drawn with stand-ins for its letters ("?", boxes) is
  // not found as it is written.
  std::optional<std::pair<int, int>> FindInk(const InkPicture& picture, const Rgba& ink, int left,
                                             int top, int right, int bottom,
                                             int tolerance = 48) const;

private:
  Platform::Image m_Image;
};
}
