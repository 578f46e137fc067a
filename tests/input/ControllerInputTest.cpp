// Game controllers as engine input: connection, button and trigger events,
// sticks, rumble and pause, and the automation that simulates them.
#include "InputTestSupport.h"

#include "core/Random.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "engine/TypeRecord.h"
#include "input/Automation.h"
#include "input/Gamepad.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "platform/InputInjection.h"

#include <fstream>

using namespace Platform;
using InputTest::InputFixture;

namespace
{
// One frame at 60 frames per second, in seconds, for updates where the exact time passed does not
// matter.
constexpr float kFrame = 1.0f / 60.0f;
}

TEST_F(InputFixture, ControllerButtonsTriggersAndDisconnection)
{
  log.ListenAll({"InputGamepadButtonATriggered", "InputGamepadButtonAPressed",
                 "InputGamepadButtonAReleased", "InputGamepadLeftTriggerTriggered",
                 "InputGamepadLeftTriggerReleased", "GamePadDisconnect",
                 "InputUpdatePlayerVectors"});
  Gamepad pad(0);
  // Held by pointer so that the test can unplug the controller midway by destroying it.
  auto device = std::make_unique<VirtualController>();
  ASSERT_TRUE(device->IsAttached());

  // Started before the first update, because that update prints the connection message checked
  // further down.
  testing::internal::CaptureStdout();
  pad.Update(kFrame);
  EXPECT_TRUE(pad.IsConnected());

  GamepadState state;
  state.buttons = GamepadButton::A;
  state.leftTrigger = 171;
  device->SetState(state);
  pad.Update(kFrame);
  EXPECT_FALSE(pad.IsLeftTriggerPressed()); // 171 is not enough
  state.leftTrigger = 172;
  device->SetState(state);
  pad.Update(kFrame);
  EXPECT_TRUE(pad.IsLeftTriggerPressed());
  // A was held over two updates: "Triggered" comes once, on the first, while "Pressed" comes on
  // both. The trigger crossed its threshold only on the second, so it counts once.
  EXPECT_EQ(log.Count("InputGamepadButtonATriggered"), 1);
  EXPECT_EQ(log.Count("InputGamepadButtonAPressed"), 2);
  EXPECT_EQ(log.Count("InputGamepadLeftTriggerTriggered"), 1);
  EXPECT_EQ(log.Last("InputGamepadButtonATriggered").player, 0);

  // Unplugged: one disconnection, releases for what was held, then a
  // four-second pause before the next poll.
  device.reset();
  pad.Update(kFrame);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("controller 0 connected!\n"), std::string::npos);
  EXPECT_NE(output.find("controller 0 disconnected!\n"), std::string::npos);
  EXPECT_EQ(log.Count("GamePadDisconnect 0"), 1);
  EXPECT_EQ(log.Count("InputGamepadButtonAReleased"), 1);
  EXPECT_EQ(log.Count("InputGamepadLeftTriggerReleased"), 1);
  EXPECT_EQ(log.Last("InputGamepadButtonAReleased").player, 0);
  EXPECT_FALSE(pad.IsConnected());
  EXPECT_FLOAT_EQ(pad.GetRetryDelay(), 4.0f);

  VirtualController again;
  // The 4 s delay runs down to 2 s here and to 0.1 s on the next update, so the new controller is
  // not noticed yet although it is plugged in.
  pad.Update(2.0f);
  pad.Update(1.9f);
  EXPECT_FALSE(pad.IsConnected());
  pad.Update(0.2f); // this update uses up the last of the delay
  pad.Update(kFrame);
  EXPECT_TRUE(pad.IsConnected());
  // Still one: the updates spent waiting do not report the disconnection again.
  EXPECT_EQ(log.Count("GamePadDisconnect 0"), 1);
}

TEST_F(InputFixture, StickDeadZoneAndScale)
{
  Gamepad pad(0);
  VirtualController device;
  struct Case
  {
    std::int16_t x, y;
    float vx, vy;
  };
  // Values are divided by 32767, so 12000 gives 0.3662 and -32767 gives exactly -1. The first case
  // lies in the dead zone and reads as zero on both axes.
  const Case cases[] = {
    {10000, 5000, 0.0f, 0.0f},
    {12000, 0, 0.3662f, 0.0f},
    {0, -32767, 0.0f, -1.0f},
    {30000, 30000, 0.9155f, 0.9155f}, // no rescaling: longer than 1
  };
  for (const Case& c : cases)
  {
    GamepadState state;
    // Both sticks get the same position, so one expected value serves for the left and the right
    // stick.
    state.thumbLX = c.x;
    state.thumbLY = c.y;
    state.thumbRX = c.x;
    state.thumbRY = c.y;
    device.SetState(state);
    pad.Update(kFrame);
    EXPECT_NEAR(pad.GetStickVector(false).x, c.vx, 1e-4f);
    EXPECT_NEAR(pad.GetStickVector(false).y, c.vy, 1e-4f);
    EXPECT_NEAR(pad.GetStickVector(true).x, c.vx, 1e-4f);
  }
}

TEST_F(InputFixture, RumbleRunsForItsTimeAndPausesWithTheLevel)
{
  Gamepad pad(0);
  VirtualController device;
  // The pad finds the controller during an update, so one is run before the rumble starts.
  pad.Update(kFrame);
  // Strength comes first, then the time in seconds. Strength 2 gives the motor speeds 12000 and
  // 16000.
  pad.Rumble(2, 0.5f);
  EXPECT_EQ(device.GetRumble().leftMotorSpeed, 12000);
  EXPECT_EQ(device.GetRumble().rightMotorSpeed, 16000);
  pad.Update(0.2f);
  // Pausing silences the motors at once, without waiting for an update. 0.5 - 0.2 = 0.3 s of the
  // rumble is left at this point.
  pad.SetPaused(true);
  EXPECT_EQ(device.GetRumble().leftMotorSpeed, 0);
  pad.Update(1.0f);    // no time passes for the rumble while paused
  pad.Rumble(3, 9.0f); // ignored while paused
  // Resuming brings back the speeds of strength 2, which shows that the strength 3 call made
  // during the pause was not stored for later.
  pad.SetPaused(false);
  EXPECT_EQ(device.GetRumble().leftMotorSpeed, 12000);
  EXPECT_NEAR(pad.GetRumbleTime(), 0.3f, 1e-5f);
  // 0.1 s is left after this update, so the motors still run; the next 0.2 s uses it up and stops
  // them.
  pad.Update(0.2f);
  EXPECT_EQ(device.GetRumble().rightMotorSpeed, 16000);
  pad.Update(0.2f);
  EXPECT_EQ(device.GetRumble().leftMotorSpeed, 0);
  EXPECT_EQ(device.GetRumble().rightMotorSpeed, 0);
}

TEST_F(InputFixture, PausingTheLevelSpaceStopsTheManagersControllers)
{
  VirtualController device;
  Gamepad* pad = InputManager::Get().GetGamepad(0);
  ASSERT_NE(pad, nullptr);
  // Wait out a retry delay left by earlier frames without a controller.
  for (int i = 0; i < 300 && !pad->IsConnected(); ++i)
    Frame();
  ASSERT_TRUE(pad->IsConnected());
  // The order differs from Gamepad::Rumble: time first, then strength, then the controller. With
  // -1 as the controller, controller 0 rumbles too.
  InputManager::GamepadRumble(1.0f, 1, -1);
  EXPECT_EQ(device.GetRumble().leftMotorSpeed, 4000);
  GenericEvent::Pause pause(true);
  // The event goes to space 0 and not to the pad, so this checks that the manager passes the pause
  // on to its controllers.
  Engine::SpaceManager::Get().GetSpace(0)->GetEventManager().SendEvent(
    Engine::TypeName(&Meta::TypeOf<GenericEvent::Pause>()), &pause);
  EXPECT_EQ(device.GetRumble().leftMotorSpeed, 0);
  GenericEvent::Pause resume(false);
  Engine::SpaceManager::Get().GetSpace(0)->GetEventManager().SendEvent(
    Engine::TypeName(&Meta::TypeOf<GenericEvent::Pause>()), &resume);
  EXPECT_EQ(device.GetRumble().leftMotorSpeed, 4000);
  InputManager::GamepadRumble(0.0f, 0, 7); // no such controller: nothing
  EXPECT_EQ(device.GetRumble().leftMotorSpeed, 4000);
  // Strength 0 on an existing controller stops the rumble that the call for controller 7 left
  // running.
  InputManager::GamepadRumble(0.0f, 0, 0);
  EXPECT_EQ(device.GetRumble().leftMotorSpeed, 0);
}

TEST_F(InputFixture, AutomationPressIsSeenNextFrameAndReleasedAtTheSeventhQuery)
{
  log.ListenAll(
    {"InputGamepadBackTriggered", "InputGamepadBackPressed", "InputGamepadBackReleased"});
  // A fixed seed makes the simulated random presses the same on each run.
  Util::RandomGenerator().seed(7);
  Automation::SimulateInput(1, true);
  Gamepad* pad = InputManager::Get().GetGamepad(1);
  for (int i = 0; i < 300 && !pad->IsConnected(); ++i)
    Frame();
  ASSERT_TRUE(pad->IsConnected());
  // Drops what was logged while waiting for the connection, so that the counts below start from
  // zero.
  log.Clear();

  // Back never comes from the random presses (weight 1).
  Automation::PressButton(1, Automation::Back);
  // Read before any further frame runs, so it marks the frame in which the press is first seen.
  const int pressFrame = frame;
  Frames(8);
  EXPECT_EQ(log.TextsAt(pressFrame),
            (std::vector<std::string>{"InputGamepadBackTriggered", "InputGamepadBackPressed"}));
  // Together with the first frame, "Pressed" is reported in six frames. The seventh, pressFrame +
  // 6, has the release alone.
  for (int f = pressFrame + 1; f <= pressFrame + 5; ++f)
    EXPECT_EQ(log.TextsAt(f), (std::vector<std::string>{"InputGamepadBackPressed"})) << f;
  EXPECT_EQ(log.TextsAt(pressFrame + 6), (std::vector<std::string>{"InputGamepadBackReleased"}));
  EXPECT_EQ(log.Count("InputGamepadBackTriggered"), 1);
}

TEST(AutomationRamps, TriggerRisesAndFallsByEightPerQuery)
{
  Automation& automation = Automation::Get();
  // The automation is one shared object, so each test that turns an override on turns it off again
  // at its end.
  Automation::OverrideInput(2, true);
  Automation::PressTriggerLeft(2, 1.0f);
  std::vector<int> values;
  for (int i = 0; i < 80; ++i)
  {
    // Ticking directly gives one fixed step per query, so the values do not depend on real time.
    automation.Tick(2, Automation::kStep);
    values.push_back(automation.GetRecord(2).reported.gamepad.leftTrigger);
  }
  // While rising, values[i] is 8 * (i + 1), so values[17] is 8 * 18 = 144. The hold ends long
  // before full pull. From 144 the fall needs 18 steps and reaches 0 at values[35], well within
  // the 80 queries.
  EXPECT_EQ(values[0], 8);
  EXPECT_EQ(values[1], 16);
  // 0.3 s hold: the target drops to 0 at the 19th query, the value falls by 8.
  EXPECT_EQ(values[17], 144);
  EXPECT_EQ(values[18], 136);
  EXPECT_EQ(values.back(), 0);
  Automation::OverrideInput(2, false);
}

TEST(AutomationRamps, OverrideWithoutSimulationFreezesTheState)
{
  Automation::OverrideInput(3, true);
  ControllerState state;
  ASSERT_EQ(Automation::GetState(3, state), ERROR_SUCCESS);
  // The state after the first query is the reference. The press and the tilt below must leave both
  // the controls and the packet number as they were.
  const ControllerState before = state;
  Automation::PressButton(3, Automation::A);
  Automation::TiltStickLeft(3, 0.5f, 0.5f);
  ASSERT_EQ(Automation::GetState(3, state), ERROR_SUCCESS);
  EXPECT_EQ(state.gamepad, before.gamepad);
  EXPECT_EQ(state.packetNumber, before.packetNumber);
  Automation::OverrideInput(3, false);
}

TEST(AutomationRamps, ScriptArgumentsAreCheckedAndClamped)
{
  Automation& automation = Automation::Get();
  // Values outside -1 to 1 are clamped before scaling, so 2.0 becomes 32767 and -3.0 becomes
  // -32767.
  Automation::TiltStickLeft(0, 2.0f, -3.0f);
  EXPECT_EQ(automation.GetRecord(0).target.gamepad.thumbLX, 32767);
  EXPECT_EQ(automation.GetRecord(0).target.gamepad.thumbLY, -32767);
  Automation::TiltStickRight(0, 0.5f, -0.25f);
  // 0.5 * 32767 is 16383.5 and -0.25 * 32767 is -8191.75. Both are cut towards zero, so the second
  // gives -8191 and not -8192.
  EXPECT_EQ(automation.GetRecord(0).target.gamepad.thumbRX, 16383);
  EXPECT_EQ(automation.GetRecord(0).target.gamepad.thumbRY, -8191);
  Automation::PressTriggerRight(0, 4.0f);
  EXPECT_EQ(automation.GetRecord(0).target.gamepad.rightTrigger, 255);

  // A controller that does not exist changes nothing and does not crash.
  Automation::PressButton(4, Automation::A);
  Automation::SimulateInput(100, true);
  Automation::HoldStickLeft(0xFFFFFFFFu, 1.0f, 1.0f, 1.0f);
  ControllerState state;
  // An index out of range has an error of its own, different from that of a controller which is
  // not connected.
  EXPECT_EQ(Automation::GetState(4, state), ERROR_BAD_ARGUMENTS);
}

TEST(AutomationRamps, PlaybackHidesEveryController)
{
  const std::string path = InputTest::TempPath("controllers.replay");
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before playback opens it.
  std::ofstream(path, std::ios::binary) << std::string(37501, '\n');
  InputRecorder::Get().StartPlayback(path);
  // Controller 0 is overridden and controller 1 is not; during playback both must report that they
  // are not connected.
  Automation::OverrideInput(0, true);
  ControllerState state;
  EXPECT_EQ(Automation::GetState(0, state), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(Automation::GetState(1, state), ERROR_DEVICE_NOT_CONNECTED);
  // Playback is ended before the file is removed, and the shared recorder is left stopped for the
  // tests that follow.
  InputRecorder::Get().Stop();
  Automation::OverrideInput(0, false);
  std::remove(path.c_str());
}
