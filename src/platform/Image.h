#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform
{
// A decoded picture: four 8-bit channels (red, green, blue, alpha) per pixel,
// the top row first.  Files in the common formats (PNG, JPEG, BMP, TGA, GIF,
// PSD, HDR, PIC, PNM) decode; anything else gives an empty image with the
// reason.  The one picture decoder of the program: textures, 2D bitmaps and
// the PNG entries of cursor files all go through it.
class Image
{
public:
  // The largest picture that decodes: pictures whose header claims a longer
  // side or more bytes of pixels are refused before decoding.
  static constexpr uint32_t kMaxSide = 16384;
  static constexpr size_t kMaxBytes = size_t(256) << 20;

  // False (with `error` set when given) when the file is missing, is no
  // picture the decoder knows or claims a size beyond the limits above.
  bool LoadFile(const std::string& path, std::string* error = nullptr);
  bool LoadMemory(const void* data, size_t size, std::string* error = nullptr);
  // Takes pixels already decoded (width * height RGBA values).
  void Assign(uint32_t width, uint32_t height, std::vector<uint8_t> pixels);

  bool IsEmpty() const { return m_Pixels.empty(); }
  uint32_t GetWidth() const { return m_Width; }
  uint32_t GetHeight() const { return m_Height; }
  // Bytes of one row.
  uint32_t GetRowPitch() const { return m_Width * 4; }
  const std::vector<uint8_t>& GetPixels() const { return m_Pixels; }

  // True when both sides are powers of two: then every level of the
  // picture's mip chain halves each side exactly (a side of 1 stays 1), and
  // HalfSize makes the next level.
  bool HalvesExactly() const;
  // The next level of the mip chain of a picture that halves exactly: each
  // side halved (a side of 1 stays 1), each channel of a pixel the mean of
  // the 2 x 2 (or 2 x 1) pixels it covers, taken as the GPU's bilinear
  // filter takes it: the mean of each pair across, then the mean of the two
  // down, each rounded half up.  Empty for an empty picture, a 1 x 1 one
  // or one that does not halve exactly.
  Image HalfSize() const;

private:
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  std::vector<uint8_t> m_Pixels;
};
}
