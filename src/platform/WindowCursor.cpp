/*
 * Turns the bytes of a cursor, icon or PNG file into a CursorImage of top-down pixels with a hot
 * spot. LoadCursorImage reads the file into memory and hands the bytes to DecodeCursorImage. There
 * a PNG signature at the start sends the whole buffer to DecodePng; otherwise one entry is chosen
 * from the directory and its data goes to DecodePng or DecodeDib. Offsets found in the data are
 * checked with ByteReader::Has before the bytes there are read. A failure sets the error text and
 * returns false before any pixels are stored.
 */
#include "platform/WindowCursor.h"

#include "platform/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Platform
{
namespace
{
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Bounds-checked little-endian reads over the file's bytes.
class ByteReader
{
public:
  // Keeps a reference, so the vector must outlive the reader. The read methods check nothing
  // themselves: a caller first covers the range with Has.
  ByteReader(const std::vector<std::uint8_t>& bytes) : m_Bytes(bytes) {}
  bool Has(std::size_t offset, std::size_t count) const
  {
    // Testing the offset first keeps the subtraction from wrapping, and subtracting instead of
    // adding keeps a huge count from overflowing: with 100 bytes, offset 90 allows a count of up
    // to 10.
    return offset <= m_Bytes.size() && count <= m_Bytes.size() - offset;
  }
  std::uint8_t U8(std::size_t offset) const { return m_Bytes[offset]; }
  std::uint16_t U16(std::size_t offset) const
  {
    return static_cast<std::uint16_t>(m_Bytes[offset] | (m_Bytes[offset + 1] << 8));
  }
  std::uint32_t U32(std::size_t offset) const
  {
    return static_cast<std::uint32_t>(m_Bytes[offset]) |
           (static_cast<std::uint32_t>(m_Bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(m_Bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(m_Bytes[offset + 3]) << 24);
  }
  std::int32_t S32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
  const std::uint8_t* At(std::size_t offset) const { return m_Bytes.data() + offset; }

private:
  const std::vector<std::uint8_t>& m_Bytes;
};

bool DecodePng(const std::uint8_t* data, std::size_t size, const std::string& name,
               CursorImage& image, std::string& error)
{
  Image png;
  std::string reason;
  if (!png.LoadMemory(data, size, &reason))
  {
    error = name + ": the PNG image cannot be read (" + reason + ")";
    return false;
  }
  image.width = static_cast<int>(png.GetWidth());
  image.height = static_cast<int>(png.GetHeight());
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  // The loader's pixels are taken as four bytes each in the order R, G, B, A; the bytes 10 20 30
  // FF (hex) become 0xFF102030.
  const std::uint8_t* p = png.GetPixels().data();
  for (std::size_t i = 0; i < image.pixels.size(); ++i, p += 4)
    image.pixels[i] =
      (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  return true;
}

// Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes instead of 9.
std::size_t RowBytes(int width, int bitsPerPixel)
{
  return ((static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

// A device-independent bitmap as stored in cursor and icon files: a header,
// a palette for 8 bits and fewer, the colour rows bottom-up, then a 1-bit
// transparency mask, the header's height counting both.
bool DecodeDib(const ByteReader& in, std::size_t offset, std::size_t size, const std::string& name,
               CursorImage& image, std::string& error)
{
  if (!in.Has(offset, 40) || size < 40)
  {
    error = name + ": the cursor image header is cut short";
    return false;
  }
  const std::uint32_t headerSize = in.U32(offset);
  const std::int32_t width = in.S32(offset + 4);
  const std::int32_t doubledHeight = in.S32(offset + 8);
  const std::uint16_t bitsPerPixel = in.U16(offset + 14);
  const std::uint32_t compression = in.U32(offset + 16);
  std::uint32_t paletteSize = in.U32(offset + 32);
  // A 32-pixel-high image is stored with height 64. A negative height stays negative or becomes 0
  // here and is refused below.
  const int height = doubledHeight / 2;
  if (headerSize < 40 || width <= 0 || height <= 0 || width > 1024 || height > 1024)
  {
    error = name + ": the cursor image has an unsupported size";
    return false;
  }
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 &&
      bitsPerPixel != 32)
  {
    error = name + ": cursor images with " + std::to_string(bitsPerPixel) +
            " bits per pixel are not supported";
    return false;
  }
  if (compression != 0 && !(compression == 3 && bitsPerPixel == 32))
  {
    error = name + ": compressed cursor images are not supported";
    return false;
  }
  // A count of 0 stands for the full palette, 16 entries at 4 bits; a count above that maximum is
  // cut to it.
  if (bitsPerPixel <= 8 && (paletteSize == 0 || paletteSize > (1u << bitsPerPixel)))
    paletteSize = 1u << bitsPerPixel;
  if (bitsPerPixel > 8)
    paletteSize = 0;

  // The parts follow each other: for 32x32 at 4 bits with a 40-byte header the palette starts at
  // 40, the colours at 40 + 16 * 4 = 104 and the mask at 104 + 16 * 32 = 616, counted from the
  // start of the header.
  const std::size_t paletteOffset = offset + headerSize + (compression == 3 ? 12 : 0);
  const std::size_t colorOffset = paletteOffset + paletteSize * 4;
  const std::size_t colorRow = RowBytes(width, bitsPerPixel);
  const std::size_t maskOffset = colorOffset + colorRow * height;
  const std::size_t maskRow = RowBytes(width, 1);
  // This covers the palette as well, since it ends where the colours begin.
  if (!in.Has(colorOffset, colorRow * height))
  {
    error = name + ": the cursor image data is cut short";
    return false;
  }
  // Some 32-bit images leave the mask out; it is only needed without alpha.
  const bool hasMask = in.Has(maskOffset, maskRow * height);
  if (!hasMask && bitsPerPixel != 32)
  {
    error = name + ": the cursor image mask is cut short";
    return false;
  }

  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  bool anyAlpha = false;
  for (int row = 0; row < height; ++row)
  {
    const std::uint8_t* color = in.At(colorOffset + colorRow * (height - 1 - row));
    for (int x = 0; x < width; ++x)
    {
      std::uint32_t argb = 0;
      if (bitsPerPixel == 32)
      {
        const std::uint8_t* p = color + x * 4;
        argb = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[1]) << 8) | p[0];
        // A single pixel with non-zero alpha is enough to make the whole image use its alpha
        // channel and skip the mask.
        anyAlpha = anyAlpha || p[3] != 0;
      }
      else if (bitsPerPixel == 24)
      {
        const std::uint8_t* p = color + x * 3;
        argb = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      }
      else
      {
        // Pixels are packed from the high bits down: at 4 bits, x = 3 starts at bit 12, so it lies
        // in byte 1 with shift 8 - 4 - 4 = 0, the low half.
        const int bitIndex = x * bitsPerPixel;
        const std::uint8_t byte = color[bitIndex / 8];
        const int shift = 8 - bitsPerPixel - (bitIndex % 8);
        const std::uint32_t entry = (byte >> shift) & ((1u << bitsPerPixel) - 1);
        // An index beyond a shortened palette falls back to colour 0 rather than reading into the
        // colour rows.
        const std::uint8_t* p = in.At(paletteOffset + (entry < paletteSize ? entry : 0) * 4);
        argb = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      }
      image.pixels[static_cast<std::size_t>(row) * width + x] = argb;
    }
  }

  // Without an alpha channel the mask decides: a set mask bit is transparent
  // where the colour is black and inverts the screen elsewhere, which a
  // colour cursor cannot do, so those pixels are drawn opaque black.
  if (!anyAlpha && hasMask)
  {
    for (int row = 0; row < height; ++row)
    {
      const std::uint8_t* mask = in.At(maskOffset + maskRow * (height - 1 - row));
      for (int x = 0; x < width; ++x)
      {
        std::uint32_t& argb = image.pixels[static_cast<std::size_t>(row) * width + x];
        const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
        if (!transparent)
          argb |= 0xFF000000u;
        else if ((argb & 0x00FFFFFFu) == 0)
          argb = 0;
        else
          argb = 0xFF000000u;
      }
    }
  }
  return true;
}
}

bool DecodeCursorImage(const std::vector<std::uint8_t>& bytes, const std::string& name,
                       CursorImage& image, std::string& error)
{
  // Clears the results of an earlier call; a plain PNG keeps the hot spot of 0, 0 set here.
  image = CursorImage{};
  const ByteReader in(bytes);
  if (in.Has(0, 8) && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
    return DecodePng(bytes.data(), bytes.size(), name, image, error);

  if (!in.Has(0, 6) || in.U16(0) != 0 || (in.U16(2) != 1 && in.U16(2) != 2))
  {
    error = name + ": not a cursor, icon or PNG file";
    return false;
  }
  const bool isCursor = in.U16(2) == 2;
  const unsigned count = in.U16(4);
  if (count == 0 || !in.Has(6, count * 16u))
  {
    error = name + ": the cursor file's directory is empty or cut short";
    return false;
  }

  // Choose the entry nearest to 32x32, then the one with more colours.
  int best = -1;
  long bestDistance = 0;
  unsigned bestDepth = 0;
  for (unsigned i = 0; i < count; ++i)
  {
    const std::size_t entry = 6 + i * 16;
    // The size has one byte per side, so 256 is written as 0.
    const int width = in.U8(entry) ? in.U8(entry) : 256;
    const int height = in.U8(entry + 1) ? in.U8(entry + 1) : 256;
    const unsigned colors = in.U8(entry + 2);
    // A colour count of 0 means 256 or more, so such entries rank above the counted ones; for
    // icons the bit depth then separates them, 32 bits giving 288 and 8 bits 264. Cursors keep the
    // hot spot in that field, so it is left out.
    const unsigned depth = colors ? colors : 256u + (isCursor ? 0u : in.U16(entry + 6));
    const long distance = std::labs(width - 32L) + std::labs(height - 32L);
    if (best < 0 || distance < bestDistance || (distance == bestDistance && depth > bestDepth))
    {
      best = static_cast<int>(i);
      bestDistance = distance;
      bestDepth = depth;
    }
  }

  const std::size_t entry = 6 + static_cast<std::size_t>(best) * 16;
  const std::uint32_t dataSize = in.U32(entry + 8);
  const std::uint32_t dataOffset = in.U32(entry + 12);
  if (!in.Has(dataOffset, dataSize))
  {
    error = name + ": the cursor image lies outside the file";
    return false;
  }
  const bool ok = in.Has(dataOffset, 8) && std::memcmp(in.At(dataOffset), kPngSignature, 8) == 0
                    ? DecodePng(in.At(dataOffset), dataSize, name, image, error)
                    : DecodeDib(in, dataOffset, dataSize, name, image, error);
  if (!ok)
    return false;
  if (isCursor)
  {
    // The limit keeps the hot spot inside the picture: at width 32 a stored 40 becomes 31. Icons
    // store none and get their centre.
    image.hotspotX = std::min<int>(in.U16(entry + 4), image.width - 1);
    image.hotspotY = std::min<int>(in.U16(entry + 6), image.height - 1);
  }
  else
  {
    image.hotspotX = image.width / 2;
    image.hotspotY = image.height / 2;
  }
  return true;
}

bool LoadCursorImage(const std::string& path, CursorImage& image, std::string& error)
{
  // Paths written with backslashes then also open where only the forward slash separates
  // directories.
  std::string name = path;
  std::replace(name.begin(), name.end(), '\\', '/');
  std::ifstream file(name, std::ios::binary);
  if (!file)
  {
    error = name + ": the cursor file cannot be opened";
    return false;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  return DecodeCursorImage(bytes, name, image, error);
}
}
