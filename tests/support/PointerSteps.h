#pragma once
// Quick mouse input written as a line of steps, played through the window's
// messages as the platform delivers them: several steps may fall between two
// frames, as a quick hand or a slow frame brings them.
#include "math/Point2D.h"

#include <functional>
#include <vector>

namespace Platform
{
class InputInjector;
}

namespace TestSupport
{
// Plays the steps in order: a digit moves the pointer to the point of that
// index, "D" and "U" press and release the left button, "d" and "u" the
// right one, "W" turns the wheel a notch toward the user; every other
// character ends a frame: `frame` runs with it (so that a test gives "|",
// "/" or "." the length of its frame).
void PlayPointerSteps(Platform::InputInjector& inject, const char* steps,
                      const std::vector<Math::Point2D>& points,
                      const std::function<void(char)>& frame);

// Input of a case: what it is and its steps.
struct NamedSteps
{
  const char* name;
  const char* steps;
};
// A drag with the left button from point 0 over point 1 to point 2, made
// within a frame or two as quick hands and slow frames bring it ("|" ends a
// frame, "/" a slow one).
const std::vector<NamedSteps>& QuickDrags();
}
