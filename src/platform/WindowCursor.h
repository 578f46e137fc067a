#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Platform
{
// A decoded cursor picture with its hot spot.
struct CursorImage
{
  int width = 0;
  int height = 0;
  int hotspotX = 0;
  int hotspotY = 0;
  // Row-major from the top row, 0xAARRGGBB, not premultiplied.
  std::vector<std::uint32_t> pixels;
};

// Reads a Windows cursor or icon file (.cur, .ico: uncompressed 1, 4, 8, 24 or
// 32 bits per pixel with their masks, or PNG entries) and picks the entry
// closest to 32x32 with the most colours.  Any other file is read as a PNG
// with its hot spot at the top left.  On failure returns false and puts a
// message naming the file into `error`.
bool LoadCursorImage(const std::string& path, CursorImage& image, std::string& error);

// The same from bytes in memory; `name` is used in error messages.
bool DecodeCursorImage(const std::vector<std::uint8_t>& bytes, const std::string& name,
                       CursorImage& image, std::string& error);
}
