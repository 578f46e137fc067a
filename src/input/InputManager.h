#pragma once
#include "math/Point2D.h"

#include <array>
#include <memory>

namespace Meta
{
class Data;
}
class Event;
class Gamepad;
class RawInput;

// Owns the raw input and the four game controllers, steps them once per
// frame, and offers the functions through which scripts poll keys, mouse
// and controllers.
class InputManager
{
public:
  static constexpr unsigned kGamepadCount = 4;

  static InputManager& Get();
  static bool Exists();

  // Connects the pause handler to the "Level" space.
  InputManager();
  InputManager(const InputManager&) = delete;
  InputManager& operator=(const InputManager&) = delete;
  virtual ~InputManager();
  virtual const Meta::Data* GetType() const;

  // Once, from the window's initialisation: raw input reset, the four
  // controllers, the GUI's key map.
  void Initialize();
  // The per-frame step before the window's messages: with the window focused
  // and input enabled the raw input and the controllers; otherwise all input
  // state is cleared.
  void Update(float dt);
  // The GUI's Ctrl and Shift flags from the keys as they are now (also after
  // the window's messages, so that a shortcut typed within one frame reaches
  // the GUI); nothing while the window is not focused or input is disabled.
  void UpdateGuiModifiers();
  // All key states up; the controllers' button words and triggers cleared.
  void ResetInput();
  // The "Level" space was paused or resumed: the controllers' vibration
  // stops or comes back.
  void OnPause(Event* event);

  Gamepad* GetGamepad(unsigned index) const;

  // Whether input is enabled at all (the interface manager's switch).  The
  // interface layer hands its flag over; without one input is enabled.
  static bool IsInputEnabled();
  static void SetInputEnabledFlag(const bool* flag);

  // Script functions.  Codes 0-255 are virtual keys, 256-258 mouse buttons;
  // other codes answer false.
  static bool KeyTriggered(int code);
  static bool KeyDown(int code);
  static bool KeyReleased(int code);
  // Vibrates controller 0-3, or all four for a negative index, for
  // `duration` seconds at strength 0-3.
  static void GamepadRumble(float duration, int strength, int controller);
  static void SetMouseVisible(bool visible);
  static bool GetMouseVisible();
  static void SetForceMouseVisible(bool visible);
  static bool GetForceMouseVisible();
  static bool MouseScrollUp();
  static bool MouseScrollDown();
  static int MouseScroll();
  static bool AnyKeyboardPress();
  static bool AnyGamepadPress();
  static Math::Point2D GetRawMousePosition();

private:
  RawInput* m_RawInput = nullptr;
  std::array<std::unique_ptr<Gamepad>, kGamepadCount> m_Gamepads;
};
