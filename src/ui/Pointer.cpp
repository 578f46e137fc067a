/*
 * Answers questions about the mouse from RawInput, with the position scaled to the
 * device-independent pixels of PivotTransform's rectangles so that PointerOver can compare the
 * two.
 */
#include "ui/Pointer.h"

#include "input/BoundInput.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "ui/PivotTransform.h"

namespace Graphics
{
Math::Point2D PointerPosition()
{
  Math::Point2D mouse = RawInput::Get().GetMousePosition();
  if (::Window::Exists())
  {
    const float scaleX = ::Window::Get().GetScaleX();
    const float scaleY = ::Window::Get().GetScaleY();
    // A factor of 0 or less leaves the axis unscaled instead of dividing by it; at 1.5, an x of
    // 300 becomes 200.
    if (scaleX > 0.0f)
      mouse.x /= scaleX;
    if (scaleY > 0.0f)
      mouse.y /= scaleY;
  }
  return mouse;
}

bool PointerHeld()
{
  return RawInput::Get().IsDown(Input::Mouse_Left);
}

bool PointerPressed()
{
  const RawInput& input = RawInput::Get();
  // Down now but not before, so a button that stays held does not count as pressed again.
  return input.IsDown(Input::Mouse_Left) && !input.WasDown(Input::Mouse_Left);
}

bool PointerMoved()
{
  return RawInput::Get().GetMouseMoved();
}

bool PointerInWindow()
{
  return RawInput::Get().IsMouseInWindow();
}

bool PointerOver(PivotTransform* element)
{
  return element && PointerInWindow() && element->Contains(PointerPosition());
}
}
