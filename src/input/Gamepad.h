#pragma once
#include "math/Vector2D.h"
#include "platform/Controllers.h"

namespace Meta
{
class Data;
}

// One game controller, polled once per frame.  Its buttons, triggers and
// sticks become the same named events as bound keyboard keys: the button's
// action name followed by "Triggered", "Pressed" or "Released", and
// "InputUpdatePlayerVectors" with the two stick vectors.  A lost controller
// sends GamePadDisconnect and is polled again every 4 seconds.
class Gamepad
{
public:
  // Sticks inside this radius count as centred.
  static constexpr float kDeadZone = 12000.0f;
  static constexpr float kRetryDelay = 4.0f;
  static constexpr int kButtonCount = 14;

  explicit Gamepad(unsigned index);
  Gamepad(const Gamepad&) = delete;
  Gamepad& operator=(const Gamepad&) = delete;
  virtual ~Gamepad() = default;
  virtual const Meta::Data* GetType() const;

  // The per-frame poll with the frame time.
  void Update(float dt);
  // Vibration by strength (0 off, 1 light, 2 medium, 3 strong) for `duration`
  // seconds; nothing while paused.
  void Rumble(int strength, float duration);
  // The left (false) or right (true) stick, each axis divided by 32767;
  // zero inside the dead zone.
  Math::Vector2D GetStickVector(bool right) const;

  // The "Level" space was paused or resumed.
  void SetPaused(bool paused);
  // Clears the button words and raw trigger values of both states.
  void ClearState();

  unsigned GetIndex() const { return m_Index; }
  bool IsConnected() const { return m_Connected; }
  float GetRumbleTime() const { return m_RumbleTime; }
  float GetRetryDelay() const { return m_RetryDelay; }
  const Platform::Vibration& GetVibration() const { return m_Vibration; }
  const Platform::ControllerState& GetCurrentState() const { return m_Current; }
  const Platform::ControllerState& GetPreviousState() const { return m_Previous; }
  bool IsLeftTriggerPressed() const { return m_LeftTrigger; }
  bool IsRightTriggerPressed() const { return m_RightTrigger; }

  // The number of connected controllers.
  static unsigned GetControllersConnected();

  // The action name of each button of the table (0-13), then the left and
  // right trigger.
  static const char* ActionName(int button);
  static std::uint16_t ButtonBit(int button);

private:
  void SendEvents();
  void SendVibration();
  static bool TriggerPressed(std::uint8_t value);

  unsigned m_Index;
  bool m_Connected = false;
  float m_RumbleTime = 0.0f;
  float m_RetryDelay = 0.0f;
  bool m_LeftTrigger = false;
  bool m_LeftTriggerPrevious = false;
  bool m_RightTrigger = false;
  bool m_RightTriggerPrevious = false;
  Platform::ControllerState m_Current;
  Platform::ControllerState m_Previous;
  Platform::Vibration m_Vibration;
  bool m_Paused = false;
};
