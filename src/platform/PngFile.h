#pragma once
#include <cstdint>
#include <string>

namespace Platform
{
// Writes straight RGBA pixels (4 bytes each, first row at the top) as a
// PNG file.  False when the file could not be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba);
}
