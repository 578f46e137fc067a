/*
 * Finds, watches, reads and closes windows of an X display from outside the program that owns
 * them. Searches, visibility checks and input go through shell commands, while pixels and the
 * close message go through Xlib functions looked up at run time. A window number from ShownWindow
 * or WaitForWindow is what the other functions take, with 0 standing for no window. The waits
 * share one polling loop, and each picture or close request opens and closes a connection of its
 * own.
 */
#include "support/ScreenWindows.h"

#include "platform/PixelMasks.h"
#include "platform/XlibFunction.h"
#include "support/Guard.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace TestSupport
{
namespace
{
// The output of a shell command, and whether it ended well.
bool Output(const std::string& command, std::string& output)
{
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return false;
  char buffer[256];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, read);
  // pclose gives the shell's wait status, which is 0 when the command exited with 0. For a
  // pipeline that is the status of its last command.
  return ::pclose(pipe) == 0;
}

std::string OnDisplay(const std::string& display)
{
  // The assignment applies to the one command that follows it, so the test program's own DISPLAY
  // stays as it is.
  return "DISPLAY='" + display + "' ";
}

bool Shows(const std::string& display, unsigned long window)
{
  std::string state;
  // The answer is grep's exit status; with -q it prints nothing, so the output stays empty. A
  // window that no longer exists yields no IsViewable line and counts as not showing.
  return Output(OnDisplay(display) + "xwininfo -id " + std::to_string(window) +
                  " 2>/dev/null | grep -q IsViewable",
                state);
}

template <class Condition>
bool WaitUntil(Condition condition)
{
  const auto deadline = std::chrono::steady_clock::now() + OutcomeDeadline();
  // The condition is tested before the deadline, so it runs at least once, and one that came true
  // during the last sleep still counts.
  while (!condition())
  {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The Xlib functions the picture's read uses (the Xlib the test program
// loaded with its drawing library).
struct Xlib
{
// Each member has the name of the function it points to, and the leading :: makes decltype mean
// Xlib's declaration rather than the member. A pointer may be null, so users test those they need
// before the first call.
#define EH_XLIB_FUNCTION(name)                                                                     \
  decltype(&::name) name = Platform::XlibFunction<decltype(&::name)>(#name)
  EH_XLIB_FUNCTION(XOpenDisplay);
  EH_XLIB_FUNCTION(XCloseDisplay);
  EH_XLIB_FUNCTION(XGetWindowAttributes);
  EH_XLIB_FUNCTION(XGetImage);
  EH_XLIB_FUNCTION(XSetErrorHandler);
  EH_XLIB_FUNCTION(XSync);
  EH_XLIB_FUNCTION(XInternAtom);
  EH_XLIB_FUNCTION(XSendEvent);
#undef EH_XLIB_FUNCTION
};

// A window that went between its search and its read is no error of the
// test: Xlib would end the test program on it.
int IgnoreError(Display*, XErrorEvent*)
{
  // Xlib ignores this value; the failed request reports itself through its own return value, 0 or
  // null.
  return 0;
}
}

unsigned long ShownWindow(const std::string& display, const std::string& title)
{
  std::string found;
  // xdotool takes the name as a regular expression: ^ and $ demand the whole title, and special
  // characters in the title keep their pattern meaning.
  if (!Output(OnDisplay(display) + "xdotool search --onlyvisible --name '^" + title +
                "$' 2>/dev/null",
              found))
    return 0;
  // xdotool prints one number a line and strtoul stops at the first line's end:
  // "41943043\n41943050\n" gives 41943043.
  return std::strtoul(found.c_str(), nullptr, 10);
}

unsigned long WaitForWindow(const std::string& display, const std::string& title)
{
  unsigned long window = 0;
  // The wait's own result can be dropped: after a timeout the last search has left 0 in window.
  WaitUntil([&] {
    window = ShownWindow(display, title);
    return window != 0;
  });
  return window;
}

bool WaitForWindowGone(const std::string& display, unsigned long window)
{
  // A window that is merely unmapped counts as gone too, since Shows asks whether it is viewable.
  return WaitUntil([&] { return !Shows(display, window); });
}

Platform::Image WindowPicture(const std::string& display, unsigned long window)
{
  Platform::Image picture;
  const Xlib xlib;
  if (window == 0 || !xlib.XOpenDisplay || !xlib.XCloseDisplay || !xlib.XGetWindowAttributes ||
      !xlib.XGetImage || !xlib.XSetErrorHandler || !xlib.XSync)
    return picture;
  Display* connection = xlib.XOpenDisplay(display.c_str());
  if (!connection)
    return picture;
  // The handler belongs to the whole process, so the former one is kept and put back below. It
  // must be replaced before the first request that names the window.
  const auto before = xlib.XSetErrorHandler(&IgnoreError);
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  if (xlib.XGetWindowAttributes(connection, window, &attributes))
    image = xlib.XGetImage(connection, window, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image)
  {
    // The colours of the display's pixels, at whatever depth it has.
    const Platform::PixelMasks masks(image->red_mask, image->green_mask, image->blue_mask);
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t(image->width) * image->height * 4);
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
      {
        // The colour holds red, green and blue from bit 16 down: 0x336699 is stored as 0x33, 0x66,
        // 0x99 and then 255 for opaque.
        const std::uint32_t colour = masks.ColourOf(image->f.get_pixel(image, x, y));
        rgba.push_back(static_cast<std::uint8_t>(colour >> 16));
        rgba.push_back(static_cast<std::uint8_t>(colour >> 8));
        rgba.push_back(static_cast<std::uint8_t>(colour));
        rgba.push_back(255);
      }
    picture.Assign(static_cast<std::uint32_t>(image->width),
                   static_cast<std::uint32_t>(image->height), std::move(rgba));
    // The image carries its own function pointers, so reading and freeing it need no further
    // lookup in Xlib.
    image->f.destroy_image(image);
  }
  // Waits until the server has answered everything, so that a late error still meets IgnoreError
  // and not the handler restored next.
  xlib.XSync(connection, False);
  xlib.XSetErrorHandler(before);
  xlib.XCloseDisplay(connection);
  return picture;
}

Platform::Image DrawnWindowPicture(const std::string& display, unsigned long window)
{
  Platform::Image picture;
  // Compares each byte with the same channel of the first pixel, for example byte 6 with byte 2
  // (blue). An empty or one-pixel picture therefore counts as not drawn.
  const auto drawn = [&picture] {
    const std::vector<std::uint8_t>& pixels = picture.GetPixels();
    for (std::size_t i = 4; i < pixels.size(); ++i)
      if (pixels[i] != pixels[i % 4])
        return true;
    return false;
  };
  // A window that went shows nothing more.
  WaitUntil([&] {
    picture = WindowPicture(display, window);
    return picture.IsEmpty() || drawn();
  });
  // The wait may have timed out with a picture of one colour, which is turned into an empty one
  // here.
  return drawn() ? std::move(picture) : Platform::Image();
}

bool XdoTool(const std::string& display, const std::string& arguments)
{
  std::string ignored;
  // The arguments reach the shell as they stand, so the caller quotes whatever the shell would
  // otherwise interpret.
  return Output(OnDisplay(display) + "xdotool " + arguments + " 2>/dev/null", ignored);
}

bool AskToClose(const std::string& display, unsigned long window)
{
  const Xlib xlib;
  if (window == 0 || !xlib.XOpenDisplay || !xlib.XCloseDisplay || !xlib.XInternAtom ||
      !xlib.XSendEvent || !xlib.XSync)
    return false;
  Display* connection = xlib.XOpenDisplay(display.c_str());
  if (!connection)
    return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = xlib.XInternAtom(connection, "WM_PROTOCOLS", False);
  // Format 32 means that the data are read as the longs of data.l: the protocol's atom first, then
  // a time.
  event.xclient.format = 32;
  event.xclient.data.l[0] =
    static_cast<long>(xlib.XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // Success means that it was sent, not that the window closed.
  const bool sent = xlib.XSendEvent(connection, window, False, NoEventMask, &event) != 0;
  xlib.XSync(connection, False);
  xlib.XCloseDisplay(connection);
  return sent;
}

HeldConnection::HeldConnection(const std::string& display)
{
  const Xlib xlib;
  // With an empty name or a failed open the pointer stays null, and the destructor then has
  // nothing to close.
  if (xlib.XOpenDisplay && !display.empty())
    m_Display = xlib.XOpenDisplay(display.c_str());
}

HeldConnection::~HeldConnection()
{
  const Xlib xlib;
  if (m_Display && xlib.XCloseDisplay)
    xlib.XCloseDisplay(static_cast<Display*>(m_Display));
}
}
