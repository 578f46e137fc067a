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

// XSetIOErrorExitHandler of the Xlib the windowing library loaded; null
// when it loaded none or one older than 1.7.
SetExitHandler FindSetExitHandler()
{
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib)
    return nullptr;
  const auto set = reinterpret_cast<SetExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  // The library stays loaded: the windowing library holds it too.
  dlclose(xlib);
  return set;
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
  const SetExitHandler set = FindSetExitHandler();
  if (!set)
    return false;
  set(info.info.x11.display, &OnDisplayLost, nullptr);
  return true;
}
}
