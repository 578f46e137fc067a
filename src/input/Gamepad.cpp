/*
 * Turns polled controller states into named input events. Update asks Automation for the state,
 * keeps the previous one beside it, and hands both to SendEvents, which derives the events from
 * the differences. When a connected controller fails to answer, Update sends the releases itself
 * and waits before polling again. The vibration is stored here as well as sent, so that a pause
 * can silence the motors and a resume can restore them.
 */
#include "input/Gamepad.h"

#include "engine/Manager.h"
#include "input/Automation.h"
#include "input/BoundInput.h"
#include "input/GamePadDisconnect.h"
#include "input/InputManager.h"
#include "reflection/TypeOf.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
struct ButtonEntry
{
  std::uint16_t bit;
  const char* action;
};

// The order fixes the indices that ActionName and ButtonBit accept. The action names must match
// those the event handlers listen for.
constexpr ButtonEntry kButtons[Gamepad::kButtonCount] = {
  {Platform::GamepadButton::DPadUp, "InputGamepadDPadUp"},
  {Platform::GamepadButton::DPadDown, "InputGamepadDPadDown"},
  {Platform::GamepadButton::DPadLeft, "InputGamepadDPadLeft"},
  {Platform::GamepadButton::DPadRight, "InputGamepadDPadRight"},
  {Platform::GamepadButton::Start, "InputGamepadConfirm"},
  {Platform::GamepadButton::Back, "InputGamepadBack"},
  {Platform::GamepadButton::LeftThumb, "InputGamepadLThumb"},
  {Platform::GamepadButton::RightThumb, "InputGamepadRThumb"},
  {Platform::GamepadButton::LeftShoulder, "InputGamepadLeftShoulder"},
  {Platform::GamepadButton::RightShoulder, "InputGamepadRightShoulder"},
  {Platform::GamepadButton::A, "InputGamepadButtonA"},
  {Platform::GamepadButton::B, "InputGamepadButtonB"},
  {Platform::GamepadButton::X, "InputGamepadButtonX"},
  {Platform::GamepadButton::Y, "InputGamepadButtonY"},
};
constexpr const char* kLeftTriggerAction = "InputGamepadLeftTrigger";
constexpr const char* kRightTriggerAction = "InputGamepadRightTrigger";

void Broadcast(const std::string& name, BoundInput& event)
{
  Engine::Manager::BroadcastEvent(name, &event);
}

// A strength outside 1 to 3 gives zero speeds, which stops the motors.
Platform::Vibration VibrationFor(int strength)
{
  switch (strength)
  {
  case 1: return Platform::Vibration{4000, 12000};
  case 2: return Platform::Vibration{12000, 16000};
  case 3: return Platform::Vibration{24000, 28000};
  default: return Platform::Vibration{};
  }
}
}

Gamepad::Gamepad(unsigned index) : m_Index(index) {}

const Meta::Data* Gamepad::GetType() const
{
  return &Meta::TypeOf<Gamepad>();
}

// Indices 0 to 13 come from the table, 15 is the left trigger and 16 the right. Other values, 14
// included, give an empty string, never null.
const char* Gamepad::ActionName(int button)
{
  if (button >= 0 && button < kButtonCount)
    return kButtons[button].action;
  if (button == kButtonCount + 1)
    return kLeftTriggerAction;
  if (button == kButtonCount + 2)
    return kRightTriggerAction;
  return "";
}

std::uint16_t Gamepad::ButtonBit(int button)
{
  return button >= 0 && button < kButtonCount ? kButtons[button].bit : 0;
}

unsigned Gamepad::GetControllersConnected()
{
  if (!InputManager::Exists())
    return 0;
  unsigned count = 0;
  for (unsigned i = 0; i < InputManager::kGamepadCount; ++i)
    if (const Gamepad* pad = InputManager::Get().GetGamepad(i); pad && pad->IsConnected())
      ++count;
  return count;
}

// The threshold lies between 171 and 172: 171 / 245 is about 0.698 and not pressed, 172 / 245
// about 0.702 and pressed.
bool Gamepad::TriggerPressed(std::uint8_t value)
{
  const float t = value < 10 ? 0.0f : static_cast<float>(value);
  return t / 245.0f > 0.7f;
}

void Gamepad::SendVibration()
{
  Automation::SetVibration(m_Index, m_Vibration);
}

void Gamepad::Update(float dt)
{
  // The delay starts at 0, so a new Gamepad polls in its first Update.
  if (!m_Connected && m_RetryDelay > 0.0f)
  {
    m_RetryDelay -= dt;
    return;
  }

  // Must come before the clearing: after a failed poll m_Previous still holds the buttons of the
  // last good one, which the release events below need.
  m_Previous = m_Current;
  m_Current = Platform::ControllerState{};
  if (Automation::GetState(m_Index, m_Current) == Platform::ERROR_SUCCESS)
  {
    if (!m_Connected)
    {
      m_Connected = true;
      std::printf("controller %d connected!\n", static_cast<int>(m_Index));
      std::fflush(stdout);
    }
    m_LeftTriggerPrevious = m_LeftTrigger;
    m_RightTriggerPrevious = m_RightTrigger;
    m_LeftTrigger = TriggerPressed(m_Current.gamepad.leftTrigger);
    m_RightTrigger = TriggerPressed(m_Current.gamepad.rightTrigger);

    // The time runs only while unpaused and connected. The test for a positive time makes the stop
    // command go out once, not in every frame.
    if (!m_Paused && m_RumbleTime > 0.0f)
    {
      m_RumbleTime -= dt;
      if (m_RumbleTime <= 0.0f)
      {
        m_Vibration = Platform::Vibration{};
        m_RumbleTime = 0.0f;
        SendVibration();
      }
    }
    SendEvents();
    return;
  }

  // Entered only at the first failed poll after a connection; later failures just restart the
  // delay.
  if (m_Connected)
  {
    std::printf("controller %d disconnected!\n", static_cast<int>(m_Index));
    std::fflush(stdout);
    GamePadDisconnect lost(m_Index);
    // Sent before m_Connected is cleared, so a handler running inside this call still sees the
    // controller as connected.
    Engine::Manager::Get().BroadcastEventByType(&lost);
    m_Connected = false;
    // The buttons held at the last poll are released; the handlers of the
    // action names get an input event like every other one.
    BoundInput release(static_cast<int>(m_Index), Math::Vector2D(), Math::Vector2D());
    for (const ButtonEntry& button : kButtons)
      if (m_Previous.gamepad.buttons & button.bit)
        Broadcast(std::string(button.action) + "Released", release);
    if (m_LeftTrigger)
      Broadcast(std::string(kLeftTriggerAction) + "Released", release);
    if (m_RightTrigger)
      Broadcast(std::string(kRightTriggerAction) + "Released", release);
    // With the flags cleared, a trigger held down at reconnection counts as newly pulled and sends
    // "Triggered" again.
    m_LeftTrigger = m_LeftTriggerPrevious = false;
    m_RightTrigger = m_RightTriggerPrevious = false;
  }
  m_RetryDelay = kRetryDelay;
  m_Connected = false;
}

void Gamepad::SendEvents()
{
  BoundInput event(static_cast<int>(m_Index), GetStickVector(false), GetStickVector(true));
  const std::uint16_t now = m_Current.gamepad.buttons;
  const std::uint16_t before = m_Previous.gamepad.buttons;
  // A button going down sends "Triggered" and "Pressed" in the same poll, each further poll while
  // it is held sends "Pressed", and letting go sends "Released" once.
  const auto send = [&](const char* action, bool down, bool wasDown) {
    if (down && !wasDown)
      Broadcast(std::string(action) + "Triggered", event);
    if (down)
      Broadcast(std::string(action) + "Pressed", event);
    else if (wasDown)
      Broadcast(std::string(action) + "Released", event);
  };
  for (const ButtonEntry& button : kButtons)
    send(button.action, (now & button.bit) != 0, (before & button.bit) != 0);
  send(kLeftTriggerAction, m_LeftTrigger, m_LeftTriggerPrevious);
  send(kRightTriggerAction, m_RightTrigger, m_RightTriggerPrevious);
  // Sent at every successful poll, even with centred sticks, so listeners also learn that a stick
  // has returned to zero.
  Broadcast("InputUpdatePlayerVectors", event);
}

// A new rumble replaces the running one, both strength and remaining time.
void Gamepad::Rumble(int strength, float duration)
{
  if (m_Paused)
    return;
  m_Vibration = VibrationFor(strength);
  m_RumbleTime = duration;
  SendVibration();
}

Math::Vector2D Gamepad::GetStickVector(bool right) const
{
  const float x = right ? m_Current.gamepad.thumbRX : m_Current.gamepad.thumbLX;
  const float y = right ? m_Current.gamepad.thumbRY : m_Current.gamepad.thumbLY;
  // The radius is tested on both axes together, and the output is not rescaled: (11999, 0) gives
  // zero while (12000, 0) gives about 0.37. A diagonal of (9000, 9000) passes, its length being
  // about 12728.
  if (std::sqrt(x * x + y * y) < kDeadZone)
    return Math::Vector2D();
  return Math::Vector2D(x / 32767.0f, y / 32767.0f);
}

void Gamepad::SetPaused(bool paused)
{
  // The motors stop while paused; the stored speeds come back on resume.
  Automation::SetVibration(m_Index, paused ? Platform::Vibration{} : m_Vibration);
  // While this is set Update leaves m_RumbleTime alone, so a rumble with half a second left plays
  // that half second after the resume.
  m_Paused = paused;
}

// The sticks and the pressed flags of the triggers stay as they are. A button still held at the
// next poll counts as new and sends "Triggered" again.
void Gamepad::ClearState()
{
  m_Current.gamepad.buttons = 0;
  m_Current.gamepad.leftTrigger = 0;
  m_Current.gamepad.rightTrigger = 0;
  m_Previous.gamepad.buttons = 0;
  m_Previous.gamepad.leftTrigger = 0;
  m_Previous.gamepad.rightTrigger = 0;
}
