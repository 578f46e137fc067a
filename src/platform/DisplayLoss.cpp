#include "platform/DisplayLoss.h"

#include "core/GameLog.h"
#include "platform/StopSignal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <dlfcn.h>
#include <string>

namespace Platform::DisplayLoss
{
namespace
{
std::atomic<bool> g_Lost{false};

using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
using SetErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);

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

// A function of the Xlib the windowing library loaded; null when it loaded
// none, or one without the function.
template <class Function>
Function XlibFunction(const char* name)
{
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib)
    return nullptr;
  const auto function = reinterpret_cast<Function>(dlsym(xlib, name));
  // The library stays loaded: the windowing library holds it too.
  dlclose(xlib);
  return function;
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
  if (!setExit || !setError)
    return false;
  setExit(info.info.x11.display, &OnDisplayLost, nullptr);
  setError(&OnIOError);
  return true;
}
}
