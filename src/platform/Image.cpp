#include "platform/Image.h"

#include "core/ReadFailure.h"

// The decoder, kept private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
// The decoder's own guard, beside the header check below.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace Platform
{
namespace
{
struct PixelsDeleter
{
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Refuses a picture whose header claims more pixels than a picture of the
// game may hold, before anything is decoded: a file of a few bytes can claim
// a size whose decoding would take hundreds of megabytes.
bool ClaimedSizeFits(int width, int height, std::string* error)
{
  const bool fits = width > 0 && height > 0 && width <= static_cast<int>(Image::kMaxSide) &&
                    height <= static_cast<int>(Image::kMaxSide) &&
                    size_t(width) * size_t(height) * 4 <= Image::kMaxBytes;
  if (!fits && error)
    *error = "the picture claims " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, more than the " + std::to_string(Image::kMaxSide) + " x " +
             std::to_string(Image::kMaxSide) + " (" + std::to_string(Image::kMaxBytes >> 20) +
             " MB) a picture may have";
  return fits;
}

bool Take(stbi_uc* decoded, int width, int height, uint32_t& outWidth, uint32_t& outHeight,
          std::vector<uint8_t>& outPixels, std::string* error)
{
  std::unique_ptr<stbi_uc, PixelsDeleter> pixels(decoded);
  if (!pixels || width <= 0 || height <= 0)
  {
    if (error)
    {
      const char* reason = stbi_failure_reason();
      *error = reason ? reason : "not a picture";
    }
    return false;
  }
  outWidth = static_cast<uint32_t>(width);
  outHeight = static_cast<uint32_t>(height);
  const size_t bytes = size_t(outWidth) * outHeight * 4;
  outPixels.assign(pixels.get(), pixels.get() + bytes);
  return true;
}
}

bool Image::LoadFile(const std::string& path, std::string* error)
{
  m_Width = m_Height = 0;
  m_Pixels.clear();
  // The decoder's open would wait at a named pipe for ever, and a device
  // would be read without end: anything but a regular file is refused
  // first, by its kind.
  const Util::ReadFailure refusal = Util::CheckRegularFile(path);
  if (refusal.Failed() && !refusal.Missing())
  {
    if (error)
      *error = refusal.Reason();
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file)
  {
    if (error)
      *error = "cannot open the file";
    return false;
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header is read first; the file position is put back for the decoder.
  if (stbi_info_from_file(file.get(), &width, &height, &channels) &&
      !ClaimedSizeFits(width, height, error))
    return false;
  stbi_uc* decoded = stbi_load_from_file(file.get(), &width, &height, &channels, 4);
  return Take(decoded, width, height, m_Width, m_Height, m_Pixels, error);
}

bool Image::LoadMemory(const void* data, size_t size, std::string* error)
{
  m_Width = m_Height = 0;
  m_Pixels.clear();
  if (!data || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
  {
    if (error)
      *error = "no data";
    return false;
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &width,
                            &height, &channels) &&
      !ClaimedSizeFits(width, height, error))
    return false;
  stbi_uc* decoded = stbi_load_from_memory(static_cast<const stbi_uc*>(data),
                                           static_cast<int>(size), &width, &height, &channels, 4);
  return Take(decoded, width, height, m_Width, m_Height, m_Pixels, error);
}

void Image::Assign(uint32_t width, uint32_t height, std::vector<uint8_t> pixels)
{
  if (pixels.size() != size_t(width) * height * 4)
  {
    m_Width = m_Height = 0;
    m_Pixels.clear();
    return;
  }
  m_Width = width;
  m_Height = height;
  m_Pixels = std::move(pixels);
}

bool Image::HalvesExactly() const
{
  const auto powerOfTwo = [](uint32_t side) { return side > 0 && (side & (side - 1)) == 0; };
  return powerOfTwo(m_Width) && powerOfTwo(m_Height);
}

Image Image::HalfSize() const
{
  Image half;
  if (IsEmpty() || !HalvesExactly() || (m_Width == 1 && m_Height == 1))
    return half;
  const uint32_t width = std::max(1u, m_Width / 2);
  const uint32_t height = std::max(1u, m_Height / 2);
  // Offsets of the second pixel across and down; 0 along a side of 1, whose
  // one pixel is then read twice.
  const size_t across = m_Width > 1 ? 4 : 0;
  const size_t down = m_Height > 1 ? GetRowPitch() : 0;
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  uint8_t* out = pixels.data();
  for (uint32_t y = 0; y < height; ++y)
  {
    const uint8_t* in = m_Pixels.data() + (down ? size_t(2) * y * GetRowPitch() : 0);
    for (uint32_t x = 0; x < width; ++x, in += across)
      for (int channel = 0; channel < 4; ++channel, ++in)
      {
        const uint32_t top = (uint32_t(in[0]) + in[across] + 1) / 2;
        const uint32_t bottom = (uint32_t(in[down]) + in[across + down] + 1) / 2;
        *out++ = static_cast<uint8_t>((top + bottom + 1) / 2);
      }
  }
  half.Assign(width, height, std::move(pixels));
  return half;
}
}
