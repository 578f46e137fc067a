/*
 * Turns a string of step characters into injected mouse input and calls `frame` where a frame
 * ends, so input between two such characters falls into the same frame.
 */
#include "support/PointerSteps.h"

#include "platform/InputInjection.h"

#include <gtest/gtest.h>

namespace TestSupport
{
void PlayPointerSteps(Platform::InputInjector& inject, const char* steps,
                      const std::vector<Math::Point2D>& points,
                      const std::function<void(char)>& frame)
{
  using Button = Platform::InputInjector::MouseButton;
  for (const char* step = steps; *step; ++step)
    switch (*step)
    {
    case 'D': inject.MouseButtonDown(Button::Left); break;
    case 'U': inject.MouseButtonUp(Button::Left); break;
    case 'd': inject.MouseButtonDown(Button::Right); break;
    case 'u': inject.MouseButtonUp(Button::Right); break;
    case 'W': inject.Wheel(-1.0f); break;
    default:
      if (*step >= '0' && *step <= '9')
      {
        // A digit without a point fails the test, but the steps after it are still played.
        const auto index = static_cast<std::size_t>(*step - '0');
        if (index < points.size())
          inject.MouseMove(static_cast<int>(points[index].x), static_cast<int>(points[index].y));
        else
          ADD_FAILURE() << "no point " << index << " for the steps " << steps;
      }
      else
        frame(*step);
      break;
    }
}

const std::vector<NamedSteps>& QuickDrags()
{
  // In "0D12U|" the press, both moves and the release come before the single call of `frame`;
  // "0D|1|2U|" spreads them over three.
  static const std::vector<NamedSteps> drags = {
    {"down, moves and up within one frame", "0D12U|"},
    {"the moves and the release within the frame after the press", "0D|12U|"},
    {"the release with the last move", "0D|1|2U|"},
    {"all within one slow frame", "0D12U/"},
  };
  return drags;
}
}
