/*
 * Turns SDL events into Windows-style messages and hands them out in order. Collect drains SDL's
 * event queue through the Translator, which appends to the same deque that Post appends to and
 * Peek takes from. The Translator also remembers modifiers, held buttons, wheel fractions and
 * window sizes, because a message can need more than its own event carries; it therefore has to
 * see the events in sequence, even those whose messages are thrown away. A quit request is kept
 * apart as a flag and is delivered once no other message is waiting.
 */
#include "platform/WindowMessageQueue.h"

#include "platform/Window.h"
#include "platform/WindowKeys.h"

#include <SDL.h>

#include <stdexcept>
#include <string>
#include <unordered_map>

namespace Platform
{
namespace
{
// Decodes UTF-8 text into code points; malformed bytes become U+FFFD.
template <class Emit>
void ForEachCodePoint(const char* text, Emit emit)
{
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p)
  {
    std::uint32_t cp = *p;
    int extra = 0;
    // The lead byte gives the number of further bytes and the top bits. For E2 82 AC, E2 leaves 2
    // with two bytes to follow, then (2 << 6) | 2 = 0x82 and (0x82 << 6) | 0x2C = 0x20AC.
    if (cp >= 0xF0 && cp <= 0xF4)
    {
      cp &= 0x07;
      extra = 3;
    }
    else if (cp >= 0xE0)
    {
      cp &= 0x0F;
      extra = 2;
    }
    else if (cp >= 0xC2 && cp < 0xE0)
    {
      cp &= 0x1F;
      extra = 1;
    }
    else if (cp >= 0x80)
    {
      emit(0xFFFDu);
      ++p;
      continue;
    }
    ++p;
    bool valid = true;
    for (int i = 0; i < extra; ++i)
    {
      // The terminating zero fails this test too, so a cut sequence stops at the end of the text.
      // The byte that fails is not consumed and starts the next code point.
      if ((*p & 0xC0) != 0x80)
      {
        valid = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      cp = 0xFFFD;
    emit(cp);
  }
}

bool IsAltKey(SDL_Scancode scancode)
{
  return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
}
}

// Turns SDL events into messages; keeps what the messages need across
// events (modifiers, held buttons, wheel remainders, window sizes).
struct MessageQueue::Translator
{
  std::deque<Message>& out;
  // Taken from the last key event, as SDL's mouse events carry no modifier state.
  Uint16 modifiers = 0;
  WPARAM heldButtons = 0;
  bool keyWhileAlt = false;
  float wheelRemainderY = 0.0f;
  float wheelRemainderX = 0.0f;
  std::unordered_map<std::uint32_t, Size> sizes;

  explicit Translator(std::deque<Message>& queue) : out(queue) {}

  void Emit(std::uint32_t window, std::uint32_t message, WPARAM wParam, LPARAM lParam,
            std::uint32_t time)
  {
    out.push_back(Message{window, message, wParam, lParam, time});
  }

  // Alt together with Ctrl does not count, since Windows layouts report AltGr as that pair and it
  // types ordinary characters.
  bool AltHeld() const { return (modifiers & KMOD_ALT) && !(modifiers & KMOD_CTRL); }

  WPARAM MouseKeyFlags() const
  {
    WPARAM flags = heldButtons;
    if (modifiers & KMOD_SHIFT)
      flags |= MK_SHIFT;
    if (modifiers & KMOD_CTRL)
      flags |= MK_CONTROL;
    return flags;
  }

  void Translate(const SDL_Event& e)
  {
    switch (e.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP: Key(e.key); break;
    case SDL_TEXTINPUT: Text(e.text); break;
    case SDL_MOUSEMOTION:
      Emit(e.motion.windowID, WM_MOUSEMOVE, MouseKeyFlags(), MakePointParam(e.motion.x, e.motion.y),
           e.motion.timestamp);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: Button(e.button); break;
    case SDL_MOUSEWHEEL: Wheel(e.wheel); break;
    case SDL_WINDOWEVENT: WindowEvent(e.window); break;
    case SDL_QUIT: Emit(0, WM_CLOSE, 0, 0, e.quit.timestamp); break;
    case SDL_CLIPBOARDUPDATE: Emit(0, WM_CLIPBOARDUPDATE, 0, 0, e.common.timestamp); break;
    case SDL_DROPFILE:
    // SDL leaves the dropped string to the receiver, so it would leak if not freed here.
    case SDL_DROPTEXT: SDL_free(e.drop.file); break;
    default: break; // controllers are polled, not messaged
    }
  }

  void Key(const SDL_KeyboardEvent& e)
  {
    modifiers = e.keysym.mod;
    const bool down = e.type == SDL_KEYDOWN;
    const int vk = Keys::VirtualKeyFromPlatform(e.keysym.scancode, e.keysym.sym, e.keysym.mod);
    if (vk == 0)
      return;
    const bool altKey = IsAltKey(e.keysym.scancode);
    const bool alt = AltHeld();

    // The low part of lParam is the repeat count; each event counts as one press.
    LPARAM lParam = 1;
    if (Keys::IsExtendedKey(e.keysym.scancode))
      lParam |= KF_EXTENDED_BIT;
    if (modifiers & KMOD_ALT)
      lParam |= KF_ALTDOWN_BIT;
    if (!down)
      lParam |= KF_REPEAT_BIT | KF_UP_BIT;
    else if (e.repeat)
      lParam |= KF_REPEAT_BIT;

    bool system = alt || vk == VK_F10;
    // With Alt and then F pressed, Alt clears the flag, F sets it, and the release of Alt becomes
    // WM_KEYUP. Alt tapped alone leaves it clear and ends in WM_SYSKEYUP. Auto-repeat of Alt must
    // not clear it, or the F would be forgotten.
    if (altKey && down && !e.repeat)
      keyWhileAlt = false;
    else if (!altKey && down && alt)
      keyWhileAlt = true;
    // Releasing Alt is a system key only when no other key was pressed with it.
    if (altKey && !down)
      system = !keyWhileAlt;

    const std::uint32_t message =
      down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Emit(e.windowID, message, static_cast<WPARAM>(vk), lParam, e.timestamp);
    if (down && !altKey)
      KeyCharacter(e, vk, lParam);
  }

  // The characters that keys produce without typing text.
  void KeyCharacter(const SDL_KeyboardEvent& e, int vk, LPARAM lParam)
  {
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    WPARAM character = 0;
    switch (vk)
    {
    case VK_BACK: character = ctrl ? 127 : 8; break;
    case VK_TAB: character = ctrl ? 0 : 9; break;
    case VK_RETURN: character = ctrl ? 10 : 13; break;
    case VK_ESCAPE: character = 27; break;
    default:
      // Ctrl+C gives 'C' - 'A' + 1 = 3. With Alt as well this is skipped, because AltGr may look
      // like Ctrl+Alt.
      if (ctrl && !(modifiers & KMOD_ALT) && vk >= 'A' && vk <= 'Z')
        character = static_cast<WPARAM>(vk - 'A' + 1);
      break;
    }
    if (character)
      Emit(e.windowID, AltHeld() ? WM_SYSCHAR : WM_CHAR, character, lParam, e.timestamp);
  }

  void Text(const SDL_TextInputEvent& e)
  {
    // Ctrl+letter gives its control character with the key; text typed with
    // Ctrl alone (not AltGr) is not a character.
    if ((modifiers & KMOD_CTRL) && !(modifiers & (KMOD_ALT | KMOD_MODE)))
      return;
    const std::uint32_t message = AltHeld() && !(modifiers & KMOD_MODE) ? WM_SYSCHAR : WM_CHAR;
    ForEachCodePoint(e.text, [&](std::uint32_t cp) {
      // WM_CHAR carries UTF-16 units, so larger code points are sent as a surrogate pair: 0x1F600
      // leaves 0xF600, which splits into 0xD83D and 0xDE00.
      if (cp >= 0x10000)
      {
        cp -= 0x10000;
        Emit(e.windowID, message, 0xD800 + (cp >> 10), 1, e.timestamp);
        Emit(e.windowID, message, 0xDC00 + (cp & 0x3FF), 1, e.timestamp);
      }
      else
        Emit(e.windowID, message, cp, 1, e.timestamp);
    });
  }

  void Button(const SDL_MouseButtonEvent& e)
  {
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    std::uint32_t message = 0;
    WPARAM flag = 0;
    WPARAM extra = 0;
    switch (e.button)
    {
    case SDL_BUTTON_LEFT:
      message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      flag = MK_LBUTTON;
      break;
    case SDL_BUTTON_RIGHT:
      message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      flag = MK_RBUTTON;
      break;
    case SDL_BUTTON_MIDDLE:
      message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      flag = MK_MBUTTON;
      break;
    case SDL_BUTTON_X1:
      message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
      flag = MK_XBUTTON1;
      extra = 1;
      break;
    case SDL_BUTTON_X2:
      message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
      flag = MK_XBUTTON2;
      extra = 2;
      break;
    default: return;
    }
    // Updated before the flags are read, so a press reports its own button as held and a release
    // does not. The high word carries the number of an X button.
    if (down)
      heldButtons |= flag;
    else
      heldButtons &= ~flag;
    Emit(e.windowID, message, MouseKeyFlags() | (extra << 16), MakePointParam(e.x, e.y),
         e.timestamp);
  }

  void Wheel(const SDL_MouseWheelEvent& e)
  {
    const float sign = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    const float y = (e.preciseY != 0.0f ? e.preciseY : static_cast<float>(e.y)) * sign;
    const float x = (e.preciseX != 0.0f ? e.preciseX : static_cast<float>(e.x)) * sign;
    int left = 0, top = 0;
    // Wheel messages carry screen coordinates, unlike the other mouse messages, so the window's
    // position is added; it stays 0, 0 when the window is gone.
    if (SDL_Window* window = SDL_GetWindowFromID(e.windowID))
      SDL_GetWindowPosition(window, &left, &top);
    const LPARAM where = MakePointParam(left + e.mouseX, top + e.mouseY);
    const auto emitAxis = [&](float amount, float& remainder, std::uint32_t message) {
      // Smooth-scrolling devices report fractions; they add up to whole notches.
      remainder += amount;
      // The cast cuts toward zero, so both directions behave alike: three steps of 0.4 make 1.2,
      // which sends one notch and keeps 0.2.
      const int notches = static_cast<int>(remainder);
      if (notches == 0)
        return;
      remainder -= static_cast<float>(notches);
      const int delta = notches * WHEEL_DELTA;
      // Through 16 bits a negative delta stays within the high word; sign-extended, it would fill
      // the upper bits of a wider WPARAM. With a notch of 120, one step back is 0xFF88.
      const WPARAM wParam =
        MouseKeyFlags() | (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16);
      Emit(e.windowID, message, wParam, where, e.timestamp);
    };
    emitAxis(y, wheelRemainderY, WM_MOUSEWHEEL);
    emitAxis(x, wheelRemainderX, WM_MOUSEHWHEEL);
  }

  Size CurrentSize(std::uint32_t window) const
  {
    Size size;
    if (SDL_Window* native = SDL_GetWindowFromID(window))
      SDL_GetWindowSize(native, &size.width, &size.height);
    else if (auto found = sizes.find(window); found != sizes.end())
      size = found->second;
    return size;
  }

  bool Maximized(std::uint32_t window) const
  {
    SDL_Window* native = SDL_GetWindowFromID(window);
    return native && (SDL_GetWindowFlags(native) & SDL_WINDOW_MAXIMIZED);
  }

  void WindowEvent(const SDL_WindowEvent& e)
  {
    const std::uint32_t id = e.windowID;
    switch (e.event)
    {
    case SDL_WINDOWEVENT_SHOWN: Emit(id, WM_SHOWWINDOW, 1, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_HIDDEN: Emit(id, WM_SHOWWINDOW, 0, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_EXPOSED: Emit(id, WM_PAINT, 0, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_MOVED:
      Emit(id, WM_MOVE, 0, MakePointParam(e.data1, e.data2), e.timestamp);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      sizes[id] = Size{e.data1, e.data2};
      Emit(id, WM_SIZE, Maximized(id) ? SIZE_MAXIMIZED : SIZE_RESTORED,
           MakePointParam(e.data1, e.data2), e.timestamp);
      break;
    case SDL_WINDOWEVENT_MINIMIZED: Emit(id, WM_SIZE, SIZE_MINIMIZED, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      // These events carry no size, so it is asked from the window, or taken from the last one
      // recorded if the window no longer exists.
      const Size size = CurrentSize(id);
      Emit(id, WM_SIZE, e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
           MakePointParam(size.width, size.height), e.timestamp);
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED: Emit(id, WM_ACTIVATE, WA_ACTIVE, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Keys and buttons held now are released elsewhere.
      modifiers = 0;
      heldButtons = 0;
      keyWhileAlt = false;
      Emit(id, WM_ACTIVATE, WA_INACTIVE, 0, e.timestamp);
      break;
    case SDL_WINDOWEVENT_LEAVE: Emit(id, WM_MOUSELEAVE, 0, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_CLOSE: Emit(id, WM_CLOSE, 0, 0, e.timestamp); break;
    default: break;
    }
  }
};

// If SDL fails to start, the exception leaves the destructor unrun, so the subsystem is released
// just as often as it was started.
MessageQueue::MessageQueue() : m_Translator(std::make_unique<Translator>(m_Messages))
{
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("The event system cannot be started: ") + SDL_GetError());
}

MessageQueue::~MessageQueue()
{
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void MessageQueue::Collect()
{
  SDL_Event event;
  while (SDL_PollEvent(&event))
    m_Translator->Translate(event);
}

bool MessageQueue::Peek(Message& message)
{
  if (m_Messages.empty())
    Collect();
  if (m_Messages.empty())
  {
    if (!m_QuitPosted)
      return false;
    // Cleared so that the quit message is delivered once per request.
    m_QuitPosted = false;
    message = Message{0, WM_QUIT, static_cast<WPARAM>(m_ExitCode), 0, SDL_GetTicks()};
    return true;
  }
  message = m_Messages.front();
  m_Messages.pop_front();
  return true;
}

void MessageQueue::Post(const Message& message)
{
  // Input that SDL already holds happened before this message and so goes ahead of it.
  Collect();
  m_Messages.push_back(message);
}

void MessageQueue::PostQuit(int exitCode)
{
  // Calling again before delivery replaces the exit code.
  m_QuitPosted = true;
  m_ExitCode = exitCode;
}

void MessageQueue::Clear()
{
  // Pending events are pulled in to be dropped too, while the Translator still learns their
  // modifiers, buttons and sizes. A waiting quit is cancelled as well.
  Collect();
  m_Messages.clear();
  m_QuitPosted = false;
}
}
