#pragma once
#include "platform/Window.h"

#include <cstddef>

// The desktop clipboard's text read on X from the program that holds it,
// within bounds (ReadClipboardText).  The windowing library's own read
// takes only what the holder hands over in one piece: a holder hands a long
// text (from about a megabyte with the usual tools) in increments (the INCR
// transfer of the X clipboard conventions), of which that read gives an
// empty text; and it waits for them without end.  This read opens a
// connection of its own to the window's display, asks for the text as
// UTF-8 and takes every increment until the holder says it is done, the
// text passes the most bytes it takes (it asks the display for no more of
// a piece than it would keep) or the read's seconds are over.  It takes
// the answer by its type: UTF-8 text as it is, Latin-1 (STRING) and
// compound text (as Xlib converts it) converted to UTF-8, and nothing of
// any other type or of items of more than a byte, nor of increments that
// end before the bytes their holder announced.  While it waits, the
// windowing library's events are handled, so that the game answers for
// itself when the text it copied is asked for.
namespace Platform::X11Clipboard
{
// Reads the clipboard's text into `read` as ReadClipboardText does; false
// when the window is on no X display (another video driver): the windowing
// library reads the clipboard then.
bool Read(std::size_t mostBytes, ClipboardRead& read);
}
