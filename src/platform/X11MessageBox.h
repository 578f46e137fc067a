#pragma once
#include <optional>
#include <string>
#include <vector>

namespace Platform::X11MessageBox
{
// A button of a box, and the key that presses it (Return, Escape, or both).
struct Button
{
  std::string label;
  bool returnKey = false;
  bool escapeKey = false;
};

// Shows a box in a window of its own on the X display (DISPLAY), through a
// connection of its own, titled with the caption: its text drawn as written
// through the game's text path on the game's fonts (the data folder's
// "Fonts/", else the system's), the buttons under it.  A click (press and
// release on one button) or its key answers; the window's close box
// answers -1.  Gives the number of the button (its place), or nothing when
// no box could be shown (no X display, no Xlib) or a stop signal closed it
// (pending before, or coming while it waits).
std::optional<int> Ask(const std::string& caption, const std::string& text,
                       const std::vector<Button>& buttons);
}
