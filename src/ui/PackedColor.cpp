#include "ui/PackedColor.h"

namespace Graphics
{
namespace
{
// One channel as a byte: clamped to 0..1 first, so that a value above 1
// draws at full strength instead of wrapping round to a dark one; not a
// number counts as 0.
uint32_t Channel(float value)
{
  if (!(value > 0.0f))
    return 0;
  if (value >= 1.0f)
    return 255;
  return static_cast<uint32_t>(static_cast<double>(value) * 255.0);
}
}

uint32_t PackColor(const Math::Color& color)
{
  return (Channel(color.r) << 16) | (Channel(color.g) << 8) | Channel(color.b);
}

Math::Color UnpackColor(uint32_t packed, float alpha)
{
  return Math::Color(static_cast<float>((packed >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(packed & 0xFF) / 255.0f, alpha);
}
}
