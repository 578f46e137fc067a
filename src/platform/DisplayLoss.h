#pragma once

struct SDL_Window;

// The display going away under the game (the X server ends, or the
// connection to it breaks) ends the game through its normal shutdown, as a
// stop signal does, so that what the shutdown writes is kept.
//
// Xlib meets a broken connection inside whatever call of the windowing
// library was running and then calls its I/O error handler and the
// display's I/O error exit handler; its defaults end the process with
// exit(1) from there, past the shutdown.  A handler can neither make the
// connection usable again nor safely leave that call by a jump or an
// exception (the frames between are C code holding the display's state),
// and running the whole shutdown inside it would reach Xlib again from
// within Xlib.  So the watch installs an I/O error handler that returns and
// the window display's exit handler (Xlib 1.7 and later), which may return
// too: it logs the loss once and asks for a stop
// (Platform::StopSignal::Request).  Xlib marks the display dead, its later
// calls return at once without reaching the server, and the frame loop
// takes the stop at the end of the frame and runs the shutdown.  A
// connection the windowing library opens for itself keeps Xlib's exit
// handler; the frames and the shutdown do not reach it.  A request the
// server refuses (the window destroyed by another program) would likewise
// end the process in Xlib's default protocol error handler: the watch's
// handler logs the first such error, asks for a stop and returns.  The
// windowing library's own short-lived handlers, which expect an error, put
// the watch's back when they are done.  The other drivers (offscreen,
// Wayland) and an Xlib without the exit handler are left as they are.
namespace Platform::DisplayLoss
{
// Watches the X display of the window; false when there is none to watch.
bool Watch(SDL_Window* window);
}
