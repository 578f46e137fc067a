#include "platform/X11Clipboard.h"

#include "platform/XlibFunction.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstring>

namespace Platform::X11Clipboard
{
namespace
{
// The Xlib functions the read uses, from the Xlib the windowing library
// loaded.
struct Xlib
{
// Only the function's type is taken from the header: the game links no Xlib.
#define EH_XLIB_FUNCTION(name) decltype(&::name) name = XlibFunction<decltype(&::name)>(#name)
  EH_XLIB_FUNCTION(XOpenDisplay);
  EH_XLIB_FUNCTION(XCloseDisplay);
  EH_XLIB_FUNCTION(XSetIOErrorExitHandler);
  EH_XLIB_FUNCTION(XInternAtom);
  EH_XLIB_FUNCTION(XGetSelectionOwner);
  EH_XLIB_FUNCTION(XCreateSimpleWindow);
  EH_XLIB_FUNCTION(XDestroyWindow);
  EH_XLIB_FUNCTION(XSelectInput);
  EH_XLIB_FUNCTION(XConvertSelection);
  EH_XLIB_FUNCTION(XFlush);
  EH_XLIB_FUNCTION(XCheckIfEvent);
  EH_XLIB_FUNCTION(XGetWindowProperty);
  EH_XLIB_FUNCTION(XFree);
#undef EH_XLIB_FUNCTION

  bool Complete() const
  {
    return XOpenDisplay && XCloseDisplay && XSetIOErrorExitHandler && XInternAtom &&
           XGetSelectionOwner && XCreateSimpleWindow && XDestroyWindow && XSelectInput &&
           XConvertSelection && XFlush && XCheckIfEvent && XGetWindowProperty && XFree;
  }
};

// The connection's display went away: Xlib marks it dead and its calls
// return at once; the read gives up.  Without this handler Xlib would end
// the process.
void OnConnectionLost(Display*, void* lost)
{
  *static_cast<bool*>(lost) = true;
}

// The event a wait looks for: of the window, of the type, and for a
// property change, the new value of the property.
struct Wanted
{
  Window window;
  int type;
  Atom property;
};

Bool IsWanted(Display*, XEvent* event, XPointer data)
{
  const Wanted& wanted = *reinterpret_cast<const Wanted*>(data);
  if (event->xany.window != wanted.window || event->type != wanted.type)
    return False;
  if (event->type == PropertyNotify)
    return event->xproperty.atom == wanted.property && event->xproperty.state == PropertyNewValue;
  return True;
}

// A connection of its own to the display, with a window of its own that
// receives the clipboard's text in one of its properties.
class Connection
{
public:
  explicit Connection(const Xlib& xlib) : m_Xlib(xlib), m_Display(xlib.XOpenDisplay(nullptr))
  {
    if (!m_Display)
      return;
    m_Xlib.XSetIOErrorExitHandler(m_Display, &OnConnectionLost, &m_Lost);
    m_Window =
      m_Xlib.XCreateSimpleWindow(m_Display, DefaultRootWindow(m_Display), 0, 0, 1, 1, 0, 0, 0);
    m_Xlib.XSelectInput(m_Display, m_Window, PropertyChangeMask);
    m_Property = Intern("EMBERHOLLOW_CLIPBOARD");
  }
  ~Connection()
  {
    if (!m_Display)
      return;
    if (!m_Lost)
      m_Xlib.XDestroyWindow(m_Display, m_Window);
    m_Xlib.XCloseDisplay(m_Display);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Open() const { return m_Display != nullptr && !m_Lost; }
  ::Atom Intern(const char* name) const { return m_Xlib.XInternAtom(m_Display, name, False); }
  ::Window Owner(::Atom selection) const { return m_Xlib.XGetSelectionOwner(m_Display, selection); }

  // Asks the holder of the selection for its text as `target`, into the
  // window's property.
  void Ask(::Atom selection, ::Atom target)
  {
    m_Xlib.XConvertSelection(m_Display, selection, target, m_Property, m_Window, CurrentTime);
    m_Xlib.XFlush(m_Display);
  }

  // Waits for an event of the window of the type (for a property change,
  // a new value of the property); false when none came in time.
  bool WaitFor(int type, XEvent& event)
  {
    Wanted wanted{m_Window, type, m_Property};
    const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kSecondsWithoutAnswer);
    for (;;)
    {
      if (m_Xlib.XCheckIfEvent(m_Display, &event, &IsWanted, reinterpret_cast<XPointer>(&wanted)))
        return true;
      if (m_Lost || std::chrono::steady_clock::now() >= deadline)
        return false;
      // The game holds the clipboard itself after a copy: the windowing
      // library answers for it from its own events.
      SDL_PumpEvents();
      pollfd ready{ConnectionNumber(m_Display), POLLIN, 0};
      ::poll(&ready, 1, 10);
    }
  }

  // Takes the property's value and deletes it (which asks an increment's
  // holder for the next one); false when it could not be read.
  bool Take(::Atom& type, std::string& value)
  {
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units: as much as there is.
    if (m_Xlib.XGetWindowProperty(m_Display, m_Window, m_Property, 0, 0x1FFFFFFF, True,
                                  AnyPropertyType, &type, &format, &items, &after,
                                  &data) != Success)
      return false;
    value.clear();
    if (data && format == 8)
      value.assign(reinterpret_cast<const char*>(data), items);
    if (data)
      m_Xlib.XFree(data);
    return true;
  }

private:
  const Xlib& m_Xlib;
  Display* m_Display;
  bool m_Lost = false;
  ::Window m_Window = 0;
  ::Atom m_Property = 0;
};

std::string NoAnswer()
{
  return "the program that holds it did not hand it over within " +
         std::to_string(kSecondsWithoutAnswer) + " seconds";
}
}

Outcome ReadText(std::string& text, std::string& why)
{
  text.clear();
  why.clear();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0)
    return Outcome::NotX11;
  // Looked up at each read: the windowing library loads Xlib anew when its
  // video starts again.
  const Xlib xlib;
  if (!xlib.Complete())
    return Outcome::NotX11;
  Connection connection(xlib);
  if (!connection.Open())
  {
    why = "its display could not be reached";
    return Outcome::Failed;
  }
  const Atom clipboard = connection.Intern("CLIPBOARD");
  if (connection.Owner(clipboard) == None)
    return Outcome::Read;
  connection.Ask(clipboard, connection.Intern("UTF8_STRING"));
  XEvent event;
  if (!connection.WaitFor(SelectionNotify, event))
  {
    why = NoAnswer();
    return Outcome::Failed;
  }
  // No property: the holder has no text to give (an image, say).
  if (event.xselection.property == None)
    return Outcome::Read;
  Atom type = None;
  std::string part;
  if (!connection.Take(type, part))
  {
    why = NoAnswer();
    return Outcome::Failed;
  }
  if (type != connection.Intern("INCR"))
  {
    text.swap(part);
    return Outcome::Read;
  }
  // In increments: the deleted property asked for the first; each new
  // value is the next, until an empty one ends the text.  A property that
  // is gone already was announced before the transfer began (the holder's
  // INCR itself).
  for (;;)
  {
    if (!connection.WaitFor(PropertyNotify, event) || !connection.Take(type, part))
    {
      text.clear();
      why = NoAnswer();
      return Outcome::Failed;
    }
    if (type == None)
      continue;
    if (part.empty())
      return Outcome::Read;
    text += part;
  }
}
}
