/*
 * Answers controller queries either from the real devices or from a per-controller record that
 * scripts and random input fill. Script calls do not touch the reported state: they write a target
 * and a hold time, and Tick later expires the holds and moves the reported state towards the
 * target. GetState runs RandomStep and Tick only for a simulated controller. One that is
 * overridden but not simulated keeps reporting what its last Tick left. The static functions all
 * work on the one instance behind Get.
 */
#include "input/Automation.h"

#include "core/GameLog.h"
#include "core/Random.h"
#include "core/SingleInstance.h"
#include "input/InputRecorder.h"
#include "reflection/TypeOf.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace
{
Engine::SingleInstance<Automation> g_Automation;

// The chance of a random press per query is 1 / weight (bit 0 first).
constexpr int kButtonWeights[16] = {90, 90, 90, 90, 1024, 1,   30,  30,
                                    50, 50, 1,  1,  20,   120, 200, 200};
// Hold times in seconds that the Press and Tilt functions hand to their Hold counterparts; random
// button presses use kPressTime as well.
constexpr float kPressTime = 0.1f;
constexpr float kTriggerTime = 0.3f;
constexpr float kStickTime = 0.4f;

std::uint8_t TriggerTarget(float value)
{
  return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

// Both directions have the same reach: -1 gives -32767, so -32768 is never produced.
std::int16_t StickTarget(float value)
{
  return static_cast<std::int16_t>(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
}

// Moves `value` towards `target` by at most `step`.
template <class T>
T Ramp(T value, T target, int step)
{
  // The difference is taken in int because two stick values can lie 65534 apart, which a 16-bit
  // type cannot hold. The result stays between value and target, so the cast back loses nothing.
  const int difference = static_cast<int>(target) - static_cast<int>(value);
  const int move = std::clamp(difference, -step, step);
  return static_cast<T>(static_cast<int>(value) + move);
}

float Uniform()
{
  return Util::RandomFloat(0.0f, 1.0f);
}
}

Automation& Automation::Get()
{
  return g_Automation.Get();
}

Automation::Automation() = default;

Automation::~Automation() = default;

const Meta::Data* Automation::GetType() const
{
  return &Meta::TypeOf<Automation>();
}

Platform::Controllers& Automation::GetControllers()
{
  // Created at the first real query. If construction throws, the pointer stays null and the next
  // call tries again.
  if (!m_Controllers)
    m_Controllers = std::make_unique<Platform::Controllers>();
  return *m_Controllers;
}

std::uint32_t Automation::GetState(unsigned controller, Platform::ControllerState& state)
{
  if (controller >= kControllerCount)
    return Platform::ERROR_BAD_ARGUMENTS;
  // Tested before the override, so a simulated controller is absent during playback too, and its
  // record does not advance.
  if (InputRecorder::Get().IsPlayback())
    return Platform::ERROR_DEVICE_NOT_CONNECTED;
  Automation& automation = Get();
  Record& record = automation.m_Records[controller];
  if (!record.override)
  {
    try
    {
      return automation.GetControllers().GetState(controller, state);
    }
    catch (const std::runtime_error&)
    {
      // No controller system on this machine: no controller is connected.
      return Platform::ERROR_DEVICE_NOT_CONNECTED;
    }
  }
  // Simulated time advances per query, not per second: two queries in one frame move the record by
  // two steps of 0.016 s.
  if (automation.m_Simulate[controller])
  {
    automation.RandomStep(controller);
    automation.Tick(controller, kStep);
  }
  state = record.reported;
  return Platform::ERROR_SUCCESS;
}

std::uint32_t Automation::SetVibration(unsigned controller, const Platform::Vibration& vibration)
{
  try
  {
    return Get().GetControllers().SetState(controller, vibration);
  }
  catch (const std::runtime_error&)
  {
    return Platform::ERROR_DEVICE_NOT_CONNECTED;
  }
}

// Gives null for a bad index, on which the callers do nothing. The Press and Tilt functions pass
// through their Hold counterparts, so a warning names the Hold function.
Automation::Record* Automation::RecordFor(unsigned controller, const char* function)
{
  if (controller >= kControllerCount)
  {
    EH_WARNING(std::string("Automation.") + function + ": controller " +
               std::to_string(controller) +
               " does not exist (controllers are 0 to 3); the call is ignored");
    return nullptr;
  }
  return &Get().m_Records[controller];
}

void Automation::PressButton(unsigned controller, unsigned button)
{
  HoldButton(controller, kPressTime, button);
}

void Automation::HoldButton(unsigned controller, float time, unsigned button)
{
  Record* record = RecordFor(controller, "HoldButton");
  if (!record)
    return;
  // Added to the buttons already held, so overlapping presses do not cancel each other.
  record->target.gamepad.buttons |= static_cast<std::uint16_t>(button);
  // Each bit has its own timer: a button value of 3 sets the times of bits 0 and 1, replacing
  // whatever was left of an earlier hold.
  for (int bit = 0; bit < 16; ++bit)
    if (button & (1u << bit))
      record->buttonTimes[bit] = time;
}

void Automation::PressTriggerLeft(unsigned controller, float value)
{
  HoldTriggerLeft(controller, kTriggerTime, value);
}

void Automation::HoldTriggerLeft(unsigned controller, float time, float value)
{
  if (Record* record = RecordFor(controller, "HoldTriggerLeft"))
  {
    record->target.gamepad.leftTrigger = TriggerTarget(value);
    record->leftTriggerTime = time;
  }
}

void Automation::PressTriggerRight(unsigned controller, float value)
{
  HoldTriggerRight(controller, kTriggerTime, value);
}

void Automation::HoldTriggerRight(unsigned controller, float time, float value)
{
  if (Record* record = RecordFor(controller, "HoldTriggerRight"))
  {
    record->target.gamepad.rightTrigger = TriggerTarget(value);
    record->rightTriggerTime = time;
  }
}

void Automation::TiltStickLeft(unsigned controller, float x, float y)
{
  HoldStickLeft(controller, kStickTime, x, y);
}

void Automation::HoldStickLeft(unsigned controller, float time, float x, float y)
{
  if (Record* record = RecordFor(controller, "HoldStickLeft"))
  {
    record->target.gamepad.thumbLX = StickTarget(x);
    record->target.gamepad.thumbLY = StickTarget(y);
    record->leftStickTime = time;
  }
}

void Automation::TiltStickRight(unsigned controller, float x, float y)
{
  HoldStickRight(controller, kStickTime, x, y);
}

void Automation::HoldStickRight(unsigned controller, float time, float x, float y)
{
  if (Record* record = RecordFor(controller, "HoldStickRight"))
  {
    record->target.gamepad.thumbRX = StickTarget(x);
    record->target.gamepad.thumbRY = StickTarget(y);
    record->rightStickTime = time;
  }
}

// Leaves m_Simulate alone: switching the override off during a simulation brings the real
// controller back, and switching it on again resumes the simulation.
void Automation::OverrideInput(unsigned controller, bool override)
{
  if (Record* record = RecordFor(controller, "OverrideInput"))
    record->override = override ? 1 : 0;
}

void Automation::SimulateInput(unsigned controller, bool simulate)
{
  // RecordFor has checked the index before m_Simulate is indexed with it. Both flags change
  // together because GetState looks at the simulation only for an overridden controller.
  if (Record* record = RecordFor(controller, "SimulateInput"))
  {
    Get().m_Simulate[controller] = simulate;
    record->override = simulate ? 1 : 0;
  }
}

void Automation::RandomStep(unsigned controller)
{
  Record& record = m_Records.at(controller);
  std::uint16_t pressed = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (Util::RandomInt(0, kButtonWeights[bit]) == 1)
      pressed |= static_cast<std::uint16_t>(1u << bit);
  std::int16_t sticks[4];
  // A draw of 0 gives -32766, 2 gives the centre and 4 gives 32766.
  for (std::int16_t& stick : sticks)
    stick = static_cast<std::int16_t>((Util::RandomInt(0, 5) - 2) * 16383);
  const int t1 = Util::RandomInt(0, 80);
  const int t2 = Util::RandomInt(0, 90);

  // Buttons have no check for a running hold, unlike the sticks and triggers below: a press drawn
  // for a held button restarts its time at 0.1 s.
  record.target.gamepad.buttons |= pressed;
  for (int bit = 0; bit < 16; ++bit)
    if (pressed & (1u << bit))
      record.buttonTimes[bit] = kPressTime;
  // Negative means expired, so a running hold, from a script or an earlier draw, is not replaced.
  // A new record starts at 0, which is not yet expired; its first Tick makes it so.
  if (record.rightStickTime < 0.0f)
  {
    record.target.gamepad.thumbRX = sticks[0];
    record.target.gamepad.thumbRY = sticks[1];
    record.rightStickTime = 0.1f + 1.1f * Uniform();
  }
  if (record.leftStickTime < 0.0f)
  {
    record.target.gamepad.thumbLX = sticks[2];
    record.target.gamepad.thumbLY = sticks[3];
    record.leftStickTime = 0.3f + 0.2f * Uniform();
  }
  if (record.rightTriggerTime < 0.0f && t1 == 1)
  {
    record.target.gamepad.rightTrigger = 230;
    record.rightTriggerTime = 0.1f + 1.9f * Uniform();
  }
  if (record.leftTriggerTime < 0.0f && t2 == 1)
  {
    record.target.gamepad.leftTrigger = 230;
    record.leftTriggerTime = 0.1f + 2.1f * Uniform();
  }
}

void Automation::Tick(unsigned controller, float dt)
{
  Record& record = m_Records.at(controller);
  // Expired timers settle at -1, and a time equal to dt becomes 0 and lasts one more step. With
  // steps of 0.016 s a 0.1 s press counts down to 0.004 in six steps and expires in the seventh.
  const auto count = [dt](float& time) {
    if (dt > time)
      time = -1.0f;
    else
      time -= dt;
  };
  count(record.rightTriggerTime);
  count(record.leftTriggerTime);
  count(record.rightStickTime);
  count(record.leftStickTime);
  for (float& time : record.buttonTimes)
    count(time);

  Platform::GamepadState& target = record.target.gamepad;
  bool released = false;
  for (int bit = 0; bit < 16; ++bit)
  {
    const auto mask = static_cast<std::uint16_t>(1u << bit);
    // Testing the held bit too keeps long-expired timers from counting as a new release in every
    // step.
    if ((target.buttons & mask) && record.buttonTimes[bit] < 0.0f)
    {
      target.buttons = static_cast<std::uint16_t>(target.buttons & ~mask);
      released = true;
    }
  }
  if (record.rightStickTime < 0.0f)
    target.thumbRX = target.thumbRY = 0;
  if (record.leftStickTime < 0.0f)
    target.thumbLX = target.thumbLY = 0;
  if (record.rightTriggerTime < 0.0f)
    target.rightTrigger = 0;
  if (record.leftTriggerTime < 0.0f)
    target.leftTrigger = 0;

  Platform::GamepadState& reported = record.reported.gamepad;
  const Platform::GamepadState before = reported;
  // At least 1, so that a tiny dt still makes progress. For 0.016 s the trigger step is 8 and the
  // stick step 512: a full pull to 255 takes 32 steps, a full tilt 64.
  const int triggerStep = std::max(static_cast<int>(dt * 512.0f + 0.5f), 1);
  const int stickStep = std::max(static_cast<int>(dt * 32000.0f + 0.5f), 1);
  reported.leftTrigger = Ramp(reported.leftTrigger, target.leftTrigger, triggerStep);
  reported.rightTrigger = Ramp(reported.rightTrigger, target.rightTrigger, triggerStep);
  reported.thumbLX = Ramp(reported.thumbLX, target.thumbLX, stickStep);
  reported.thumbLY = Ramp(reported.thumbLY, target.thumbLY, stickStep);
  reported.thumbRX = Ramp(reported.thumbRX, target.thumbRX, stickStep);
  reported.thumbRY = Ramp(reported.thumbRY, target.thumbRY, stickStep);
  // Buttons do not ramp; they switch in the same step as the target.
  reported.buttons = target.buttons;
  // Rises at most once per step. The released flag also covers a press that expired before it was
  // ever reported, which the comparison cannot see.
  if (released || reported != before)
    ++record.reported.packetNumber;
}
