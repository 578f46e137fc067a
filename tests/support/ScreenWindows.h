#pragma once
// The windows of an X display as a test finds and acts on them from
// outside, as a person sees them: by their title, their pixels read from
// the display, keys and clicks sent with xdotool.
#include "platform/Image.h"

#include <string>

namespace TestSupport
{
// The first window of the display titled exactly `title` that shows now; 0
// when none does.
unsigned long ShownWindow(const std::string& display, const std::string& title);
// The same, waited for within OutcomeDeadline(); 0 when none came.
unsigned long WaitForWindow(const std::string& display, const std::string& title);
// Waits within OutcomeDeadline() until the window no longer shows; false
// when it still does.
bool WaitForWindowGone(const std::string& display, unsigned long window);
// The pixels the window shows now, as straight RGBA (opaque); an empty
// picture when they cannot be read.
Platform::Image WindowPicture(const std::string& display, unsigned long window);
// The same once the window has drawn something (its pixels are not all of
// one colour, as a window is before its first drawing), waited for within
// OutcomeDeadline(); an empty picture when it did not, or went.
Platform::Image DrawnWindowPicture(const std::string& display, unsigned long window);
// Runs "xdotool <arguments>" on the display; true when it succeeded.
bool XdoTool(const std::string& display, const std::string& arguments);
// Asks the window to close, as a window manager does when a person clicks
// its close box (the message WM_DELETE_WINDOW); true when it was sent.
bool AskToClose(const std::string& display, unsigned long window);

// A connection of the test's own to the display for as long as the object
// lives.  A bare X server resets when its last client leaves, and refuses
// a client that comes meanwhile: with this one held, a box that connects
// just as one of the test's looks (xdotool) leaves is still let in.
class HeldConnection
{
public:
  explicit HeldConnection(const std::string& display);
  ~HeldConnection();
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;

private:
  void* m_Display = nullptr;
};
}
