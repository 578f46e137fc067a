/*
 * Divides the client size by each axis's scale, falling back to the minimum window size at scale
 * 1.
 */
#include "ui/WindowArea.h"

#include "input/Window.h"

namespace Graphics
{
Math::Vector2D WindowArea()
{
  int clientWidth = ::Window::kMinimumWidth;
  int clientHeight = ::Window::kMinimumHeight;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  if (::Window::Exists())
  {
    const ::Window& window = ::Window::Get();
    clientWidth = window.GetClientWidth();
    clientHeight = window.GetClientHeight();
    scaleX = window.GetScaleX();
    scaleY = window.GetScaleY();
  }
  // The inner int cast drops the fraction: 1001 pixels at scale 1.5 give 667.
  return Math::Vector2D(
    static_cast<float>(static_cast<int>(static_cast<float>(clientWidth) / scaleX)),
    static_cast<float>(static_cast<int>(static_cast<float>(clientHeight) / scaleY)));
}
}
