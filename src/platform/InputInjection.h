#pragma once
#include "platform/Controllers.h"

#include <cstdint>
#include <string>

namespace Platform
{
class Window;

// Feeds synthetic platform events into the event queue, as if the user had
// typed, clicked or moved the window: tests and automated runs use it with
// the offscreen video driver.  The events pass through Platform::MessageQueue
// exactly like real ones.  The injector keeps its own modifier and button
// state, so pressing VK_MENU and then VK_F4 gives an Alt+F4 message.
class InputInjector
{
public:
  explicit InputInjector(const Window& window);
  // Addresses events to a window id (0: no window).
  explicit InputInjector(std::uint32_t windowId);

  enum class MouseButton
  {
    Left,
    Right,
    Middle,
    X1,
    X2
  };

  void KeyDown(int virtualKey, bool repeat = false);
  void KeyUp(int virtualKey);
  // Down and up.
  void KeyPress(int virtualKey);
  // Typed text (UTF-8), delivered as characters.
  void Text(const std::string& utf8);

  void MouseMove(int x, int y);
  void MouseButtonDown(MouseButton button);
  void MouseButtonUp(MouseButton button);
  // Wheel movement in notches: positive away from the user.
  void Wheel(float notches);
  // The pointer leaves the window.
  void MouseLeft();

  // Window events as the platform reports them.
  void FocusGained();
  void FocusLost();
  void Resized(int width, int height);
  void Minimized();
  void Maximized();
  void Restored();
  void Moved(int x, int y);
  void Exposed();
  void CloseRequested();
  // The process is asked to end (a signal, the session closing).
  void QuitRequested();

  // Lock states (Num Lock changes the keypad's codes).
  void SetNumLock(bool on);

private:
  void PushKey(int virtualKey, bool down, bool repeat);
  void PushWindowEvent(int kind, int data1 = 0, int data2 = 0);
  void PushButton(MouseButton button, bool down);

  std::uint32_t m_WindowId = 0;
  std::uint16_t m_Modifiers = 0;
  std::uint32_t m_Buttons = 0;
  int m_MouseX = 0;
  int m_MouseY = 0;
};

// A software game controller that the platform treats as plugged in while the
// object lives: tests drive its controls and read back the motor speeds that
// the program set.
class VirtualController
{
public:
  VirtualController();
  ~VirtualController();
  VirtualController(const VirtualController&) = delete;
  VirtualController& operator=(const VirtualController&) = delete;

  bool IsAttached() const { return m_Joystick != nullptr; }

  // The controls in the layout of GamepadState (y positive upwards).
  void SetState(const GamepadState& state);
  void SetButtons(std::uint16_t buttons);

  // Unplugs it early; the destructor does it otherwise.
  void Detach();

  // The motor speeds the program asked for last, and how many times it asked.
  Vibration GetRumble() const { return m_Rumble; }
  int GetRumbleCount() const { return m_RumbleCount; }

private:
  static int OnRumble(void* self, std::uint16_t low, std::uint16_t high);

  void* m_Joystick = nullptr; // SDL_Joystick*
  int m_Device = -1;
  std::int32_t m_Instance = -1;
  Vibration m_Rumble;
  int m_RumbleCount = 0;
};
}
