#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform
{
// Result codes of the controller calls.
constexpr std::uint32_t ERROR_SUCCESS = 0;
constexpr std::uint32_t ERROR_BAD_ARGUMENTS = 160;
constexpr std::uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;

// Bits of a controller's button word.
namespace GamepadButton
{
constexpr std::uint16_t DPadUp = 0x0001;
constexpr std::uint16_t DPadDown = 0x0002;
constexpr std::uint16_t DPadLeft = 0x0004;
constexpr std::uint16_t DPadRight = 0x0008;
constexpr std::uint16_t Start = 0x0010;
constexpr std::uint16_t Back = 0x0020;
constexpr std::uint16_t LeftThumb = 0x0040;
constexpr std::uint16_t RightThumb = 0x0080;
constexpr std::uint16_t LeftShoulder = 0x0100;
constexpr std::uint16_t RightShoulder = 0x0200;
constexpr std::uint16_t A = 0x1000;
constexpr std::uint16_t B = 0x2000;
constexpr std::uint16_t X = 0x4000;
constexpr std::uint16_t Y = 0x8000;
}

// The controls of one controller: triggers 0-255, sticks -32768..32767 with
// y positive upwards.
struct GamepadState
{
  std::uint16_t buttons = 0;
  std::uint8_t leftTrigger = 0;
  std::uint8_t rightTrigger = 0;
  std::int16_t thumbLX = 0;
  std::int16_t thumbLY = 0;
  std::int16_t thumbRX = 0;
  std::int16_t thumbRY = 0;

  bool operator==(const GamepadState& other) const
  {
    return buttons == other.buttons && leftTrigger == other.leftTrigger &&
           rightTrigger == other.rightTrigger && thumbLX == other.thumbLX &&
           thumbLY == other.thumbLY && thumbRX == other.thumbRX && thumbRY == other.thumbRY;
  }
  bool operator!=(const GamepadState& other) const { return !(*this == other); }
};

// A controller's state with a packet number that changes whenever the
// controls change.
struct ControllerState
{
  std::uint32_t packetNumber = 0;
  GamepadState gamepad;
};

// Motor speeds: left is the low-frequency motor, right the high-frequency one.
struct Vibration
{
  std::uint16_t leftMotorSpeed = 0;
  std::uint16_t rightMotorSpeed = 0;
};

// Up to four game controllers in fixed slots 0-3.  A controller takes the
// lowest free slot when it appears and keeps it until it is unplugged.  Both
// calls look for newly attached controllers first, so no event handling is
// needed; controller state is read whether or not the window has the focus.
class Controllers
{
public:
  static constexpr unsigned kSlotCount = 4;

  Controllers();
  ~Controllers();
  Controllers(const Controllers&) = delete;
  Controllers& operator=(const Controllers&) = delete;

  // Fills `state` and returns ERROR_SUCCESS, or ERROR_DEVICE_NOT_CONNECTED
  // (state untouched) when the slot is empty, ERROR_BAD_ARGUMENTS for an
  // index of 4 or more.
  std::uint32_t GetState(unsigned index, ControllerState& state);
  // Sets the motor speeds until the next call; same results as GetState.
  std::uint32_t SetState(unsigned index, const Vibration& vibration);

  bool IsConnected(unsigned index);
  // The controller's product name, empty for an empty slot.
  std::string GetName(unsigned index);
  // The speeds last set on the slot (zero after a controller is plugged in).
  Vibration GetVibration(unsigned index) const;

private:
  struct Slot;

  void Refresh();

  std::array<std::unique_ptr<Slot>, kSlotCount> m_Slots;
};
}
