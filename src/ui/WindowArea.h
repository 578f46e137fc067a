#pragma once
#include "math/Vector2D.h"

namespace Graphics
{
// The window's client area in device-independent pixels (its size divided
// by the window's scale factor of each axis), each side truncated to whole
// pixels; the smallest window's size without a window.  The 2D shapes in
// percentage mode are fractions of it.
Math::Vector2D WindowArea();
}
