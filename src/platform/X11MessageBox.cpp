#include "platform/X11MessageBox.h"

#include "core/CaughtReports.h"
#include "core/Files.h"
#include "platform/MessageBoxView.h"
#include "platform/StopSignal.h"
#include "platform/Text2D.h"
#include "platform/XlibFunction.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Platform::X11MessageBox
{
namespace
{
// The Xlib functions the box uses, from the Xlib loaded with the drawing
// library.
struct Xlib
{
// Only the function's type is taken from the header: the game links no Xlib.
#define EH_XLIB_FUNCTION(name) decltype(&::name) name = XlibFunction<decltype(&::name)>(#name)
  EH_XLIB_FUNCTION(XOpenDisplay);
  EH_XLIB_FUNCTION(XCloseDisplay);
  EH_XLIB_FUNCTION(XSetIOErrorExitHandler);
  EH_XLIB_FUNCTION(XInternAtom);
  EH_XLIB_FUNCTION(XCreateSimpleWindow);
  EH_XLIB_FUNCTION(XDestroyWindow);
  EH_XLIB_FUNCTION(XSelectInput);
  EH_XLIB_FUNCTION(XChangeProperty);
  EH_XLIB_FUNCTION(XSetWMProtocols);
  EH_XLIB_FUNCTION(XSetWMNormalHints);
  EH_XLIB_FUNCTION(XMapRaised);
  EH_XLIB_FUNCTION(XSetWMHints);
  EH_XLIB_FUNCTION(XPending);
  EH_XLIB_FUNCTION(XNextEvent);
  EH_XLIB_FUNCTION(XLookupKeysym);
  EH_XLIB_FUNCTION(XFlush);
  EH_XLIB_FUNCTION(XCreateGC);
  EH_XLIB_FUNCTION(XFreeGC);
  EH_XLIB_FUNCTION(XCreateImage);
  EH_XLIB_FUNCTION(XPutImage);
#undef EH_XLIB_FUNCTION

  bool Complete() const
  {
    return XOpenDisplay && XCloseDisplay && XSetIOErrorExitHandler && XInternAtom &&
           XCreateSimpleWindow && XDestroyWindow && XSelectInput && XChangeProperty &&
           XSetWMProtocols && XSetWMNormalHints && XMapRaised && XSetWMHints && XPending &&
           XNextEvent && XLookupKeysym && XFlush && XCreateGC && XFreeGC && XCreateImage &&
           XPutImage;
  }
};

// The connection's display went away: Xlib marks it dead and its calls
// return at once; the box gives up.  Without this handler Xlib would end
// the process.
void OnConnectionLost(Display*, void* lost)
{
  *static_cast<bool*>(lost) = true;
}

// Whether the box's pixels (cairo's, 32 bits each: 8 of red, green and
// blue from the highest) go to the screen as they are.
bool TakesCairoPixels(Display* display)
{
  const int screen = DefaultScreen(display);
  const Visual* visual = DefaultVisual(display, screen);
  return DefaultDepth(display, screen) >= 24 && visual->red_mask == 0xFF0000 &&
         visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

// The share of the screen the box may take at most.
constexpr int kWidestPercent = 75;
constexpr int kHighestPercent = 85;
// How long a wait for the display lasts before a stop signal is looked at.
constexpr int kPollMilliseconds = 50;

// The fonts of the box, as the game's 2D text takes them: the data
// folder's, or the system's without them.  A report that making them
// gives (a font file that cannot be read) is logged, never asked: it would
// ask through a box again.
std::unique_ptr<TextFactory2D> BoxFonts()
{
  const CaughtReports caught;
  std::string error;
  std::unique_ptr<TextFactory2D> fonts = TextFactory2D::Create(
    Util::File::GetDataDirectory() + "Fonts/", Util::GetAppDataDirectory() + "FontCache/", &error);
  if (!fonts)
    fonts = TextFactory2D::Create(std::string(), std::string(), &error);
  return fonts;
}

// A window of its own on a connection of its own, showing the view.
class BoxWindow
{
public:
  BoxWindow(const Xlib& xlib, Display* display, const std::string& caption,
            const MessageBoxView& view)
    : m_Xlib(xlib), m_Display(display), m_View(view)
  {
    m_Xlib.XSetIOErrorExitHandler(m_Display, &OnConnectionLost, &m_Lost);
    const int screen = DefaultScreen(m_Display);
    const int left = std::max(0, (DisplayWidth(m_Display, screen) - view.Width()) / 2);
    const int top = std::max(0, (DisplayHeight(m_Display, screen) - view.Height()) / 2);
    m_Window = m_Xlib.XCreateSimpleWindow(
      m_Display, RootWindow(m_Display, screen), left, top, static_cast<unsigned>(view.Width()),
      static_cast<unsigned>(view.Height()), 0, BlackPixel(m_Display, screen),
      WhitePixel(m_Display, screen));
    m_Xlib.XSelectInput(m_Display, m_Window,
                        ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                          ButtonReleaseMask);
    // The title as written (UTF-8), the window a dialog of fixed size.
    const ::Atom utf8 = Intern("UTF8_STRING");
    const auto* title = reinterpret_cast<const unsigned char*>(caption.data());
    const int length = static_cast<int>(caption.size());
    m_Xlib.XChangeProperty(m_Display, m_Window, Intern("_NET_WM_NAME"), utf8, 8, PropModeReplace,
                           title, length);
    m_Xlib.XChangeProperty(m_Display, m_Window, XA_WM_NAME, utf8, 8, PropModeReplace, title,
                           length);
    const ::Atom dialog = Intern("_NET_WM_WINDOW_TYPE_DIALOG");
    m_Xlib.XChangeProperty(m_Display, m_Window, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                           PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
    m_Close = Intern("WM_DELETE_WINDOW");
    m_Xlib.XSetWMProtocols(m_Display, m_Window, &m_Close, 1);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = left;
    hints.y = top;
    hints.min_width = hints.max_width = view.Width();
    hints.min_height = hints.max_height = view.Height();
    m_Xlib.XSetWMNormalHints(m_Display, m_Window, &hints);
    // The window manager gives the box the keyboard.
    XWMHints input{};
    input.flags = InputHint;
    input.input = True;
    m_Xlib.XSetWMHints(m_Display, m_Window, &input);
    // Drawn in the program's memory, then put onto the window.
    m_Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, view.Width(), view.Height());
    m_Gc = m_Xlib.XCreateGC(m_Display, m_Window, 0, nullptr);
    m_Xlib.XMapRaised(m_Display, m_Window);
    m_Xlib.XFlush(m_Display);
  }
  ~BoxWindow()
  {
    cairo_surface_destroy(m_Surface);
    if (!m_Lost)
    {
      m_Xlib.XFreeGC(m_Display, m_Gc);
      m_Xlib.XDestroyWindow(m_Display, m_Window);
      m_Xlib.XFlush(m_Display);
    }
  }
  BoxWindow(const BoxWindow&) = delete;
  BoxWindow& operator=(const BoxWindow&) = delete;

  // Waits for the answer; none when a stop signal or the display's end
  // came first.
  std::optional<int> Answer(const std::vector<Button>& buttons)
  {
    for (;;)
    {
      while (!m_Lost && m_Xlib.XPending(m_Display) > 0)
      {
        XEvent event;
        m_Xlib.XNextEvent(m_Display, &event);
        if (const std::optional<int> answer = Take(event, buttons))
          return answer;
      }
      if (m_Lost || StopSignal::Pending())
        return std::nullopt;
      pollfd ready{ConnectionNumber(m_Display), POLLIN, 0};
      ::poll(&ready, 1, kPollMilliseconds);
    }
  }

private:
  ::Atom Intern(const char* name) const { return m_Xlib.XInternAtom(m_Display, name, False); }

  void Draw()
  {
    cairo_t* cr = cairo_create(m_Surface);
    m_View.Draw(cr, m_Pressed);
    cairo_destroy(cr);
    cairo_surface_flush(m_Surface);
    const int screen = DefaultScreen(m_Display);
    const int width = cairo_image_surface_get_width(m_Surface);
    const int height = cairo_image_surface_get_height(m_Surface);
    XImage* image =
      m_Xlib.XCreateImage(m_Display, DefaultVisual(m_Display, screen),
                          static_cast<unsigned>(DefaultDepth(m_Display, screen)), ZPixmap, 0,
                          reinterpret_cast<char*>(cairo_image_surface_get_data(m_Surface)),
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                          cairo_image_surface_get_stride(m_Surface));
    if (!image)
      return;
    // The pixels are words of this machine's byte order; Xlib turns them
    // into the server's.
    const std::uint32_t one = 1;
    image->byte_order = *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
    m_Xlib.XPutImage(m_Display, m_Window, m_Gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height));
    // The pixels stay the surface's.
    image->data = nullptr;
    image->f.destroy_image(image);
    m_Xlib.XFlush(m_Display);
  }

  // What the event answers, if anything.
  std::optional<int> Take(XEvent& event, const std::vector<Button>& buttons)
  {
    switch (event.type)
    {
    case Expose:
      if (event.xexpose.count == 0)
        Draw();
      break;
    case KeyPress: m_KeyPressed = m_Xlib.XLookupKeysym(&event.xkey, 0); break;
    case KeyRelease: {
      // A key answers when it is let go, once it went down in this box: a
      // key held from the box before does not answer this one.
      const KeySym key = m_Xlib.XLookupKeysym(&event.xkey, 0);
      if (key != m_KeyPressed)
        break;
      for (std::size_t i = 0; i < buttons.size(); ++i)
        if (((key == XK_Return || key == XK_KP_Enter) && buttons[i].returnKey) ||
            (key == XK_Escape && buttons[i].escapeKey))
          return static_cast<int>(i);
      break;
    }
    case ButtonPress:
      if (event.xbutton.button == Button1)
      {
        m_Pressed = m_View.ButtonAt(event.xbutton.x, event.xbutton.y);
        Draw();
      }
      break;
    case ButtonRelease:
      if (event.xbutton.button == Button1 && m_Pressed >= 0)
      {
        const int pressed = m_Pressed;
        m_Pressed = -1;
        Draw();
        if (m_View.ButtonAt(event.xbutton.x, event.xbutton.y) == pressed)
          return pressed;
      }
      break;
    case ClientMessage:
      if (static_cast<::Atom>(event.xclient.data.l[0]) == m_Close)
        return -1;
      break;
    default: break;
    }
    return std::nullopt;
  }

  const Xlib& m_Xlib;
  Display* m_Display;
  const MessageBoxView& m_View;
  ::Window m_Window = 0;
  ::Atom m_Close = 0;
  cairo_surface_t* m_Surface = nullptr;
  GC m_Gc = nullptr;
  int m_Pressed = -1;
  KeySym m_KeyPressed = NoSymbol;
  bool m_Lost = false;
};
}

std::optional<int> Ask(const std::string& caption, const std::string& text,
                       const std::vector<Button>& buttons)
{
  if (StopSignal::Pending())
    return std::nullopt;
  const Xlib xlib;
  if (!xlib.Complete())
    return std::nullopt;
  Display* display = xlib.XOpenDisplay(nullptr);
  if (!display)
    return std::nullopt;
  std::optional<int> answer;
  if (!TakesCairoPixels(display))
  {
    xlib.XCloseDisplay(display);
    return answer;
  }
  if (const std::unique_ptr<TextFactory2D> fonts = BoxFonts())
  {
    const int screen = DefaultScreen(display);
    std::vector<std::string> labels;
    for (const Button& button : buttons)
      labels.push_back(button.label);
    const MessageBoxView view(*fonts, text, std::move(labels),
                              DisplayWidth(display, screen) * kWidestPercent / 100,
                              DisplayHeight(display, screen) * kHighestPercent / 100);
    BoxWindow window(xlib, display, caption, view);
    answer = window.Answer(buttons);
  }
  xlib.XCloseDisplay(display);
  return answer;
}
}
