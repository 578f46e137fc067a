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

// What a box draws its text with.
enum class Lettering
{
  // The game's text path on the game's fonts (the data folder's "Fonts/",
  // else the system's): every script the fonts hold joined and ordered as
  // it is written.  Where those fonts cannot be made, the server's.
  GameFonts,
  // The X server's own fonts, through Xlib alone: nothing of the text
  // library or the graphics driver is called, so the box shows also where
  // one of them failed, or is inside the call that reports.  Characters
  // the server's fonts lack show as "?".
  ServerFonts,
};

// Shows a box in a window of its own on the X display (DISPLAY), through a
// connection of its own, titled with the caption: its text drawn as the
// lettering says, on any visual of the display (its pixels made for the
// display's depth), the buttons under it.  A text taller than the box may
// be scrolls (the mouse wheel; Up, Down, Page Up, Page Down, Home, End).
// A click (press and release on one button) or its key answers; the
// window's close box, and the window's end (another program destroyed
// it), answer -1.  Gives the number of the button (its place), or nothing
// when no box could be shown (no X display, no Xlib, no font) or a stop
// signal closed it (pending before, or coming while it waits, also in the
// shutdown).
std::optional<int> Ask(const std::string& caption, const std::string& text,
                       const std::vector<Button>& buttons, Lettering lettering);
}
