#include "platform/X11MessageBox.h"

#include "core/CaughtReports.h"
#include "core/Files.h"
#include "core/Utf8.h"
#include "platform/BoxGeometry.h"
#include "platform/MessageBoxView.h"
#include "platform/PixelMasks.h"
#include "platform/StopSignal.h"
#include "platform/Text2D.h"
#include "platform/XlibFunction.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

namespace Platform::X11MessageBox
{
namespace
{
// The Xlib functions the box uses, from the Xlib loaded with the windowing
// library.
struct Xlib
{
// Only the function's type is taken from the header: the game links no Xlib.
#define EH_XLIB_FUNCTION(name) decltype(&::name) name = XlibFunction<decltype(&::name)>(#name)
  EH_XLIB_FUNCTION(XOpenDisplay);
  EH_XLIB_FUNCTION(XCloseDisplay);
  EH_XLIB_FUNCTION(XSetIOErrorExitHandler);
  EH_XLIB_FUNCTION(XSetIOErrorHandler);
  EH_XLIB_FUNCTION(XSetErrorHandler);
  EH_XLIB_FUNCTION(XInternAtom);
  EH_XLIB_FUNCTION(XCreateSimpleWindow);
  EH_XLIB_FUNCTION(XDestroyWindow);
  EH_XLIB_FUNCTION(XSelectInput);
  EH_XLIB_FUNCTION(XChangeProperty);
  EH_XLIB_FUNCTION(XSetWMProtocols);
  EH_XLIB_FUNCTION(XSetWMNormalHints);
  EH_XLIB_FUNCTION(XMapRaised);
  EH_XLIB_FUNCTION(XSetWMHints);
  EH_XLIB_FUNCTION(XPending);
  EH_XLIB_FUNCTION(XNextEvent);
  EH_XLIB_FUNCTION(XLookupKeysym);
  EH_XLIB_FUNCTION(XFlush);
  EH_XLIB_FUNCTION(XCreateGC);
  EH_XLIB_FUNCTION(XFreeGC);
  EH_XLIB_FUNCTION(XCreateImage);
  EH_XLIB_FUNCTION(XPutImage);
  EH_XLIB_FUNCTION(XAllocColor);
  EH_XLIB_FUNCTION(XLoadQueryFont);
  EH_XLIB_FUNCTION(XFreeFont);
  EH_XLIB_FUNCTION(XSetFont);
  EH_XLIB_FUNCTION(XSetForeground);
  EH_XLIB_FUNCTION(XFillRectangle);
  EH_XLIB_FUNCTION(XDrawRectangle);
  EH_XLIB_FUNCTION(XDrawString16);
  EH_XLIB_FUNCTION(XSetClipRectangles);
  EH_XLIB_FUNCTION(XSetClipMask);
  EH_XLIB_FUNCTION(XCreatePixmap);
  EH_XLIB_FUNCTION(XFreePixmap);
  EH_XLIB_FUNCTION(XCopyArea);
#undef EH_XLIB_FUNCTION

  bool Complete() const
  {
    return XOpenDisplay && XCloseDisplay && XSetIOErrorExitHandler && XSetIOErrorHandler &&
           XSetErrorHandler &&
           XInternAtom && XCreateSimpleWindow && XDestroyWindow && XSelectInput &&
           XChangeProperty && XSetWMProtocols && XSetWMNormalHints && XMapRaised && XSetWMHints &&
           XPending && XNextEvent && XLookupKeysym && XFlush && XCreateGC && XFreeGC &&
           XCreateImage && XPutImage && XAllocColor && XLoadQueryFont && XFreeFont && XSetFont &&
           XSetForeground && XFillRectangle && XDrawRectangle && XDrawString16 &&
           XSetClipRectangles && XSetClipMask && XCreatePixmap && XFreePixmap && XCopyArea;
  }
};

// The connection's display went away: Xlib marks it dead and its calls
// return at once; the box gives up.  Without this handler Xlib would end
// the process.
void OnConnectionLost(Display*, void* lost)
{
  *static_cast<bool*>(lost) = true;
}

// Xlib calls one error handler for every connection of the process, on the
// thread that reads the connection.  An error on a box's own connection
// (a drawing into its window just as another program destroyed it) is no
// reason to end the game, as the windowing library's handler would: it is
// let go.  Errors on other connections go to the handler that was in place
// before.
thread_local Display* t_BoxConnection = nullptr;
std::atomic<XErrorHandler> g_OtherErrors{nullptr};

int OnError(Display* display, XErrorEvent* error)
{
  if (display == t_BoxConnection)
    return 0;
  const XErrorHandler other = g_OtherErrors.load();
  return other ? other(display, error) : 0;
}

// Xlib also calls one handler for a lost connection of any of them, and
// without one (or with its own) ends the process there and then, before
// the connection's own exit handler is asked.  A box's lost connection
// goes on to its exit handler, which marks it; every other connection's
// goes to the handler that was in place before, or, where there was none,
// on to its own exit handler, which ends the process as Xlib would.
std::atomic<XIOErrorHandler> g_OtherConnectionsLost{nullptr};

int OnConnectionError(Display* display)
{
  if (display == t_BoxConnection)
    return 0;
  const XIOErrorHandler other = g_OtherConnectionsLost.load();
  return other ? other(display) : 0;
}

// The box's connection to the display, with its errors let go while it is
// open.  The handler stays in place after it closes: another thread's box
// may still use it, and it hands on every other connection's errors.  A
// connection lost (the display gone, or its reply unreadable when memory
// runs out) is marked from its first call on: the box gives up, where Xlib
// would end the process from inside the box, running its exit handlers on
// whatever thread asked.
class Connection
{
public:
  explicit Connection(const Xlib& xlib)
    : m_Xlib(xlib), m_Display(xlib.XOpenDisplay(nullptr)), m_Outer(t_BoxConnection)
  {
    if (!m_Display)
      return;
    m_Xlib.XSetIOErrorExitHandler(m_Display, &OnConnectionLost, &m_Lost);
    const XErrorHandler before = m_Xlib.XSetErrorHandler(&OnError);
    if (before != &OnError)
      g_OtherErrors.store(before);
    const XIOErrorHandler lostBefore = m_Xlib.XSetIOErrorHandler(&OnConnectionError);
    if (lostBefore != &OnConnectionError)
      g_OtherConnectionsLost.store(lostBefore);
    t_BoxConnection = m_Display;
  }
  ~Connection()
  {
    if (!m_Display)
      return;
    m_Xlib.XCloseDisplay(m_Display);
    // A box shown while another waited on this thread gives it back.
    t_BoxConnection = m_Outer;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* Get() const { return m_Display; }
  // Set once the connection is lost; read while the box waits.
  const bool& Lost() const { return m_Lost; }

private:
  const Xlib& m_Xlib;
  Display* m_Display;
  Display* m_Outer;
  bool m_Lost = false;
};

// The pixels of colours (0xRRGGBB) on the display's visual: computed from
// its masks on a true-colour visual (at any depth), else taken from its
// colour map (the nearest of 4096 colours, or black or white when the map
// is full).
class ColourPixels
{
public:
  ColourPixels(const Xlib& xlib, Display* display)
    : m_Xlib(xlib), m_Display(display), m_Visual(DefaultVisual(display, DefaultScreen(display))),
      m_Masks(m_Visual->red_mask, m_Visual->green_mask, m_Visual->blue_mask)
  {
  }

  unsigned long Of(std::uint32_t rgb)
  {
    if (m_Visual->c_class == TrueColor)
      return m_Masks.PixelOf(rgb);
    // Four bits a channel keep the map from filling with the shades of
    // the text's smoothed edges.
    const std::uint32_t near = rgb & 0xF0F0F0;
    const auto found = m_Taken.find(near);
    if (found != m_Taken.end())
      return found->second;
    const int screen = DefaultScreen(m_Display);
    XColor colour{};
    colour.red = static_cast<unsigned short>(((near >> 16) & 0xFF) * 257);
    colour.green = static_cast<unsigned short>(((near >> 8) & 0xFF) * 257);
    colour.blue = static_cast<unsigned short>((near & 0xFF) * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    unsigned long pixel = 0;
    if (m_Xlib.XAllocColor(m_Display, DefaultColormap(m_Display, screen), &colour))
      pixel = colour.pixel;
    else
    {
      const unsigned light = ((near >> 16) & 0xFF) + ((near >> 8) & 0xFF) + (near & 0xFF);
      pixel = light >= 3 * 128 ? WhitePixel(m_Display, screen) : BlackPixel(m_Display, screen);
    }
    m_Taken.emplace(near, pixel);
    return pixel;
  }

private:
  const Xlib& m_Xlib;
  Display* m_Display;
  const Visual* m_Visual;
  PixelMasks m_Masks;
  std::map<std::uint32_t, unsigned long> m_Taken;
};

// The box's look as the server's fonts draw it: the colours of MessageBoxView.
constexpr std::uint32_t kBackground = 0xEDEDED;
constexpr std::uint32_t kInk = 0x1A1A1A;
constexpr std::uint32_t kButtonFace = 0xFFFFFF;
constexpr std::uint32_t kButtonPressed = 0xCCCCCC;
constexpr std::uint32_t kButtonEdge = 0x999999;
constexpr std::uint32_t kScrollTrack = 0xD9D9D9;
constexpr std::uint32_t kScrollThumb = 0x8C8C8C;

// What the box's window shows, drawn onto it.
class Face
{
public:
  virtual ~Face() = default;
  virtual const BoxGeometry& Geometry() const = 0;
  virtual int LineHeight() const = 0;
  // Draws the whole box into the window, the button `pressed` (-1: none)
  // pressed down, the text scrolled up by `scroll` pixels.
  virtual void Draw(::Window window, GC gc, int pressed, int scroll) = 0;
};

// The share of the screen the box may take at most.
constexpr int kWidestPercent = 75;
constexpr int kHighestPercent = 85;

int Widest(Display* display)
{
  return DisplayWidth(display, DefaultScreen(display)) * kWidestPercent / 100;
}

int Highest(Display* display)
{
  return DisplayHeight(display, DefaultScreen(display)) * kHighestPercent / 100;
}

std::vector<std::string> Labels(const std::vector<Button>& buttons)
{
  std::vector<std::string> labels;
  for (const Button& button : buttons)
    labels.push_back(button.label);
  return labels;
}

// The fonts of the box, as the game's 2D text takes them: the data
// folder's, or the system's without them.  A report that making them
// gives (a font file that cannot be read) is logged, never asked: it would
// ask through a box again.
std::unique_ptr<TextFactory2D> BoxFonts()
{
  const CaughtReports caught;
  std::string error;
  std::unique_ptr<TextFactory2D> fonts = TextFactory2D::Create(
    Util::File::GetDataDirectory() + "Fonts/", Util::GetAppDataDirectory() + "FontCache/", &error);
  if (!fonts)
    fonts = TextFactory2D::Create(std::string(), std::string(), &error);
  return fonts;
}

// The box drawn through the game's text path into the program's memory
// (cairo's pixels, 8 bits a channel), its pixels then made the display's
// and put onto the window.
class GameTextFace : public Face
{
public:
  GameTextFace(const Xlib& xlib, Display* display, std::unique_ptr<TextFactory2D> fonts,
               const std::string& text, const std::vector<Button>& buttons)
    : m_Xlib(xlib), m_Display(display), m_Fonts(std::move(fonts)),
      m_View(*m_Fonts, text, Labels(buttons), Widest(display), Highest(display)),
      m_Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_View.Geometry().Width(),
                                           m_View.Geometry().Height())),
      m_Pixels(xlib, display)
  {
  }
  ~GameTextFace() override { cairo_surface_destroy(m_Surface); }

  const BoxGeometry& Geometry() const override { return m_View.Geometry(); }
  int LineHeight() const override { return m_View.LineHeight(); }

  void Draw(::Window window, GC gc, int pressed, int scroll) override
  {
    cairo_t* cr = cairo_create(m_Surface);
    m_View.Draw(cr, pressed, scroll);
    cairo_destroy(cr);
    cairo_surface_flush(m_Surface);
    const int screen = DefaultScreen(m_Display);
    const int width = cairo_image_surface_get_width(m_Surface);
    const int height = cairo_image_surface_get_height(m_Surface);
    XImage* image = m_Xlib.XCreateImage(m_Display, DefaultVisual(m_Display, screen),
                                        static_cast<unsigned>(DefaultDepth(m_Display, screen)),
                                        ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 32, 0);
    if (!image)
      return;
    // Each pixel in the display's own form, whatever its depth and order.
    std::vector<char> data(static_cast<std::size_t>(image->bytes_per_line) *
                           static_cast<std::size_t>(height));
    image->data = data.data();
    const unsigned char* pixels = cairo_image_surface_get_data(m_Surface);
    const int stride = cairo_image_surface_get_stride(m_Surface);
    for (int y = 0; y < height; ++y)
    {
      const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * stride);
      for (int x = 0; x < width; ++x)
        XPutPixel(image, x, y, m_Pixels.Of(row[x] & 0xFFFFFF));
    }
    // Put into a picture of the server's first, then onto the window at
    // once: the window never shows half a box (a large image goes in
    // several requests).
    const Pixmap picture = m_Xlib.XCreatePixmap(
      m_Display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
      static_cast<unsigned>(DefaultDepth(m_Display, screen)));
    m_Xlib.XPutImage(m_Display, picture, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height));
    m_Xlib.XCopyArea(m_Display, picture, window, gc, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 0, 0);
    m_Xlib.XFreePixmap(m_Display, picture);
    // The pixels are the vector's.
    image->data = nullptr;
    image->f.destroy_image(image);
    m_Xlib.XFlush(m_Display);
  }

private:
  const Xlib& m_Xlib;
  Display* m_Display;
  std::unique_ptr<TextFactory2D> m_Fonts;
  MessageBoxView m_View;
  cairo_surface_t* m_Surface;
  ColourPixels m_Pixels;
};

// The server's fonts the box looks for, in this order: fixed-width
// fonts of every character (most X servers hold them), then the one every
// server holds.
constexpr const char* kServerFonts[] = {
  "-misc-fixed-medium-r-normal--14-*-*-*-*-*-iso10646-1",
  "-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1",
  "fixed",
};

// Whether the server's font has a glyph for the character.
bool HasGlyph(const XFontStruct& font, std::uint32_t code)
{
  if (code > 0xFFFF)
    return false;
  const unsigned row = code >> 8;
  const unsigned column = code & 0xFF;
  if (row < font.min_byte1 || row > font.max_byte1 || column < font.min_char_or_byte2 ||
      column > font.max_char_or_byte2)
    return false;
  if (!font.per_char)
    return true;
  const unsigned columns = font.max_char_or_byte2 - font.min_char_or_byte2 + 1;
  const XCharStruct& glyph =
    font.per_char[(row - font.min_byte1) * columns + (column - font.min_char_or_byte2)];
  return glyph.width != 0 || glyph.ascent != 0 || glyph.descent != 0 || glyph.lbearing != 0 ||
         glyph.rbearing != 0;
}

// The line's characters as the font draws them: each it lacks (and each
// byte that is no UTF-8) as "?", a tab as a blank.
std::vector<XChar2b> Glyphs(const XFontStruct& font, const std::string& line)
{
  std::vector<XChar2b> glyphs;
  for (std::size_t at = 0; at < line.size();)
  {
    const Util::Utf8Character character = Util::Utf8CharacterAt(line, at);
    at += character.size;
    std::uint32_t code = character.valid ? character.code : '?';
    if (code == '\t')
      code = ' ';
    if (!HasGlyph(font, code))
      code = '?';
    glyphs.push_back(
      XChar2b{static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)});
  }
  return glyphs;
}

// The text's lines broken within the width, as the font draws them.
std::vector<std::vector<XChar2b>> TextLines(const XFontStruct& font, const std::string& text,
                                            std::size_t columns)
{
  std::vector<std::vector<XChar2b>> lines;
  const std::string wrapped = Util::WrappedLines(text, columns);
  for (std::size_t start = 0; start <= wrapped.size();)
  {
    std::size_t end = wrapped.find('\n', start);
    if (end == std::string::npos)
      end = wrapped.size();
    lines.push_back(Glyphs(font, wrapped.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

int Cells(const std::vector<XChar2b>& glyphs)
{
  return static_cast<int>(glyphs.size());
}

// The box drawn with one of the X server's own fonts (a font of cells of
// one width), by the server itself.
class ServerTextFace : public Face
{
public:
  // The face on the first of the server's fonts it holds; none when it
  // holds none of them.
  static std::unique_ptr<ServerTextFace> Make(const Xlib& xlib, Display* display,
                                              const std::string& text,
                                              const std::vector<Button>& buttons)
  {
    for (const char* name : kServerFonts)
      if (XFontStruct* font = xlib.XLoadQueryFont(display, name))
        return std::unique_ptr<ServerTextFace>(
          new ServerTextFace(xlib, display, font, text, buttons));
    return nullptr;
  }
  ~ServerTextFace() override { m_Xlib.XFreeFont(m_Display, m_Font); }

  const BoxGeometry& Geometry() const override { return m_Geometry; }
  int LineHeight() const override { return m_LineHeight; }

  void Draw(::Window window, GC gc, int pressed, int scroll) override
  {
    const int width = m_Geometry.Width();
    const int height = m_Geometry.Height();
    const int screen = DefaultScreen(m_Display);
    // Drawn into a picture of the server's first, so that a scroll does
    // not flicker.
    const Pixmap picture = m_Xlib.XCreatePixmap(
      m_Display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
      static_cast<unsigned>(DefaultDepth(m_Display, screen)));
    m_Xlib.XSetFont(m_Display, gc, m_Font->fid);
    Fill(picture, gc, BoxGeometry::Rect{0, 0, width, height}, kBackground);

    const BoxGeometry::Rect& view = m_Geometry.TextView();
    XRectangle clip{0, static_cast<short>(view.top), static_cast<unsigned short>(width),
                    static_cast<unsigned short>(view.height)};
    m_Xlib.XSetClipRectangles(m_Display, gc, 0, 0, &clip, 1, Unsorted);
    m_Xlib.XSetForeground(m_Display, gc, m_Pixels.Of(kInk));
    const int top = view.top - m_Geometry.Clamped(scroll);
    for (std::size_t i = 0; i < m_Lines.size(); ++i)
    {
      const int lineTop = top + static_cast<int>(i) * m_LineHeight;
      if (lineTop + m_LineHeight <= view.top || lineTop >= view.top + view.height)
        continue;
      DrawGlyphs(picture, gc, view.left, lineTop, m_Lines[i]);
    }
    m_Xlib.XSetClipMask(m_Display, gc, None);
    if (m_Geometry.Scrolls())
    {
      Fill(picture, gc, m_Geometry.ScrollTrack(), kScrollTrack);
      Fill(picture, gc, m_Geometry.ScrollThumb(scroll), kScrollThumb);
    }

    const std::vector<BoxGeometry::Rect>& buttons = m_Geometry.Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
      const BoxGeometry::Rect& button = buttons[i];
      Fill(picture, gc, button, static_cast<int>(i) == pressed ? kButtonPressed : kButtonFace);
      m_Xlib.XSetForeground(m_Display, gc, m_Pixels.Of(kButtonEdge));
      m_Xlib.XDrawRectangle(m_Display, picture, gc, button.left, button.top,
                            static_cast<unsigned>(button.width - 1),
                            static_cast<unsigned>(button.height - 1));
      m_Xlib.XSetForeground(m_Display, gc, m_Pixels.Of(kInk));
      const std::vector<XChar2b>& label = m_Labels[i];
      DrawGlyphs(picture, gc, button.left + (button.width - Cells(label) * m_Cell) / 2,
                 button.top + (button.height - m_LineHeight) / 2, label);
    }
    m_Xlib.XCopyArea(m_Display, picture, window, gc, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 0, 0);
    m_Xlib.XFreePixmap(m_Display, picture);
    m_Xlib.XFlush(m_Display);
  }

private:
  ServerTextFace(const Xlib& xlib, Display* display, XFontStruct* font, const std::string& text,
                 const std::vector<Button>& buttons)
    : m_Xlib(xlib), m_Display(display), m_Font(font),
      m_Cell(std::max<int>(1, font->max_bounds.width)),
      m_LineHeight(std::max(1, font->ascent + font->descent)),
      m_Lines(TextLines(*font, text, Columns(Widest(display), m_Cell))),
      m_Labels(LabelGlyphs(*font, buttons)),
      m_Geometry(TextWidth(), static_cast<int>(m_Lines.size()) * m_LineHeight, Highest(display),
                 LabelWidths()),
      m_Pixels(xlib, display)
  {
  }

  // How many cells a line of the text may hold.
  static std::size_t Columns(int widest, int cell)
  {
    const int width = std::max(BoxGeometry::kNarrowestText, widest - 2 * BoxGeometry::kMargin);
    return static_cast<std::size_t>(std::max(1, width / cell));
  }

  int TextWidth() const
  {
    int widest = 0;
    for (const std::vector<XChar2b>& line : m_Lines)
      widest = std::max(widest, Cells(line) * m_Cell);
    return widest;
  }

  static std::vector<std::vector<XChar2b>> LabelGlyphs(const XFontStruct& font,
                                                       const std::vector<Button>& buttons)
  {
    std::vector<std::vector<XChar2b>> labels;
    for (const Button& button : buttons)
      labels.push_back(Glyphs(font, button.label));
    return labels;
  }

  std::vector<int> LabelWidths() const
  {
    std::vector<int> widths;
    for (const std::vector<XChar2b>& label : m_Labels)
      widths.push_back(Cells(label) * m_Cell);
    return widths;
  }

  void Fill(Pixmap picture, GC gc, const BoxGeometry::Rect& rect, std::uint32_t colour)
  {
    m_Xlib.XSetForeground(m_Display, gc, m_Pixels.Of(colour));
    m_Xlib.XFillRectangle(m_Display, picture, gc, rect.left, rect.top,
                          static_cast<unsigned>(std::max(0, rect.width)),
                          static_cast<unsigned>(std::max(0, rect.height)));
  }

  void DrawGlyphs(Pixmap picture, GC gc, int left, int top, const std::vector<XChar2b>& glyphs)
  {
    if (!glyphs.empty())
      m_Xlib.XDrawString16(m_Display, picture, gc, left, top + m_Font->ascent, glyphs.data(),
                           Cells(glyphs));
  }

  const Xlib& m_Xlib;
  Display* m_Display;
  XFontStruct* m_Font;
  int m_Cell;
  int m_LineHeight;
  std::vector<std::vector<XChar2b>> m_Lines;
  std::vector<std::vector<XChar2b>> m_Labels;
  BoxGeometry m_Geometry;
  ColourPixels m_Pixels;
};

// The face of the lettering asked for; the server's fonts where the
// game's cannot be made.  None when neither can.
std::unique_ptr<Face> MakeFace(const Xlib& xlib, Display* display, const std::string& text,
                               const std::vector<Button>& buttons, Lettering lettering)
{
  if (lettering == Lettering::GameFonts)
    if (std::unique_ptr<TextFactory2D> fonts = BoxFonts())
      return std::make_unique<GameTextFace>(xlib, display, std::move(fonts), text, buttons);
  return ServerTextFace::Make(xlib, display, text, buttons);
}

// How long a wait for the display lasts before a stop signal is looked at.
constexpr int kPollMilliseconds = 50;
// How many lines a turn of the mouse wheel scrolls.
constexpr int kWheelLines = 3;

// A window of its own on a connection of its own, showing the face.
class BoxWindow
{
public:
  BoxWindow(const Xlib& xlib, const Connection& connection, const std::string& caption,
            Face& face)
    : m_Xlib(xlib), m_Display(connection.Get()), m_Face(face), m_Lost(connection.Lost())
  {
    const BoxGeometry& geometry = face.Geometry();
    const int screen = DefaultScreen(m_Display);
    const int left = std::max(0, (DisplayWidth(m_Display, screen) - geometry.Width()) / 2);
    const int top = std::max(0, (DisplayHeight(m_Display, screen) - geometry.Height()) / 2);
    m_Window = m_Xlib.XCreateSimpleWindow(
      m_Display, RootWindow(m_Display, screen), left, top, static_cast<unsigned>(geometry.Width()),
      static_cast<unsigned>(geometry.Height()), 0, BlackPixel(m_Display, screen),
      WhitePixel(m_Display, screen));
    // StructureNotify tells of the window's end.
    m_Xlib.XSelectInput(m_Display, m_Window,
                        ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                          ButtonReleaseMask | StructureNotifyMask);
    // The title as written (UTF-8), the window a dialog of fixed size.
    const ::Atom utf8 = Intern("UTF8_STRING");
    const auto* title = reinterpret_cast<const unsigned char*>(caption.data());
    const int length = static_cast<int>(caption.size());
    m_Xlib.XChangeProperty(m_Display, m_Window, Intern("_NET_WM_NAME"), utf8, 8, PropModeReplace,
                           title, length);
    m_Xlib.XChangeProperty(m_Display, m_Window, XA_WM_NAME, utf8, 8, PropModeReplace, title,
                           length);
    const ::Atom dialog = Intern("_NET_WM_WINDOW_TYPE_DIALOG");
    m_Xlib.XChangeProperty(m_Display, m_Window, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                           PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
    m_Close = Intern("WM_DELETE_WINDOW");
    m_Xlib.XSetWMProtocols(m_Display, m_Window, &m_Close, 1);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = left;
    hints.y = top;
    hints.min_width = hints.max_width = geometry.Width();
    hints.min_height = hints.max_height = geometry.Height();
    m_Xlib.XSetWMNormalHints(m_Display, m_Window, &hints);
    // The window manager gives the box the keyboard.
    XWMHints input{};
    input.flags = InputHint;
    input.input = True;
    m_Xlib.XSetWMHints(m_Display, m_Window, &input);
    m_Gc = m_Xlib.XCreateGC(m_Display, m_Window, 0, nullptr);
    m_Xlib.XMapRaised(m_Display, m_Window);
    m_Xlib.XFlush(m_Display);
  }
  ~BoxWindow()
  {
    if (m_Lost)
      return;
    m_Xlib.XFreeGC(m_Display, m_Gc);
    if (!m_Destroyed)
      m_Xlib.XDestroyWindow(m_Display, m_Window);
    m_Xlib.XFlush(m_Display);
  }
  BoxWindow(const BoxWindow&) = delete;
  BoxWindow& operator=(const BoxWindow&) = delete;

  // Waits for the answer; none when the display's end, or a stop signal
  // (pending, or one more than the `signals` that had come before the
  // box), came first.
  std::optional<int> Answer(const std::vector<Button>& buttons, unsigned signals)
  {
    for (;;)
    {
      while (!m_Lost && m_Xlib.XPending(m_Display) > 0)
      {
        XEvent event;
        m_Xlib.XNextEvent(m_Display, &event);
        if (const std::optional<int> answer = Take(event, buttons))
          return answer;
      }
      if (m_Lost || StopSignal::Pending() || StopSignal::SignalsReceived() != signals)
        return std::nullopt;
      pollfd ready{ConnectionNumber(m_Display), POLLIN, 0};
      ::poll(&ready, 1, kPollMilliseconds);
    }
  }

private:
  ::Atom Intern(const char* name) const { return m_Xlib.XInternAtom(m_Display, name, False); }

  void Draw() { m_Face.Draw(m_Window, m_Gc, m_Pressed, m_Scroll); }

  // Scrolls the text by the pixels (down for more than 0), within its
  // bounds; drawn again when it moved.
  void Scroll(int pixels)
  {
    const int scroll = m_Face.Geometry().Clamped(m_Scroll + pixels);
    if (scroll == m_Scroll)
      return;
    m_Scroll = scroll;
    Draw();
  }

  // What a key pressed does to the text's scroll.
  void ScrollByKey(KeySym key)
  {
    const int line = m_Face.LineHeight();
    const int page = std::max(line, m_Face.Geometry().TextView().height - line);
    const int all = m_Face.Geometry().TextHeight();
    switch (key)
    {
    case XK_Up:
    case XK_KP_Up: Scroll(-line); break;
    case XK_Down:
    case XK_KP_Down: Scroll(line); break;
    case XK_Page_Up:
    case XK_KP_Page_Up: Scroll(-page); break;
    case XK_Page_Down:
    case XK_KP_Page_Down: Scroll(page); break;
    case XK_Home:
    case XK_KP_Home: Scroll(-all); break;
    case XK_End:
    case XK_KP_End: Scroll(all); break;
    default: break;
    }
  }

  // What the event answers, if anything.
  std::optional<int> Take(XEvent& event, const std::vector<Button>& buttons)
  {
    switch (event.type)
    {
    case Expose:
      if (event.xexpose.count == 0)
        Draw();
      break;
    case KeyPress:
      m_KeyPressed = m_Xlib.XLookupKeysym(&event.xkey, 0);
      ScrollByKey(m_KeyPressed);
      break;
    case KeyRelease: {
      // A key answers when it is let go, once it went down in this box: a
      // key held from the box before does not answer this one.
      const KeySym key = m_Xlib.XLookupKeysym(&event.xkey, 0);
      if (key != m_KeyPressed)
        break;
      for (std::size_t i = 0; i < buttons.size(); ++i)
        if (((key == XK_Return || key == XK_KP_Enter) && buttons[i].returnKey) ||
            (key == XK_Escape && buttons[i].escapeKey))
          return static_cast<int>(i);
      break;
    }
    case ButtonPress:
      if (event.xbutton.button == Button1)
      {
        m_Pressed = m_Face.Geometry().ButtonAt(event.xbutton.x, event.xbutton.y);
        Draw();
      }
      else if (event.xbutton.button == Button4 || event.xbutton.button == Button5)
        Scroll((event.xbutton.button == Button4 ? -kWheelLines : kWheelLines) *
               m_Face.LineHeight());
      break;
    case ButtonRelease:
      if (event.xbutton.button == Button1 && m_Pressed >= 0)
      {
        const int pressed = m_Pressed;
        m_Pressed = -1;
        Draw();
        if (m_Face.Geometry().ButtonAt(event.xbutton.x, event.xbutton.y) == pressed)
          return pressed;
      }
      break;
    case ClientMessage:
      if (static_cast<::Atom>(event.xclient.data.l[0]) == m_Close)
        return -1;
      break;
    case DestroyNotify:
      // Another program ended the window: the box is closed.
      if (event.xdestroywindow.window == m_Window)
      {
        m_Destroyed = true;
        return -1;
      }
      break;
    default: break;
    }
    return std::nullopt;
  }

  const Xlib& m_Xlib;
  Display* m_Display;
  Face& m_Face;
  ::Window m_Window = 0;
  ::Atom m_Close = 0;
  GC m_Gc = nullptr;
  int m_Pressed = -1;
  int m_Scroll = 0;
  KeySym m_KeyPressed = NoSymbol;
  const bool& m_Lost;
  bool m_Destroyed = false;
};
}

std::optional<int> Ask(const std::string& caption, const std::string& text,
                       const std::vector<Button>& buttons, Lettering lettering)
{
  if (StopSignal::Pending())
    return std::nullopt;
  // A signal that comes from here on closes the box.
  const unsigned signals = StopSignal::SignalsReceived();
  const Xlib xlib;
  if (!xlib.Complete())
    return std::nullopt;
  const Connection connection(xlib);
  if (!connection.Get())
    return std::nullopt;
  const std::unique_ptr<Face> face = MakeFace(xlib, connection.Get(), text, buttons, lettering);
  if (!face || connection.Lost())
    return std::nullopt;
  BoxWindow window(xlib, connection, caption, *face);
  return window.Answer(buttons, signals);
}
}
