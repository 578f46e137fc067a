#pragma once
#include <functional>

// Everything the program reads or does past the GUI library's public
// interface, in one place.  Those parts of the library (its private header,
// imgui_internal.h) change from version to version without notice, so this
// adapter is written against one version (Dear ImGui 1.86) and its source
// stops the build on any other; the rest of the program uses the public
// interface only.  Every call does nothing (or answers no) while no GUI
// context exists.
namespace GuiInternals
{
// Whether a GUI frame was started and has not ended yet.
bool WithinFrame();

// Keeps the GUI's implicit window ("Debug", which takes the widgets drawn
// outside every window) from ever being shown in the current context.
void HideFallbackWindow();

// The GUI item in use now (a field being typed in, a drag, a held button);
// 0 when none is.
unsigned ActiveItem();
// Lets go of the item in use, as a click elsewhere would.
void ReleaseActiveItem();

// Keeps the window being drawn (between its Begin and End) in front of every
// other window in this frame: it comes in front now, and again once the
// frame has ended, after the GUI brought a window clicked in this frame to
// the front, so that no other window is ever drawn over it.  A window that
// must stay in front asks for it every frame.
void KeepCurrentWindowInFront();

// Keeps the text in the GUI context (until the next call) and gives it as
// the context holds it: for a clipboard handler, whose text the GUI reads
// after the handler returned.  Null without a context.
const char* KeepClipboardText(const char* text);

// Whether a popup of the GUI is open.
bool AnyPopupOpen();
// Whether a popup that takes the mouse (a list that a click opened) was
// still hidden in the last frame while the GUI placed it: until it has been
// shown once, the GUI cannot tell that the pointer is over it.
bool PlacingPopup();
// Whether the point lies on one of the GUI windows shown in the last frame
// (with the margin within which the GUI counts a window as hovered).
bool WindowShownAt(float x, float y);

// A window's rectangle in display coordinates.
struct WindowPlace
{
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};
// The place where the window of the title first appears in a display of the
// size; false when it has none of its own.
using FirstPlace = std::function<bool(const char* title, float displayWidth, float displayHeight,
                                      WindowPlace& place)>;

// Brings back into view each window whose title bar is not wholly inside a
// display of the size: the windows in use and those only known from the
// layout.  A window with a first place goes back there (with its size);
// another is moved just far enough for its title bar to be inside (a window
// wider than the display to its left edge).  The layout is marked for
// saving when a window moved.  True when one did.
bool KeepTitleBarsInside(float width, float height, const FirstPlace& firstPlace = nullptr);

// A display's size.
struct DisplaySize
{
  float width = 0.0f;
  float height = 0.0f;
};
// Moves the windows with a change of the display's size (full screen
// entered or left, the game's window resized): the windows in use and those
// only known from the layout.  A window that stands at its first place for
// the old size (and has its size, unless it sizes itself to its contents)
// goes to its first place for the new size; any other keeps its place and
// size in proportion to the display's.  The layout is marked for saving
// when a window moved.  True when one did.
bool FollowDisplaySize(const DisplaySize& from, const DisplaySize& to,
                       const FirstPlace& firstPlace = nullptr);
}
