#pragma once
#include "math/Point2D.h"

class PivotTransform;

namespace Graphics
{
// The mouse as the widgets see it.

// The pointer in device-independent pixels: its client position divided by
// the window's scale factor of each axis (an axis whose factor is not
// positive, or every axis without a window, is left as it is).
Math::Point2D PointerPosition();
// The left mouse button is held.
bool PointerHeld();
// The left mouse button went down in this frame.
bool PointerPressed();
// The pointer moved during this frame.
bool PointerMoved();
// The pointer is over the window (it has not left it since it last moved).
bool PointerInWindow();
// The pointer lies in the element's rectangle, edges included; false
// without an element, and while the pointer is outside the window.
bool PointerOver(PivotTransform* element);
}
