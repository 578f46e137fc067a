#pragma once
#include <dlfcn.h>

namespace Platform
{
// A function of the Xlib that the windowing library loaded; null when it
// loaded none (another video driver), or one without the function.  The
// game links no Xlib of its own: it reaches the X server only where the
// windowing library does.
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
