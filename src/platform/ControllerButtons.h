/*
 * Ties the SDL button constants to the bits of the 16-bit button word, so that reading a pad is
 * one loop that ORs in the bit of each pressed button.
 */
#pragma once
// Private to the platform layer: which SDL game-controller button stands
// behind each controller button bit.
#include "platform/Controllers.h"

#include <SDL.h>

#include <cstdint>

namespace Platform
{
struct ControllerButtonBit
{
  SDL_GameControllerButton button;
  std::uint16_t bit;
};

// Order is free, since no two rows share a bit; a button without a row is not reported. D-pad up
// and A held together give 0x0001 | 0x1000 = 0x1001.
constexpr ControllerButtonBit kControllerButtons[] = {
  {SDL_CONTROLLER_BUTTON_DPAD_UP, GamepadButton::DPadUp},
  {SDL_CONTROLLER_BUTTON_DPAD_DOWN, GamepadButton::DPadDown},
  {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GamepadButton::DPadLeft},
  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GamepadButton::DPadRight},
  {SDL_CONTROLLER_BUTTON_START, GamepadButton::Start},
  {SDL_CONTROLLER_BUTTON_BACK, GamepadButton::Back},
  {SDL_CONTROLLER_BUTTON_LEFTSTICK, GamepadButton::LeftThumb},
  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, GamepadButton::RightThumb},
  {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GamepadButton::LeftShoulder},
  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GamepadButton::RightShoulder},
  {SDL_CONTROLLER_BUTTON_A, GamepadButton::A},
  {SDL_CONTROLLER_BUTTON_B, GamepadButton::B},
  {SDL_CONTROLLER_BUTTON_X, GamepadButton::X},
  {SDL_CONTROLLER_BUTTON_Y, GamepadButton::Y},
};
}
