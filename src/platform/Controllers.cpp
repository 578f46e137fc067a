/*
 * Polls SDL game controllers and turns their state into the button word, trigger bytes and stick
 * values of GamepadState. GetState, SetState and IsConnected check the index, then run Refresh,
 * which matches the slots to the attached devices, and only then look at the slot. A slot owns its
 * open SDL handle and also keeps the last state read and the last speeds set, so both vanish with
 * the controller.
 */
#include "platform/Controllers.h"

#include "platform/ControllerButtons.h"

#include <SDL.h>

#include <stdexcept>

namespace Platform
{
namespace
{
// SDL triggers run 0..32767; ours 0..255.
std::uint8_t TriggerValue(Sint16 axis)
{
  if (axis <= 0)
    return 0;
  // Adding 16383, half the divisor, rounds to nearest: 64 gives 0, 65 gives 1, 16384 gives 128 and
  // 32767 gives 255. The product needs int, as it overflows 16 bits.
  return static_cast<std::uint8_t>((static_cast<int>(axis) * 255 + 16383) / 32767);
}

// SDL's y axes point down; ours up.  -(-32768) does not fit and becomes 32767.
std::int16_t UpwardAxis(Sint16 axis)
{
  const int flipped = -static_cast<int>(axis);
  return static_cast<std::int16_t>(flipped > 32767 ? 32767 : flipped);
}
}

struct Controllers::Slot
{
  SDL_GameController* controller = nullptr;
  SDL_JoystickID instance = -1;
  std::uint32_t packetNumber = 0;
  GamepadState last;
  Vibration vibration;

  ~Slot()
  {
    // Resetting a slot is all it takes to close its controller.
    if (controller)
      SDL_GameControllerClose(controller);
  }
};

Controllers::Controllers()
{
  // Controller state is wanted also while another window has the focus; the
  // engine decides itself what to do with it then.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    throw std::runtime_error(std::string("The controller system cannot be started: ") +
                             SDL_GetError());
}

Controllers::~Controllers()
{
  // The handles must be closed while the subsystem still runs; left to the member's own
  // destruction, they would close after the quit below.
  for (auto& slot : m_Slots)
    slot.reset();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Controllers::Refresh()
{
  SDL_GameControllerUpdate();

  // Free the slots of controllers that were unplugged.
  for (auto& slot : m_Slots)
    if (slot && !SDL_GameControllerGetAttached(slot->controller))
      slot.reset();

  // Give newly attached controllers the lowest free slots.
  const int count = SDL_NumJoysticks();
  for (int device = 0; device < count; ++device)
  {
    if (!SDL_IsGameController(device))
      continue;
    // Device indices shift as controllers come and go, so a pad is recognised by its instance id,
    // which stays the same while it is attached.
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device);
    bool known = false;
    for (const auto& slot : m_Slots)
      known = known || (slot && slot->instance == instance);
    if (known)
      continue;
    auto freeSlot = m_Slots.end();
    for (auto it = m_Slots.begin(); it != m_Slots.end(); ++it)
      if (!*it)
      {
        freeSlot = it;
        break;
      }
    // With four pads held, further devices wait until a later refresh finds a free slot.
    if (freeSlot == m_Slots.end())
      return;
    SDL_GameController* controller = SDL_GameControllerOpen(device);
    if (!controller)
      continue;
    auto slot = std::make_unique<Slot>();
    slot->controller = controller;
    slot->instance = instance;
    SDL_GameControllerSetPlayerIndex(controller, static_cast<int>(freeSlot - m_Slots.begin()));
    *freeSlot = std::move(slot);
  }
}

std::uint32_t Controllers::GetState(unsigned index, ControllerState& state)
{
  if (index >= kSlotCount)
    return ERROR_BAD_ARGUMENTS;
  Refresh();
  Slot* slot = m_Slots[index].get();
  if (!slot)
    return ERROR_DEVICE_NOT_CONNECTED;

  SDL_GameController* pad = slot->controller;
  GamepadState now;
  for (const ControllerButtonBit& entry : kControllerButtons)
    if (SDL_GameControllerGetButton(pad, entry.button))
      now.buttons |= entry.bit;
  now.leftTrigger = TriggerValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  now.rightTrigger = TriggerValue(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  now.thumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  now.thumbLY = UpwardAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  now.thumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
  now.thumbRY = UpwardAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
  // The number starts at 0 against an all-zero state, so a pad at rest stays at 0 and the first
  // press makes it 1.
  if (now != slot->last)
  {
    ++slot->packetNumber;
    slot->last = now;
  }
  state.packetNumber = slot->packetNumber;
  state.gamepad = now;
  return ERROR_SUCCESS;
}

std::uint32_t Controllers::SetState(unsigned index, const Vibration& vibration)
{
  if (index >= kSlotCount)
    return ERROR_BAD_ARGUMENTS;
  Refresh();
  Slot* slot = m_Slots[index].get();
  if (!slot)
    return ERROR_DEVICE_NOT_CONNECTED;
  // A duration of 0 keeps the motors running until the next call.
  SDL_GameControllerRumble(slot->controller, vibration.leftMotorSpeed, vibration.rightMotorSpeed,
                           0);
  slot->vibration = vibration;
  return ERROR_SUCCESS;
}

bool Controllers::IsConnected(unsigned index)
{
  if (index >= kSlotCount)
    return false;
  Refresh();
  return m_Slots[index] != nullptr;
}

std::string Controllers::GetName(unsigned index)
{
  // IsConnected has checked the range and refreshed, so the slot is filled below.
  if (!IsConnected(index))
    return std::string();
  const char* name = SDL_GameControllerName(m_Slots[index]->controller);
  return name ? name : "";
}

// Does not refresh, so it answers from the slots as the last refreshing call left them.
Vibration Controllers::GetVibration(unsigned index) const
{
  if (index >= kSlotCount || !m_Slots[index])
    return Vibration{};
  return m_Slots[index]->vibration;
}
}
