// Game controllers in four fixed slots, driven by software controllers.
#include "platform/Controllers.h"
#include "platform/InputInjection.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

TEST(PlatformControllers, EmptySlotsAreNotConnected)
{
  Controllers controllers;
  ControllerState state;
  // A recognisable value, so that the check after the loop shows that a failed GetState leaves the
  // caller's state as it was.
  state.packetNumber = 77;
  for (unsigned i = 0; i < Controllers::kSlotCount; ++i)
    EXPECT_EQ(controllers.GetState(i, state), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(state.packetNumber, 77u); // untouched
  // Index 4 is past the last slot (0 to 3) and gives a different error from a slot that is merely
  // empty.
  EXPECT_EQ(controllers.GetState(4, state), ERROR_BAD_ARGUMENTS);
  EXPECT_EQ(controllers.SetState(0, Vibration{1, 2}), ERROR_DEVICE_NOT_CONNECTED);
}

TEST(PlatformControllers, ReportsButtonsSticksAndTriggers)
{
  // The controllers exist before the pad, so GetState has to pick up a device that was attached
  // later.
  Controllers controllers;
  VirtualController pad;
  ASSERT_TRUE(pad.IsAttached());

  ControllerState state;
  ASSERT_EQ(controllers.GetState(0, state), ERROR_SUCCESS);
  EXPECT_EQ(state.gamepad, GamepadState{});
  const std::uint32_t firstPacket = state.packetNumber;

  GamepadState held;
  held.buttons = GamepadButton::A | GamepadButton::DPadLeft | GamepadButton::Start |
                 GamepadButton::RightShoulder;
  held.leftTrigger = 255;
  held.rightTrigger = 0;
  // Stick values must pass through without scaling or a flipped axis, down to the 16-bit minimum;
  // -32767 beside -32768 would show any clamping that merges the two.
  held.thumbLX = 12000;
  held.thumbLY = 20000; // upwards
  held.thumbRX = -32768;
  held.thumbRY = -32767;
  pad.SetState(held);
  ASSERT_EQ(controllers.GetState(0, state), ERROR_SUCCESS);
  EXPECT_EQ(state.gamepad.buttons, held.buttons);
  EXPECT_EQ(state.gamepad.leftTrigger, 255);
  EXPECT_EQ(state.gamepad.rightTrigger, 0);
  EXPECT_EQ(state.gamepad.thumbLX, 12000);
  EXPECT_EQ(state.gamepad.thumbLY, 20000);
  EXPECT_EQ(state.gamepad.thumbRX, -32768);
  EXPECT_EQ(state.gamepad.thumbRY, -32767);
  // Only a difference is required here, not a step of one.
  EXPECT_NE(state.packetNumber, firstPacket);

  // Unchanged controls keep the packet number.
  const std::uint32_t packet = state.packetNumber;
  ASSERT_EQ(controllers.GetState(0, state), ERROR_SUCCESS);
  EXPECT_EQ(state.packetNumber, packet);
  EXPECT_FALSE(controllers.GetName(0).empty());
}

TEST(PlatformControllers, VibrationReachesTheController)
{
  Controllers controllers;
  VirtualController pad;
  // Unequal speeds would show left and right being swapped. The right speed is checked both on the
  // pad and in what GetVibration returns.
  ASSERT_EQ(controllers.SetState(0, Vibration{12000, 16000}), ERROR_SUCCESS);
  EXPECT_EQ(pad.GetRumble().leftMotorSpeed, 12000);
  EXPECT_EQ(pad.GetRumble().rightMotorSpeed, 16000);
  EXPECT_EQ(controllers.GetVibration(0).rightMotorSpeed, 16000);
  ASSERT_EQ(controllers.SetState(0, Vibration{0, 0}), ERROR_SUCCESS);
  EXPECT_EQ(pad.GetRumble().leftMotorSpeed, 0);
}

TEST(PlatformControllers, SlotsStayWithTheirControllers)
{
  Controllers controllers;
  auto first = std::make_unique<VirtualController>();
  auto second = std::make_unique<VirtualController>();
  EXPECT_TRUE(controllers.IsConnected(0));
  EXPECT_TRUE(controllers.IsConnected(1));
  EXPECT_FALSE(controllers.IsConnected(2));

  // The button is set on the second pad before the first one goes, so slot 1 can be shown to
  // belong to the same pad still: closing the gap would move it to slot 0.
  second->SetButtons(GamepadButton::B);
  first.reset();
  ControllerState state;
  EXPECT_EQ(controllers.GetState(0, state), ERROR_DEVICE_NOT_CONNECTED);
  ASSERT_EQ(controllers.GetState(1, state), ERROR_SUCCESS);
  EXPECT_EQ(state.gamepad.buttons, GamepadButton::B);

  // A new controller takes the lowest free slot.
  VirtualController third;
  third.SetButtons(GamepadButton::X);
  ASSERT_EQ(controllers.GetState(0, state), ERROR_SUCCESS);
  EXPECT_EQ(state.gamepad.buttons, GamepadButton::X);
}
