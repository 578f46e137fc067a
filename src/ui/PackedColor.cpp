#include "ui/PackedColor.h"

#include <cmath>

namespace Graphics
{
namespace
{
uint32_t Channel(float value)
{
  const double scaled = static_cast<double>(value) * 255.0;
  if (!(std::fabs(scaled) < 2147483647.0))
    return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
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
