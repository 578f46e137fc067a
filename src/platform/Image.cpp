#include "platform/Image.h"

// The decoder, kept private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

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
}
