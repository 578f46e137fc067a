/*
 * Puts a top-level window, the monitor list and the clipboard on top of SDL's video subsystem.
 * Each window holds a counted video session for its whole life, and the monitor and clipboard
 * functions take one for the length of a call, so they also work with no window open. Window state
 * is not mirrored here: the getters ask SDL each time, and only the cursor and its display counter
 * are kept. A clipboard read passes through a source, a UTF-8 check and a wording step that
 * decides whether a warning is logged.
 */
#include "platform/Window.h"

#include "core/GameLog.h"
#include "core/Utf8.h"
#include "platform/DisplayLoss.h"
#include "platform/WindowCursor.h"
#include "platform/X11Clipboard.h"

#include <SDL.h>

#include <cmath>
#include <stdexcept>

namespace Platform
{
namespace
{
SDL_Window* Native(void* handle)
{
  return static_cast<SDL_Window*>(handle);
}

// Windows scales by whole steps of 25 % from 96 pixels per inch; the
// platform reports the monitor's physical density, so round it to those steps.
float LogicalScale(float dotsPerInch)
{
  // Written as a negated comparison so that NaN, as well as zero and negative densities, gives a
  // scale of 1.
  if (!(dotsPerInch > 0.0f))
    return 1.0f;
  // 110 dots per inch gives 1.146, times 4 is 4.58, rounded to 5, so the scale is 1.25; 100 dots
  // per inch gives 4.17, rounded to 4, so 1.0.
  const float steps = std::round(dotsPerInch / 96.0f * 4.0f) / 4.0f;
  // Densities under 96 never shrink anything: 72 would give 0.75 and becomes 1.
  return steps < 1.0f ? 1.0f : steps;
}

Rect ToRect(const SDL_Rect& r)
{
  return Rect{r.x, r.y, r.w, r.h};
}

// Why the clipboard's text could not be read, in words that follow "the
// clipboard's text could not be read: "; empty when it was read, or is
// longer than the read takes (`mostBytes`) and its holder handed it over
// whole.
std::string WhyNotRead(const ClipboardRead& read, std::size_t mostBytes)
{
  using Outcome = ClipboardRead::Outcome;
  const std::string holder = "the program that holds it ";
  switch (read.outcome)
  {
  case Outcome::Whole: break;
  case Outcome::TooLong:
    // A known length means the holder delivered everything in time, so this leaves the switch for
    // the empty answer, as a whole read does.
    if (read.bytes != 0)
      break;
    return holder + "handed over more than " + std::to_string(mostBytes) +
           " bytes, the most the field takes, and did not finish within " +
           std::to_string(kClipboardReadSeconds) + " seconds";
  case Outcome::TooSlow:
    return holder + "did not hand all of it over within " +
           std::to_string(kClipboardReadSeconds) + " seconds";
  case Outcome::NoAnswer:
    return holder + "did not hand it over within " + std::to_string(kClipboardAnswerSeconds) +
           " seconds";
  case Outcome::Unreachable: return "its display could not be reached";
  case Outcome::NotText:
    return holder + "answered with " + Util::ShownText(read.what) +
           (read.format == 8 ? std::string() : " in " + std::to_string(read.format) + "-bit items") +
           ", which is no text";
  case Outcome::NotConverted:
    return holder + "answered with " + Util::ShownText(read.what) +
           ", which could not be converted to UTF-8";
  case Outcome::NotUtf8:
    return "it is no UTF-8 (at byte offset " + std::to_string(read.bytes) + " it holds " +
           read.what + ")";
  case Outcome::CutShort:
    return holder + "ended it after " + std::to_string(read.bytes) + " of the " +
           std::to_string(read.announced) + " bytes it announced";
  }
  return std::string();
}

// A text said to be UTF-8 that is none brings nothing.
void TakeOnlyUtf8(ClipboardRead& read)
{
  // Other outcomes already use `bytes` and `what` for their own details, which must not be
  // overwritten.
  if (read.outcome != ClipboardRead::Outcome::Whole)
    return;
  const std::size_t odd = Util::FirstOddByte(read.text);
  if (odd == std::string::npos)
    return;
  read.outcome = ClipboardRead::Outcome::NotUtf8;
  read.bytes = odd;
  // The fault is described from the text itself, so this has to come before the text is dropped.
  read.what = Util::Utf8FaultText(read.text, odd, "the text");
  // Swapping with a temporary releases the string's memory too, where clear() could keep its
  // capacity.
  std::string().swap(read.text);
}
}

VideoSession::VideoSession()
{
  // Closing the last window is a message to the program (WM_CLOSE), not an
  // end of the application by itself.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // SDL counts these starts, so sessions may nest. When this throws, the destructor does not run,
  // and so no quit is made without a matching start.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("The video system cannot be started: ") + SDL_GetError());
}

VideoSession::~VideoSession()
{
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Owns one SDL cursor and frees it. Defined here so that the header needs no SDL types.
struct Window::CursorHandle
{
  SDL_Cursor* cursor = nullptr;
  ~CursorHandle()
  {
    if (cursor)
      SDL_FreeCursor(cursor);
  }
};

// The session member is constructed before this body, so video is running when the window is made;
// if creation throws, that member is destroyed and gives its count back.
Window::Window(const WindowDesc& desc)
{
  Uint32 flags = 0;
  if (!desc.visible)
    flags |= SDL_WINDOW_HIDDEN;
  if (desc.resizable)
    flags |= SDL_WINDOW_RESIZABLE;
  if (desc.openGL)
    flags |= SDL_WINDOW_OPENGL;
  const int x = desc.centered ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.x;
  const int y = desc.centered ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : desc.y;
  SDL_Window* window =
    SDL_CreateWindow(desc.title.c_str(), x, y, desc.clientWidth, desc.clientHeight, flags);
  if (!window)
    throw std::runtime_error(std::string("The window cannot be created: ") + SDL_GetError());
  m_Handle = window;
  m_Id = SDL_GetWindowID(window);
  // A display that goes away ends the game through its shutdown.
  DisplayLoss::Watch(window);
  // Characters arrive as WM_CHAR messages.
  SDL_StartTextInput();
}

Window::~Window()
{
  // The cursor goes while video is still up: the session member ends only after this body.
  m_Cursor.reset();
  SDL_DestroyWindow(Native(m_Handle));
}

bool Window::IsOpenGL() const
{
  return (SDL_GetWindowFlags(Native(m_Handle)) & SDL_WINDOW_OPENGL) != 0;
}

void Window::SetTitle(const std::string& utf8)
{
  SDL_SetWindowTitle(Native(m_Handle), utf8.c_str());
}

std::string Window::GetTitle() const
{
  return SDL_GetWindowTitle(Native(m_Handle));
}

void Window::Show(bool activate)
{
  SDL_ShowWindow(Native(m_Handle));
  if (activate)
    SDL_RaiseWindow(Native(m_Handle));
}

void Window::Hide()
{
  SDL_HideWindow(Native(m_Handle));
}

void Window::BringToView()
{
  SDL_Window* window = Native(m_Handle);
  // The window's state as it is now, also when it was minimised since the
  // frame took its messages (they stay queued for the next frame).
  SDL_PumpEvents();
  // The flags are read again for each test, since restoring may already have changed them. Raising
  // comes last because SDL does not raise a hidden window.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0)
    SDL_RestoreWindow(window);
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0)
    SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

bool Window::IsVisible() const
{
  return (SDL_GetWindowFlags(Native(m_Handle)) & SDL_WINDOW_SHOWN) != 0;
}

void Window::Minimize()
{
  SDL_MinimizeWindow(Native(m_Handle));
}

void Window::Maximize()
{
  SDL_MaximizeWindow(Native(m_Handle));
}

void Window::Restore()
{
  SDL_RestoreWindow(Native(m_Handle));
}

bool Window::IsMinimized() const
{
  return (SDL_GetWindowFlags(Native(m_Handle)) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::IsMaximized() const
{
  return (SDL_GetWindowFlags(Native(m_Handle)) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool Window::HasInputFocus() const
{
  return (SDL_GetWindowFlags(Native(m_Handle)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

Size Window::GetClientSize() const
{
  Size size;
  SDL_GetWindowSize(Native(m_Handle), &size.width, &size.height);
  return size;
}

void Window::SetClientSize(int width, int height)
{
  SDL_SetWindowSize(Native(m_Handle), width, height);
}

void Window::SetMinimumClientSize(int width, int height)
{
  SDL_SetWindowMinimumSize(Native(m_Handle), width, height);
}

Size Window::GetFrameSize() const
{
  int top = 0, left = 0, bottom = 0, right = 0;
  // SDL reports failure with a nonzero result; the frame then counts as 0 by 0.
  if (SDL_GetWindowBordersSize(Native(m_Handle), &top, &left, &bottom, &right) != 0)
    return Size{};
  return Size{left + right, top + bottom};
}

Rect Window::GetClientRect() const
{
  Rect rect;
  SDL_GetWindowPosition(Native(m_Handle), &rect.x, &rect.y);
  SDL_GetWindowSize(Native(m_Handle), &rect.width, &rect.height);
  return rect;
}

void Window::SetPosition(int x, int y)
{
  SDL_SetWindowPosition(Native(m_Handle), x, y);
}

void Window::CenterOnMonitor()
{
  SDL_SetWindowPosition(Native(m_Handle), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool Window::SetFullscreen(bool fullscreen)
{
  // The desktop variant keeps the monitor's current video mode instead of switching it; 0 returns
  // to a window.
  return SDL_SetWindowFullscreen(Native(m_Handle),
                                 fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool Window::IsFullscreen() const
{
  // SDL's desktop full-screen flag includes this bit, so the test also holds for the mode that
  // SetFullscreen sets.
  return (SDL_GetWindowFlags(Native(m_Handle)) & SDL_WINDOW_FULLSCREEN) != 0;
}

int Window::MonitorIndex() const
{
  const int index = SDL_GetWindowDisplayIndex(Native(m_Handle));
  // SDL answers with a negative number on failure, which becomes the first display. The result
  // corresponds to MonitorInfo::index, not to a position in the list from Monitors(), which may be
  // reordered.
  return index < 0 ? 0 : index;
}

bool Window::SetCursorFromFile(const std::string& path, std::string* error)
{
  std::string reason;
  CursorImage image;
  if (!LoadCursorImage(path, image, reason))
  {
    if (error)
      *error = reason;
    return false;
  }
  // The surface borrows the image's pixels without copying them, so `image` must outlive it. A row
  // is width times 4 bytes: 128 for a cursor 32 pixels wide.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
    image.pixels.data(), image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Cursor* cursor =
    surface ? SDL_CreateColorCursor(surface, image.hotspotX, image.hotspotY) : nullptr;
  // The cursor keeps its own copy of the picture, so the surface can go whether or not the cursor
  // was made.
  if (surface)
    SDL_FreeSurface(surface);
  if (!cursor)
  {
    if (error)
      *error = path + ": the cursor cannot be made (" + SDL_GetError() + ")";
    return false;
  }
  auto handle = std::make_unique<CursorHandle>();
  handle->cursor = cursor;
  // The new cursor is made current before the assignment below frees the old one; freeing the
  // cursor in use would make SDL fall back to its default.
  SDL_SetCursor(cursor);
  m_Cursor = std::move(handle);
  return true;
}

int Window::ShowCursor(bool show)
{
  // Calls must balance: from 0, two hides give -2, one show gives -1 and the cursor stays hidden,
  // and a second show gives 0 and it appears.
  m_CursorCounter += show ? 1 : -1;
  SDL_ShowCursor(m_CursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return m_CursorCounter;
}

std::vector<MonitorInfo> Monitors()
{
  VideoSession video;
  std::vector<MonitorInfo> monitors;
  // A negative count, SDL's sign of failure, skips the loop and leaves the list empty.
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i)
  {
    MonitorInfo info;
    info.index = i;
    if (const char* name = SDL_GetDisplayName(i))
      info.name = name;
    SDL_Rect rect{};
    if (SDL_GetDisplayBounds(i, &rect) == 0)
      info.bounds = ToRect(rect);
    // Without a usable area from SDL, the whole monitor counts as the work area.
    info.workArea = SDL_GetDisplayUsableBounds(i, &rect) == 0 ? ToRect(rect) : info.bounds;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(i, &mode) == 0)
      info.refreshRate = mode.refresh_rate;
    float diagonal = 0, horizontal = 0, vertical = 0;
    if (SDL_GetDisplayDPI(i, &diagonal, &horizontal, &vertical) == 0)
    {
      info.scaleX = LogicalScale(horizontal);
      info.scaleY = LogicalScale(vertical);
    }
    // The primary monitor holds the desktop's origin.
    info.primary = info.bounds.x == 0 && info.bounds.y == 0;
    monitors.push_back(info);
  }
  if (!monitors.empty() && !monitors.front().primary)
  {
    // Swaps the primary to the front, so the others may change order: displays 0, 1, 2 with 2 as
    // primary become 2, 1, 0. Each entry keeps its SDL number in `index`.
    for (std::size_t i = 1; i < monitors.size(); ++i)
      if (monitors[i].primary)
      {
        std::swap(monitors[0], monitors[i]);
        break;
      }
  }
  // When no monitor lies at the origin, the first one is taken as primary, so a list that is not
  // empty always has one in front.
  if (!monitors.empty())
    monitors.front().primary = true;
  return monitors;
}

MonitorInfo PrimaryMonitor()
{
  std::vector<MonitorInfo> monitors = Monitors();
  if (monitors.empty())
  {
    // With no monitor found, callers still get an entry: empty bounds, scale 1 and refresh rate 0.
    MonitorInfo none;
    none.primary = true;
    return none;
  }
  return monitors.front();
}

bool SetClipboardText(const std::string& utf8)
{
  VideoSession video;
  return SDL_SetClipboardText(utf8.c_str()) == 0;
}

ClipboardRead ReadClipboardText(std::size_t mostBytes)
{
  VideoSession video;
  // On X the text is read by the game itself, within its bounds (and a
  // holder that does not answer leaves the clipboard as it is).
  ClipboardRead read;
  // A false result means the X route did not handle the read, and SDL's clipboard is asked
  // instead.
  if (!X11Clipboard::Read(mostBytes, read))
  {
    // SDL hands over an allocated string that must go back through SDL_free; null is taken as
    // empty text.
    char* held = SDL_GetClipboardText();
    read.text = held ? held : "";
    SDL_free(held);
    if (read.text.size() > mostBytes)
    {
      // The length is recorded before the text is cleared. With a limit of 100, a text of 150
      // bytes gives TooLong with `bytes` 150, which is nonzero and therefore logs no warning.
      read.outcome = ClipboardRead::Outcome::TooLong;
      read.bytes = read.text.size();
      read.text.clear();
    }
  }
  // Both routes meet here, so text from either is checked before the outcome is worded for the
  // log.
  TakeOnlyUtf8(read);
  const std::string why = WhyNotRead(read, mostBytes);
  if (!why.empty())
    EH_WARNING("The clipboard's text could not be read: " + why + "; nothing was pasted.");
  return read;
}
}
