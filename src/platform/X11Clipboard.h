#pragma once
#include <string>

// The desktop clipboard's text read on X from the program that holds it,
// however long it is.  The windowing library's own read takes only what
// the holder hands over in one piece: a holder hands a long text (from
// about a megabyte with the usual tools) in increments (the INCR transfer
// of the X clipboard conventions), of which that read gives an empty text.
// This read opens a connection of its own to the window's display, asks
// for the text as UTF-8 and takes every increment until the holder says it
// is done.  While it waits, the windowing library's events are handled, so
// that the game answers for itself when the text it copied is asked for.
namespace Platform::X11Clipboard
{
enum class Outcome
{
  // `text` holds the clipboard's text (empty when it holds none).
  Read,
  // The window is on no X display (another video driver): the windowing
  // library reads the clipboard.
  NotX11,
  // The holder gave no text in time, or the display could not be reached;
  // `why` says so in words that follow "the clipboard's text could not be
  // read: ".
  Failed,
};

// How long the read waits for the holder's next answer before it gives up
// (a holder that hangs would hold the game's frame).
constexpr unsigned kSecondsWithoutAnswer = 3;

Outcome ReadText(std::string& text, std::string& why);
}
