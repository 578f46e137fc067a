#pragma once
#include "math/Color.h"

#include <cstdint>

namespace Graphics
{
// The 2D resources keep colours as 0xRRGGBB and a separate alpha.  Packing
// takes each channel times 255, truncated toward zero, and keeps its low 8
// bits (so 1.0 gives 255, 0.5 gives 127 and 2.0 gives 254); a value outside
// the integer range, or not a number, counts as 0.
uint32_t PackColor(const Math::Color& color);
// Red, green and blue as the packed bytes divided by 255, and the alpha.
Math::Color UnpackColor(uint32_t packed, float alpha);
}
