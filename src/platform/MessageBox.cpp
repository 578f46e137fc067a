#include "platform/MessageBox.h"

#include "core/ThreadStart.h"
#include "core/Utf8.h"
#include "platform/StopSignal.h"
#include "platform/X11MessageBox.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <strings.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Platform
{
namespace
{
// Once a thread has asked about a report the program cannot go on from,
// its boxes draw with the X server's own fonts: the thread may be inside
// the text library or the graphics driver that failed (whose error
// handler reports), or the program out of memory, and the question asked
// before the program ends (its unsaved edits) comes on that thread too.
thread_local bool t_ServerFontsOnly = false;

// Whether a stop came since a box was shown: one is pending, or a signal
// came beyond the `signals` that had come before (also one in the
// shutdown, which stops nothing more).
bool StopCame(unsigned signals)
{
  return StopSignal::Pending() || StopSignal::SignalsReceived() != signals;
}

// While a box waits for its answer, a stop signal (Ctrl+C, a launcher's
// SIGTERM) closes it: the game ends through its shutdown instead of waiting
// for a person who may not be there.  The windowing library shows the box
// from a process it forks from the calling thread and waits for it; the
// closer watches for a pending stop beside it and ends the children of that
// thread (only the box's process: the thread is inside the box's call), so
// that the call returns without an answer.  The box's process has the
// program's own stop handlers, so it is ended with SIGKILL.
class BoxCloser
{
public:
  // Closes the box at a stop signal beyond the `signals` that had come
  // before it (StopSignal::SignalsReceived), or a pending stop.
  explicit BoxCloser(unsigned signals)
    : m_Children("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/children"),
      m_Signals(signals), m_Watch(Core::StartThread([this] { Watch(); }, m_NotStarted))
  {
    // Without the watch (the system refused its thread) the box waits for
    // its answer as any box does.
  }
  ~BoxCloser()
  {
    m_Done = true;
    if (m_Watch.joinable())
      m_Watch.join();
  }
  BoxCloser(const BoxCloser&) = delete;
  BoxCloser& operator=(const BoxCloser&) = delete;

private:
  void Watch()
  {
    while (!m_Done)
    {
      if (StopCame(m_Signals))
      {
        std::ifstream children(m_Children);
        for (pid_t child = 0; children >> child;)
          ::kill(child, SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  const std::string m_Children;
  const unsigned m_Signals;
  std::atomic<bool> m_Done{false};
  std::string m_NotStarted;
  std::thread m_Watch;
};
}

bool MessageBox::DisplayPresent()
{
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    return false;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

MessageBox::Answer MessageBox::ConfiguredAnswer()
{
  return Core::ConfiguredReportAnswer();
}

namespace
{
// How many characters a line of a box's text may hold: about three
// quarters of the first display's width in the box's font (some ten pixels
// a character), and never fewer than 40.
std::size_t BoxColumns()
{
  constexpr int kCharacterWidth = 10;
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) != 0)
    bounds.w = 1024;
  return static_cast<std::size_t>(std::max(40, bounds.w * 3 / 4 / kCharacterWidth));
}

// Shows a box with the buttons (numbered by their place) and returns the
// number of the one pressed (-1 when its window was closed without one);
// none when the box could not be shown or a stop signal closed it.  The
// box is the game's own, which draws its text as written in every script
// the fonts hold; the windowing library's box, which draws each character
// beyond Latin-1 as the Latin-1 character of its code's low byte, stands
// in only where the game's cannot be shown (no X display), and never for
// a box drawn with the server's fonts.
template <std::size_t Count>
std::optional<int> PressedButton(Uint32 flags, const std::string& caption, const std::string& text,
                                 const SDL_MessageBoxButtonData (&buttons)[Count])
{
  const unsigned signals = StopSignal::SignalsReceived();
  std::vector<X11MessageBox::Button> own;
  for (const SDL_MessageBoxButtonData& button : buttons)
    own.push_back({button.text, (button.flags & SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) != 0,
                   (button.flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT) != 0});
  const X11MessageBox::Lettering lettering =
    t_ServerFontsOnly ? X11MessageBox::Lettering::ServerFonts : X11MessageBox::Lettering::GameFonts;
  if (const std::optional<int> place = X11MessageBox::Ask(caption, text, own, lettering))
    return *place < 0 ? -1 : buttons[*place].buttonid;
  // Where even the server's fonts could not be shown (the X server gone,
  // no memory left for the connection), nothing else is tried on such a
  // thread: the windowing library shows its box from a process forked
  // from this one, which waits for ever on a lock that another thread held
  // at the fork (the heap's, when memory is short).
  if (StopCame(signals) || lettering == X11MessageBox::Lettering::ServerFonts)
    return std::nullopt;
  // The box is as wide as its longest line: a long report would put its
  // buttons beyond the screen's edge, out of the pointer's reach.
  const std::string shown = Util::WrappedLines(text, BoxColumns());
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.title = caption.c_str();
  data.message = shown.c_str();
  data.numbuttons = static_cast<int>(Count);
  data.buttons = buttons;
  int pressed = -1;
  const BoxCloser closer(signals);
  if (SDL_ShowMessageBox(&data, &pressed) != 0 || StopCame(signals))
    return std::nullopt;
  return pressed;
}
}

MessageBox::Answer MessageBox::AbortRetryIgnore(const std::string& caption, const std::string& text,
                                                Answer fallback)
{
  const Answer configured = ConfiguredAnswer();
  if (configured != Answer::Other)
    return configured;
  // A game that is ending asks no more.
  if (!DisplayPresent() || StopSignal::Pending())
    return fallback;
  if (fallback == Answer::Abort)
    t_ServerFontsOnly = true;

  const SDL_MessageBoxButtonData buttons[] = {
    {0, 0, "Abort"},
    {0, 1, "Retry"},
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2,
     "Ignore"},
  };
  const std::optional<int> pressed = PressedButton(SDL_MESSAGEBOX_ERROR, caption, text, buttons);
  if (!pressed)
    return fallback;
  switch (*pressed)
  {
  case 0: return Answer::Abort;
  case 1: return Answer::Retry;
  case 2: return Answer::Ignore;
  default: return Answer::Other;
  }
}

MessageBox::SaveAnswer MessageBox::AskSave(const std::string& caption, const std::string& text)
{
  if (const char* setting = std::getenv("EMBERHOLLOW_UNSAVED_ANSWER"))
  {
    if (strcasecmp(setting, "save") == 0)
      return SaveAnswer::Save;
    if (strcasecmp(setting, "discard") == 0)
      return SaveAnswer::Discard;
  }
  if (!DisplayPresent() || StopSignal::Pending())
    return SaveAnswer::NoOneAsked;
  const SDL_MessageBoxButtonData buttons[] = {
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "Save"},
    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Discard"},
  };
  switch (PressedButton(SDL_MESSAGEBOX_WARNING, caption, text, buttons).value_or(-1))
  {
  case 0: return SaveAnswer::Save;
  case 1: return SaveAnswer::Discard;
  default: return SaveAnswer::NoOneAsked;
  }
}

void MessageBox::Show(const std::string& caption, const std::string& text)
{
  if (ConfiguredAnswer() != Answer::Other || !DisplayPresent() || StopSignal::Pending())
    return;
  const SDL_MessageBoxButtonData buttons[] = {
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"},
  };
  PressedButton(SDL_MESSAGEBOX_INFORMATION, caption, text, buttons);
}
}
