#include "platform/DisplayLoss.h"

#include "core/GameLog.h"
#include "platform/StopSignal.h"
#include "platform/XlibFunction.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <string>

namespace Platform::DisplayLoss
{
namespace
{
std::atomic<bool> g_Lost{false};

std::atomic<bool> g_Refused{false};

using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
using SetErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using SetProtocolHandler = XErrorHandler (*)(XErrorHandler);
using GetErrorText = int (*)(Display*, int, char*, int);

// Xlib's I/O error handler (one for the process), called first: Xlib's own
// ends the process on the spot; this one returns, so that the display's
// exit handler comes next.
int OnIOError(Display*)
{
  return 0;
}

// Xlib's I/O error exit handler, called after its error handler: logs the
// loss, asks for a stop and returns, which leaves the display dead and the
// process running.
void OnDisplayLost(Display* display, void*)
{
  if (g_Lost.exchange(true))
    return;
  const char* name = display ? DisplayString(display) : nullptr;
  GameLog::Get().Write("WARNING",
                       std::string("The display ") + (name ? name : "") +
                         " went away (its X connection broke); the game ends through its "
                         "shutdown.",
                       nullptr, nullptr, 0);
  StopSignal::Request();
}

GetErrorText g_GetErrorText = nullptr;

// Xlib's protocol error handler: a request the server refused (the game's
// window destroyed by another program, for one).  Xlib's own handler prints
// the error and ends the process from inside the call that met it; this one
// logs the first error, asks for a stop and returns, so that the frame ends
// and the game goes through its shutdown.  Later errors (the rest of the
// frame and the shutdown meet the same gone window) are quiet.
int OnProtocolError(Display* display, XErrorEvent* error)
{
  if (!error || g_Refused.exchange(true))
    return 0;
  char text[256] = "unknown error";
  // The text is looked up in Xlib's tables; no request reaches the server.
  if (g_GetErrorText)
    g_GetErrorText(display, error->error_code, text, sizeof(text));
  const char* name = display ? DisplayString(display) : nullptr;
  GameLog::Get().Write(
    "WARNING",
    std::string("The display ") + (name ? name : "") + " refused a request of the game (" + text +
      ", request " + std::to_string(error->request_code) + "." + std::to_string(error->minor_code) +
      "); the game ends through its shutdown.",
    nullptr, nullptr, 0);
  StopSignal::Request();
  return 0;
}
}

bool Watch(SDL_Window* window)
{
  if (!window)
    return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      !info.info.x11.display)
    return false;
  // XSetIOErrorExitHandler came with Xlib 1.7.
  const auto setExit = XlibFunction<SetExitHandler>("XSetIOErrorExitHandler");
  const auto setError = XlibFunction<SetErrorHandler>("XSetIOErrorHandler");
  const auto setProtocol = XlibFunction<SetProtocolHandler>("XSetErrorHandler");
  if (!setExit || !setError || !setProtocol)
    return false;
  setExit(info.info.x11.display, &OnDisplayLost, nullptr);
  setError(&OnIOError);
  g_GetErrorText = XlibFunction<GetErrorText>("XGetErrorText");
  setProtocol(&OnProtocolError);
  return true;
}
}
