#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
struct Rect
{
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Size
{
  int width = 0;
  int height = 0;
};

// What a new window looks like.
struct WindowDesc
{
  std::string title;      // UTF-8
  int clientWidth = 1024; // client area in pixels
  int clientHeight = 576;
  bool centered = true; // centred on the primary monitor, else at (x, y)
  int x = 0;
  int y = 0;
  bool resizable = true;
  bool visible = false; // shown at once, else hidden until Show
  bool openGL = false;  // the GPU layer creates a GL context on it
};

// The video subsystem, counted: the window and the display queries hold it,
// so that the platform's video state lives exactly as long as something uses it.
class VideoSession
{
public:
  VideoSession();
  ~VideoSession();
  VideoSession(const VideoSession&) = delete;
  VideoSession& operator=(const VideoSession&) = delete;
};

// One top-level application window.  Its events reach the program through
// Platform::MessageQueue as Windows-style messages addressed to Id().
class Window
{
public:
  // Creates the window; throws std::runtime_error with the platform's
  // reason when it cannot be created.
  explicit Window(const WindowDesc& desc);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The id under which the queue's messages name this window (never 0).
  std::uint32_t Id() const { return m_Id; }
  // The native window (an SDL_Window*) for the GPU layer, which creates its
  // GL context on it; the window must have been created with `openGL`.
  void* NativeHandle() const { return m_Handle; }
  bool IsOpenGL() const;

  void SetTitle(const std::string& utf8);
  std::string GetTitle() const;

  // Shows the window; with `activate` it is also raised and given the focus.
  void Show(bool activate = true);
  void Hide();
  // Brings the window before the person, for something that waits in it
  // for an answer: restored when minimised, shown when hidden, and raised
  // with the focus.
  void BringToView();
  bool IsVisible() const;
  void Minimize();
  void Maximize();
  void Restore();
  bool IsMinimized() const;
  bool IsMaximized() const;
  bool HasInputFocus() const;

  // Size of the client area in pixels.
  Size GetClientSize() const;
  void SetClientSize(int width, int height);
  // The client area's smallest size when the user resizes the window.
  void SetMinimumClientSize(int width, int height);
  // Width and height that the frame adds to the client area (0 when the
  // platform does not tell, e.g. before the window is shown).
  Size GetFrameSize() const;
  // Position of the client area's top-left corner on the desktop.
  Rect GetClientRect() const;
  void SetPosition(int x, int y);
  void CenterOnMonitor();

  // Full screen at the desktop's resolution, or back to the window.
  bool SetFullscreen(bool fullscreen);
  bool IsFullscreen() const;
  bool ToggleFullscreen() { return SetFullscreen(!IsFullscreen()); }

  // The index of the monitor that holds most of the window.
  int MonitorIndex() const;

  // Loads a cursor file (.cur/.ico, or a PNG with its hot spot at the top left)
  // and makes it this window's cursor.  False, with the reason in `error`,
  // when the file cannot be read or the platform cannot show colour cursors;
  // the previous cursor stays.
  bool SetCursorFromFile(const std::string& path, std::string* error = nullptr);
  // The cursor's display counter: each call adds 1 (show) or subtracts 1
  // (hide) and the cursor is visible while the counter is 0 or above.
  // Returns the new counter.  Starts at 0.
  int ShowCursor(bool show);
  int GetCursorCounter() const { return m_CursorCounter; }

private:
  struct CursorHandle;

  VideoSession m_Video;
  void* m_Handle = nullptr; // SDL_Window*
  std::uint32_t m_Id = 0;
  std::unique_ptr<CursorHandle> m_Cursor;
  int m_CursorCounter = 0;
};

// A monitor of the desktop.
struct MonitorInfo
{
  int index = 0;
  std::string name;
  Rect bounds;         // the whole monitor, desktop coordinates
  Rect workArea;       // without task bars and docks
  int refreshRate = 0; // Hz, 0 when unknown
  float scaleX = 1.0f; // logical pixels per inch divided by 96
  float scaleY = 1.0f;
  bool primary = false;
};

// The monitors, the primary one first.
std::vector<MonitorInfo> Monitors();
MonitorInfo PrimaryMonitor();

// The system clipboard (UTF-8 text).
bool SetClipboardText(const std::string& utf8);

// What a read of the clipboard's text brought.
struct ClipboardRead
{
  enum class Outcome
  {
    // `text` holds the clipboard's whole text (empty when it holds none).
    Whole,
    // The text is longer than the read takes; `bytes` is its length when
    // its holder handed it over within the read's seconds, else 0.
    TooLong,
    // Its holder did not hand the whole text over within
    // kClipboardReadSeconds.
    TooSlow,
    // Its holder did not answer within kClipboardAnswerSeconds.
    NoAnswer,
    // The clipboard's display could not be reached.
    Unreachable,
    // Its holder answered with no text: `what` is the type it gave, in
    // items of `format` bits.
    NotText,
    // Its holder answered with a type of text (`what`) that could not be
    // converted to UTF-8.
    NotConverted,
    // Its text, said to be UTF-8, is none: `bytes` is where its first byte
    // that belongs to no character stands, and `what` says what is wrong
    // there (Util::Utf8FaultText).
    NotUtf8,
    // Its holder ended its text, handed over in increments, after `bytes`
    // of the `announced` bytes it announced.
    CutShort,
  };
  Outcome outcome = Outcome::Whole;
  std::string text;
  std::size_t bytes = 0;
  std::size_t announced = 0;
  std::string what;
  int format = 8;
};

// How long a read of the clipboard waits for its holder's next answer, and
// how long the whole read may take: the frame that pastes waits for it.
constexpr unsigned kClipboardAnswerSeconds = 3;
constexpr unsigned kClipboardReadSeconds = 5;

// The clipboard's text, whole when it is at most `mostBytes` bytes long.
// The read keeps nothing more once the text passes them (it only learns
// the length of what its holder still hands over), and ends once it has
// taken kClipboardReadSeconds, whatever the program that holds the
// clipboard does: a holder that hands its text over slowly or endlessly
// never holds the frame longer, and what the read keeps never grows past
// `mostBytes` (and a 32-bit unit).  Only text is taken: UTF-8 as it is
// (when it is UTF-8 throughout), other types of text converted to it; any
// other answer brings nothing.  A read that brings nothing is a WARNING
// in the log, unless its text is longer than the read takes and its holder
// handed it over whole in time (its length is known then).
ClipboardRead ReadClipboardText(std::size_t mostBytes);
}
