/*
 * Turns calls for keys, text, pointer and window changes into SDL events, and drives a virtual SDL
 * joystick for controller input. Queued events do not change SDL's own keyboard or mouse state, so
 * the injector keeps the modifiers, pressed buttons and pointer position itself and copies them
 * into later events; the order of calls therefore decides what they carry. The controller instead
 * sets axes and buttons on a device it attaches to SDL, which calls back into the same object with
 * motor speeds.
 */
#include "platform/InputInjection.h"
#include "platform/ControllerButtons.h"

#include "platform/Window.h"
#include "platform/WindowKeys.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace Platform
{
namespace
{
// Gives 0 for a key that is no modifier, so that PushKey's update of the mask changes nothing. Num
// Lock is such a key; its bit changes through SetNumLock.
Uint16 ModifierOf(SDL_Scancode scancode)
{
  switch (scancode)
  {
  case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
  case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
  case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
  case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
  case SDL_SCANCODE_LALT: return KMOD_LALT;
  case SDL_SCANCODE_RALT: return KMOD_RALT;
  case SDL_SCANCODE_LGUI: return KMOD_LGUI;
  case SDL_SCANCODE_RGUI: return KMOD_RGUI;
  default: return 0;
  }
}

Uint8 SdlButton(InputInjector::MouseButton button)
{
  switch (button)
  {
  case InputInjector::MouseButton::Left: return SDL_BUTTON_LEFT;
  case InputInjector::MouseButton::Right: return SDL_BUTTON_RIGHT;
  case InputInjector::MouseButton::Middle: return SDL_BUTTON_MIDDLE;
  case InputInjector::MouseButton::X1: return SDL_BUTTON_X1;
  case InputInjector::MouseButton::X2: return SDL_BUTTON_X2;
  }
  return SDL_BUTTON_LEFT;
}

void Push(SDL_Event& event)
{
  SDL_PushEvent(&event);
}
}

InputInjector::InputInjector(const Window& window) : m_WindowId(window.Id()) {}

InputInjector::InputInjector(std::uint32_t windowId) : m_WindowId(windowId) {}

void InputInjector::PushKey(int virtualKey, bool down, bool repeat)
{
  const auto scancode = static_cast<SDL_Scancode>(Keys::ScancodeFromVirtualKey(virtualKey));
  if (scancode == SDL_SCANCODE_UNKNOWN)
    return;
  const Uint16 modifier = ModifierOf(scancode);
  // Done before the event is filled in, so a modifier's press already carries its own bit and its
  // release no longer does: left Shift alone sends KMOD_LSHIFT, then 0.
  if (down)
    m_Modifiers |= modifier;
  else
    m_Modifiers &= ~modifier;

  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = m_WindowId;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  event.key.keysym.mod = m_Modifiers;
  Push(event);
}

void InputInjector::KeyDown(int virtualKey, bool repeat)
{
  PushKey(virtualKey, true, repeat);
}

void InputInjector::KeyUp(int virtualKey)
{
  PushKey(virtualKey, false, false);
}

void InputInjector::KeyPress(int virtualKey)
{
  KeyDown(virtualKey);
  KeyUp(virtualKey);
}

void InputInjector::Text(const std::string& utf8)
{
  // The event holds at most 31 bytes; split between characters.
  std::size_t start = 0;
  while (start < utf8.size())
  {
    std::size_t end = std::min(utf8.size(), start + SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to a character's
    // first byte. With 30 ASCII letters and then a three-byte character, end goes from 31 to 30:
    // the first event gets 30 bytes, the second 3.
    while (end < utf8.size() && end > start &&
           (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
      --end;
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = m_WindowId;
    // No terminator is copied; the zeroed event supplies it.
    std::memcpy(event.text.text, utf8.data() + start, end - start);
    Push(event);
    start = end;
  }
}

void InputInjector::MouseMove(int x, int y)
{
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = m_WindowId;
  event.motion.state = m_Buttons;
  event.motion.x = x;
  event.motion.y = y;
  // Measured from the last injected position, at first 0, 0, so it must be read before it is
  // replaced: 10, 10 to 15, 8 gives 5, -2.
  event.motion.xrel = x - m_MouseX;
  event.motion.yrel = y - m_MouseY;
  m_MouseX = x;
  m_MouseY = y;
  Push(event);
}

void InputInjector::PushButton(MouseButton button, bool down)
{
  const Uint8 sdlButton = SdlButton(button);
  // SDL_BUTTON turns a button's number into its mask bit (3 becomes 4). Later motion events carry
  // this mask.
  if (down)
    m_Buttons |= SDL_BUTTON(sdlButton);
  else
    m_Buttons &= ~SDL_BUTTON(sdlButton);
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = m_WindowId;
  event.button.button = sdlButton;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = m_MouseX;
  event.button.y = m_MouseY;
  Push(event);
}

void InputInjector::MouseButtonDown(MouseButton button)
{
  PushButton(button, true);
}

void InputInjector::MouseButtonUp(MouseButton button)
{
  PushButton(button, false);
}

void InputInjector::Wheel(float notches)
{
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = m_WindowId;
  // Drops the fraction towards zero: 0.5 gives 0 and -1.5 gives -1, while preciseY keeps the full
  // value.
  event.wheel.y = static_cast<Sint32>(notches);
  event.wheel.preciseY = notches;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  event.wheel.mouseX = m_MouseX;
  event.wheel.mouseY = m_MouseY;
  Push(event);
}

// Only the notice is queued: the window itself keeps its size, position and state. The meaning of
// data1 and data2 depends on kind.
void InputInjector::PushWindowEvent(int kind, int data1, int data2)
{
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = m_WindowId;
  event.window.event = static_cast<Uint8>(kind);
  event.window.data1 = data1;
  event.window.data2 = data2;
  Push(event);
}

void InputInjector::MouseLeft()
{
  PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
}

void InputInjector::FocusGained()
{
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
}

void InputInjector::FocusLost()
{
  // Held modifiers and buttons are forgotten without events for their release; the lock bits
  // outlast the loss of focus.
  m_Modifiers &= KMOD_NUM | KMOD_CAPS;
  m_Buttons = 0;
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
}

void InputInjector::Resized(int width, int height)
{
  PushWindowEvent(SDL_WINDOWEVENT_RESIZED, width, height);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, width, height);
}

void InputInjector::Minimized()
{
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
}

void InputInjector::Maximized()
{
  PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
}

void InputInjector::Restored()
{
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
}

void InputInjector::Moved(int x, int y)
{
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, x, y);
}

void InputInjector::Exposed()
{
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
}

void InputInjector::CloseRequested()
{
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
}

void InputInjector::QuitRequested()
{
  SDL_Event event{};
  event.type = SDL_QUIT;
  Push(event);
}

// Queues nothing; the next key event is the first to show the change.
void InputInjector::SetNumLock(bool on)
{
  if (on)
    m_Modifiers |= KMOD_NUM;
  else
    m_Modifiers &= ~KMOD_NUM;
}

VirtualController::VirtualController()
{
  // Without this hint SDL drops controller input while none of the program's windows has the
  // focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    return;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Emberhollow virtual controller";
  // SDL hands this pointer back to OnRumble, so the object must stay at its address while
  // attached.
  desc.userdata = this;
  desc.Rumble = &VirtualController::OnRumble;
  m_Device = SDL_JoystickAttachVirtualEx(&desc);
  // Each failure undoes the steps before it and leaves m_Joystick null, which keeps Detach from
  // quitting the subsystem a second time.
  if (m_Device < 0)
  {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return;
  }
  m_Instance = SDL_JoystickGetDeviceInstanceID(m_Device);
  m_Joystick = SDL_JoystickOpen(m_Device);
  if (!m_Joystick)
  {
    SDL_JoystickDetachVirtual(m_Device);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
}

VirtualController::~VirtualController()
{
  Detach();
}

// A null m_Joystick marks the device as gone, so the destructor's call after an early unplug
// returns at once.
void VirtualController::Detach()
{
  if (!m_Joystick)
    return;
  SDL_JoystickClose(static_cast<SDL_Joystick*>(m_Joystick));
  m_Joystick = nullptr;
  // Device indices move as devices come and go; find ours by its instance.
  const int count = SDL_NumJoysticks();
  for (int device = 0; device < count; ++device)
    if (SDL_JoystickGetDeviceInstanceID(device) == m_Instance)
    {
      SDL_JoystickDetachVirtual(device);
      break;
    }
  SDL_JoystickUpdate();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void VirtualController::SetState(const GamepadState& state)
{
  if (!m_Joystick)
    return;
  auto* joystick = static_cast<SDL_Joystick*>(m_Joystick);
  SetButtons(state.buttons);
  // A virtual trigger is a full axis: its lowest value is the released trigger.
  const auto trigger = [](std::uint8_t value) {
    // 65535 / 255 is 257, so the byte fills the axis exactly: 0 gives -32768, 128 gives 128 and
    // 255 gives 32767.
    return static_cast<Sint16>(value * 65535 / 255 - 32768);
  };
  const auto downward = [](std::int16_t value) {
    // SDL counts y downwards. The negative of -32768 does not fit in 16 bits, so 32767 stands in.
    return static_cast<Sint16>(value == -32768 ? 32767 : -static_cast<int>(value));
  };
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, state.thumbLX);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, downward(state.thumbLY));
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, state.thumbRX);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTY, downward(state.thumbRY));
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, trigger(state.leftTrigger));
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                             trigger(state.rightTrigger));
}

void VirtualController::SetButtons(std::uint16_t buttons)
{
  if (!m_Joystick)
    return;
  auto* joystick = static_cast<SDL_Joystick*>(m_Joystick);

  // Writes releases as well as presses, so the mask replaces the state of each listed button; bits
  // without an entry have no effect.
  for (const ControllerButtonBit& entry : kControllerButtons)
    SDL_JoystickSetVirtualButton(joystick, entry.button, (buttons & entry.bit) ? 1 : 0);
}

// The count rises even when the speeds repeat or are 0, 0, so a caller can tell a new request from
// an old value.
int VirtualController::OnRumble(void* self, std::uint16_t low, std::uint16_t high)
{
  auto* controller = static_cast<VirtualController*>(self);
  controller->m_Rumble = Vibration{low, high};
  ++controller->m_RumbleCount;
  return 0;
}
}
