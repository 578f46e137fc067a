#include "platform/X11Clipboard.h"

#include "core/Utf8.h"
#include "platform/XlibFunction.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>

namespace Platform::X11Clipboard
{
namespace
{
using Clock = std::chrono::steady_clock;
using Outcome = ClipboardRead::Outcome;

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
  EH_XLIB_FUNCTION(XDeleteProperty);
  EH_XLIB_FUNCTION(XFree);
  EH_XLIB_FUNCTION(XGetAtomName);
  EH_XLIB_FUNCTION(Xutf8TextPropertyToTextList);
  EH_XLIB_FUNCTION(XFreeStringList);
#undef EH_XLIB_FUNCTION

  bool Complete() const
  {
    return XOpenDisplay && XCloseDisplay && XSetIOErrorExitHandler && XInternAtom &&
           XGetSelectionOwner && XCreateSimpleWindow && XDestroyWindow && XSelectInput &&
           XConvertSelection && XFlush && XCheckIfEvent && XGetWindowProperty && XDeleteProperty &&
           XFree && XGetAtomName && Xutf8TextPropertyToTextList && XFreeStringList;
  }
};

// The connection's display went away: Xlib marks it dead and its calls
// return at once; the read gives up.  Without this handler Xlib would end
// the process.
void OnConnectionLost(Display*, void* lost)
{
  *static_cast<bool*>(lost) = true;
}

// The event of the window a wait looks for: of the type, and for a
// property change, the new value of the property.
struct Wanted
{
  int type;
  ::Atom property;
};

bool IsWanted(const XEvent& event, const Wanted& wanted)
{
  if (event.type != wanted.type)
    return false;
  if (event.type == PropertyNotify)
    return event.xproperty.atom == wanted.property && event.xproperty.state == PropertyNewValue;
  return true;
}

// How the bytes of an answer's type become UTF-8 text.
enum class Encoding
{
  // The type is no text.
  NoText,
  // UTF-8 already.
  Utf8,
  // Latin-1, a character a byte (STRING, by the X clipboard conventions).
  Latin1,
  // As the X library converts it (COMPOUND_TEXT, TEXT).
  XLibrary,
};

// A media type of UTF-8 text: text/plain with the charset utf-8 (its
// letters in either case, blanks around the ';' allowed).
bool IsUtf8MediaType(const std::string& type)
{
  std::string plain;
  for (const char c : type)
    if (c != ' ')
      plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return plain == "text/plain;charset=utf-8";
}

Encoding EncodingOf(const std::string& type)
{
  if (type == "UTF8_STRING" || IsUtf8MediaType(type))
    return Encoding::Utf8;
  if (type == "STRING")
    return Encoding::Latin1;
  if (type == "COMPOUND_TEXT" || type == "TEXT")
    return Encoding::XLibrary;
  return Encoding::NoText;
}

std::string Latin1ToUtf8(const std::string& latin1)
{
  std::string text;
  text.reserve(latin1.size());
  for (const char c : latin1)
    Util::AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

// Every event of the window.
Bool OfWindow(Display*, XEvent* event, XPointer window)
{
  return event->xany.window == *reinterpret_cast<const ::Window*>(window) ? True : False;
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
  // The atom's name (empty when the display does not know it).
  std::string Name(::Atom atom) const
  {
    char* name = m_Xlib.XGetAtomName(m_Display, atom);
    const std::string named = name ? name : "";
    if (name)
      m_Xlib.XFree(name);
    return named;
  }
  // The bytes of a text of the type as the X library converts them to
  // UTF-8 (a list of texts joined by the zero bytes that parted them);
  // false when it could not convert every character.
  bool ConvertedToUtf8(const std::string& bytes, ::Atom type, std::string& text) const
  {
    XTextProperty property;
    property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    property.encoding = type;
    property.format = 8;
    property.nitems = bytes.size();
    char** list = nullptr;
    int count = 0;
    const int result = m_Xlib.Xutf8TextPropertyToTextList(m_Display, &property, &list, &count);
    text.clear();
    for (int i = 0; list && i < count; ++i)
    {
      if (i > 0)
        text += '\0';
      text += list[i];
    }
    if (list)
      m_Xlib.XFreeStringList(list);
    return result == Success;
  }
  ::Window Owner(::Atom selection) const { return m_Xlib.XGetSelectionOwner(m_Display, selection); }

  // Asks the holder of the selection for its text as `target`, into the
  // window's property.
  void Ask(::Atom selection, ::Atom target)
  {
    m_Xlib.XConvertSelection(m_Display, selection, target, m_Property, m_Window, CurrentTime);
    m_Xlib.XFlush(m_Display);
  }

  // Waits for an event of the window of the type (for a property change,
  // a new value of the property) until the holder's answer is late or the
  // read's end comes; Outcome::Whole when it came.
  Outcome WaitFor(int type, XEvent& event, Clock::time_point readEnd)
  {
    const Wanted wanted{type, m_Property};
    const auto answerEnd = Clock::now() + std::chrono::seconds(kClipboardAnswerSeconds);
    for (;;)
    {
      if (Clock::now() >= readEnd)
        return Outcome::TooSlow;
      // Every event of the window leaves the queue, those not waited for
      // (the read's own deletions, a holder's needless changes) dropped,
      // so that a holder that changes the property without end does not
      // fill the queue.
      while (
        m_Xlib.XCheckIfEvent(m_Display, &event, &OfWindow, reinterpret_cast<XPointer>(&m_Window)))
        if (IsWanted(event, wanted))
          return Outcome::Whole;
      if (m_Lost)
        return Outcome::Unreachable;
      if (Clock::now() >= answerEnd)
        return Outcome::NoAnswer;
      // The game holds the clipboard itself after a copy: the windowing
      // library answers for it from its own events.
      SDL_PumpEvents();
      pollfd ready{ConnectionNumber(m_Display), POLLIN, 0};
      ::poll(&ready, 1, 10);
    }
  }

  // What the window's property held when it was looked at.
  struct Piece
  {
    // None when there was no property (it was deleted already).
    ::Atom type = None;
    // The bits of its items (8 for text).
    int format = 0;
    // Its length in bytes.
    std::size_t size = 0;
    // Its first item, of a value of 32-bit items (the bytes an INCR
    // announces).
    unsigned long first = 0;
    // Whether it is gone: read whole and deleted in one request, which
    // asks an increment's holder for the next one.
    bool deleted = false;
  };

  // Takes the property's value, when it is at most `most` bytes long, and
  // deletes it; of a longer value only its length is learnt, and it stays
  // (unless it ends within the 32-bit unit that tells it is longer).
  // False when it could not be read.
  bool Take(std::string& value, std::size_t most, Piece& piece)
  {
    value.clear();
    // The length is counted in 32-bit units: a unit more than `most`
    // tells a longer value.
    return Look(static_cast<long>(std::min<std::size_t>(most / 4 + 1, 0x1FFFFFFF)), most, value,
                piece);
  }

  // Learns the property's length and deletes it unread; false when it
  // could not be read.
  bool Drop(Piece& piece)
  {
    std::string none;
    if (!Look(0, 0, none, piece))
      return false;
    if (piece.type != None && !piece.deleted)
      Delete();
    piece.deleted = piece.type != None;
    return true;
  }

  void Delete()
  {
    m_Xlib.XDeleteProperty(m_Display, m_Window, m_Property);
    m_Xlib.XFlush(m_Display);
  }

private:
  // Reads `units` 32-bit units of the property's value (deleting it when
  // they hold it whole) and keeps its 8-bit text when it is at most `most`
  // bytes long.
  bool Look(long units, std::size_t most, std::string& value, Piece& piece)
  {
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    piece = Piece();
    if (m_Xlib.XGetWindowProperty(m_Display, m_Window, m_Property, 0, units, True, AnyPropertyType,
                                  &piece.type, &format, &items, &after, &data) != Success)
      return false;
    piece.format = format;
    piece.size = items * static_cast<unsigned long>(format / 8) + after;
    piece.deleted = piece.type != None && after == 0;
    if (data && format == 8 && piece.size <= most)
      value.assign(reinterpret_cast<const char*>(data), items);
    // Xlib hands 32-bit items over as longs.
    if (data && format == 32 && items > 0)
      piece.first = *reinterpret_cast<const unsigned long*>(data);
    if (data)
      m_Xlib.XFree(data);
    return true;
  }

  const Xlib& m_Xlib;
  Display* m_Display;
  bool m_Lost = false;
  ::Window m_Window = 0;
  ::Atom m_Property = 0;
};

// The bytes the text may still take before it is longer than `most`.
std::size_t Left(const std::string& text, std::size_t most)
{
  return most - std::min(most, text.size());
}

// Whether a piece of the answer is text, and how it becomes UTF-8; one
// that is none is the read's outcome, named by its type.
bool IsText(const Connection& connection, const Connection::Piece& piece, Encoding& encoding,
            ClipboardRead& read)
{
  const std::string type = connection.Name(piece.type);
  encoding = piece.format == 8 ? EncodingOf(type) : Encoding::NoText;
  if (encoding != Encoding::NoText)
    return true;
  read.outcome = Outcome::NotText;
  read.what = type;
  read.format = piece.format;
  return false;
}

// The bytes of the answer (of the type) as UTF-8 text, when it is at most
// `mostBytes` long; the read's outcome says otherwise.
void TakeText(const Connection& connection, std::string& bytes, ::Atom type, Encoding encoding,
              std::size_t mostBytes, ClipboardRead& read)
{
  std::string text;
  if (encoding == Encoding::Utf8)
    text.swap(bytes);
  else if (encoding == Encoding::Latin1)
    text = Latin1ToUtf8(bytes);
  else if (!connection.ConvertedToUtf8(bytes, type, text))
  {
    read.outcome = Outcome::NotConverted;
    read.what = connection.Name(type);
    return;
  }
  std::string().swap(bytes);
  if (text.size() > mostBytes)
  {
    read.outcome = Outcome::TooLong;
    read.bytes = text.size();
    return;
  }
  read.outcome = Outcome::Whole;
  read.text.swap(text);
}
}

bool Read(std::size_t mostBytes, ClipboardRead& read)
{
  read = ClipboardRead();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0)
    return false;
  // Looked up at each read: the windowing library loads Xlib anew when its
  // video starts again.
  const Xlib xlib;
  if (!xlib.Complete())
    return false;
  const auto readEnd = Clock::now() + std::chrono::seconds(kClipboardReadSeconds);
  Connection connection(xlib);
  if (!connection.Open())
  {
    read.outcome = Outcome::Unreachable;
    return true;
  }
  const ::Atom clipboard = connection.Intern("CLIPBOARD");
  if (connection.Owner(clipboard) == None)
    return true;
  connection.Ask(clipboard, connection.Intern("UTF8_STRING"));
  XEvent event;
  read.outcome = connection.WaitFor(SelectionNotify, event, readEnd);
  // No property: the holder has no text to give (an image, say).
  if (read.outcome != Outcome::Whole || event.xselection.property == None)
    return true;
  std::string part;
  Connection::Piece piece;
  if (!connection.Take(part, mostBytes, piece))
  {
    read.outcome = Outcome::Unreachable;
    return true;
  }
  Encoding encoding = Encoding::NoText;
  if (piece.type != connection.Intern("INCR"))
  {
    if (!IsText(connection, piece, encoding, read))
      return true;
    if (piece.size > mostBytes)
    {
      read.outcome = Outcome::TooLong;
      read.bytes = piece.size;
    }
    else
      TakeText(connection, part, piece.type, encoding, mostBytes, read);
    return true;
  }
  // The bytes the holder announced, at least.
  const std::size_t announced = piece.first;
  // The announcement deleted asks for the first piece.
  if (!piece.deleted)
    connection.Delete();
  // In increments: each new value is the next piece, until an empty one
  // ends the text.  A property that is gone already was announced before
  // the transfer began (the holder's INCR itself).  The text grows by no
  // piece that would make it longer than it may be, nor by one that is no
  // text (of another type than the first): from there on the pieces are
  // deleted unread, so that the holder finishes its transfer (a holder
  // left in the middle of one may answer nobody else) and the text's whole
  // length is known, until the read's end comes.  The bytes are text of
  // the first piece's type, converted once they are all there.
  std::size_t handed = 0;
  std::string bytes;
  ::Atom type = None;
  // What the read found once it refused the text (TooLong, NotText);
  // Whole while it takes it.
  Outcome refusal = Outcome::Whole;
  for (;;)
  {
    const bool refused = refusal != Outcome::Whole;
    read.outcome = connection.WaitFor(PropertyNotify, event, readEnd);
    if (read.outcome == Outcome::Whole &&
        !(refused ? connection.Drop(piece) : connection.Take(part, Left(bytes, mostBytes), piece)))
      read.outcome = Outcome::Unreachable;
    if (read.outcome != Outcome::Whole)
    {
      // Nothing of a text cut short is kept; one refused already stays so
      // when its holder does not finish in time.
      if (refused && read.outcome != Outcome::Unreachable)
        read.outcome = refusal;
      return true;
    }
    if (piece.type == None)
      continue;
    if (piece.size == 0)
    {
      read.outcome = refusal;
      if (refusal == Outcome::TooLong)
        read.bytes = handed;
      else if (!refused && handed < announced)
      {
        read.outcome = Outcome::CutShort;
        read.bytes = handed;
        read.announced = announced;
      }
      else if (!refused && type != None)
        TakeText(connection, bytes, type, encoding, mostBytes, read);
      return true;
    }
    handed += piece.size;
    if (refused)
      continue;
    if (type != None && (piece.type != type || piece.format != 8))
    {
      read.outcome = Outcome::NotText;
      read.what = connection.Name(piece.type);
      read.format = piece.format;
    }
    else if (type == None && IsText(connection, piece, encoding, read))
      type = piece.type;
    if (read.outcome == Outcome::Whole && piece.size > Left(bytes, mostBytes))
      read.outcome = Outcome::TooLong;
    if (read.outcome == Outcome::Whole)
      bytes += part;
    else
    {
      refusal = read.outcome;
      std::string().swap(bytes);
      if (!piece.deleted)
        connection.Delete();
    }
  }
}
}
