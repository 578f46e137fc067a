/*
 * Writes RGBA pixels to a PNG file through stb_image_write, whose implementation is compiled in
 * here with static linkage; null pixels or a zero size fail before the library is called.
 */
#include "platform/PngFile.h"

// PNG encoding, kept private to this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace Platform
{
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba)
{
  if (!rgba || width == 0 || height == 0)
    return false;
  // The last argument is the bytes from one row to the next: rows follow each other without
  // padding.
  return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4, rgba,
                        static_cast<int>(width * 4)) != 0;
}
}
