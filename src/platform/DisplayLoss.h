#pragma once

struct SDL_Window;

// The display going away under the game (the X server ends, or the
// connection to it breaks) ends the game through its normal shutdown, as a
// stop signal does, so that what the shutdown writes is kept.
//
// Xlib meets a broken connection inside whatever call of the windowing
// library was running and then calls the display's I/O error handlers; its
// default ends the process with exit(1) from there, past the shutdown.  A
// handler can neither return into that call with the connection usable nor
// safely leave it by a jump or an exception (the frames between are C
// code holding the display's state), and running the whole shutdown inside
// it would reach Xlib again from within Xlib.  So the watch installs the
// display's I/O error exit handler (Xlib 1.7 and later), which may return:
// it logs the loss once and asks for a stop (Platform::StopSignal::Request).
// Xlib marks the display dead, its later calls return at once without
// reaching the server, and the frame loop takes the stop at the end of the
// frame and runs the shutdown.  The other drivers (offscreen, Wayland) and
// an Xlib without the exit handler are left as they are.
namespace Platform::DisplayLoss
{
// Watches the X display of the window; false when there is none to watch.
bool Watch(SDL_Window* window);
}
