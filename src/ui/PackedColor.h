#pragma once
#include "math/Color.h"

#include <cstdint>

namespace Graphics
{
// The 2D resources keep colours as 0xRRGGBB and a separate alpha.  Packing
// clamps each channel to 0..1 and takes it times 255, truncated (so 1.0 and
// 1.5 give 255, 0.5 gives 127 and -0.5 gives 0); not a number counts as 0.
uint32_t PackColor(const Math::Color& color);
// Red, green and blue as the packed bytes divided by 255, and the alpha.
Math::Color UnpackColor(uint32_t packed, float alpha);
}
