#pragma once
#include "engine/System.h"
#include "platform/Controllers.h"

#include <array>
#include <cstdint>
#include <memory>

// Lets scripts drive the four game controllers without hardware.  Every
// controller query goes through GetState: an overridden controller reports a
// simulated state instead of the real one; with simulation on, each query
// first adds random presses, tilts and pulls and then advances the simulated
// controller by one fixed step, in which presses expire after their hold
// time and triggers and sticks ramp towards their targets.  While a replay is
// played back every controller is absent.
class Automation : public System
{
public:
  // The button argument of the script functions: bits of the button word.
  enum XIButton : unsigned
  {
    DPadUp = Platform::GamepadButton::DPadUp,
    DPadDown = Platform::GamepadButton::DPadDown,
    DPadLeft = Platform::GamepadButton::DPadLeft,
    DPadRight = Platform::GamepadButton::DPadRight,
    Start = Platform::GamepadButton::Start,
    Back = Platform::GamepadButton::Back,
    LeftThumb = Platform::GamepadButton::LeftThumb,
    RightThumb = Platform::GamepadButton::RightThumb,
    LeftShoulder = Platform::GamepadButton::LeftShoulder,
    RightShoulder = Platform::GamepadButton::RightShoulder,
    A = Platform::GamepadButton::A,
    B = Platform::GamepadButton::B,
    X = Platform::GamepadButton::X,
    Y = Platform::GamepadButton::Y,
  };

  static constexpr unsigned kControllerCount = 4;
  // The fixed step of a simulated query, seconds.
  static constexpr float kStep = 0.016f;

  // One simulated controller.
  struct Record
  {
    std::uint32_t override = 0;
    Platform::ControllerState reported;
    Platform::ControllerState target;
    float rightTriggerTime = 0.0f;
    float leftTriggerTime = 0.0f;
    float rightStickTime = 0.0f;
    float leftStickTime = 0.0f;
    std::array<float, 16> buttonTimes{};
  };

  static Automation& Get();

  Automation();
  ~Automation() override;
  void Update(float dt) override {}
  void Initialize() override {}
  const Meta::Data* GetType() const override;

  // The controller query (see the class comment): ERROR_SUCCESS with the
  // state filled, or the platform's error.
  static std::uint32_t GetState(unsigned controller, Platform::ControllerState& state);
  // Sets a real controller's motor speeds.
  static std::uint32_t SetVibration(unsigned controller, const Platform::Vibration& vibration);

  // Script functions.  A controller index outside 0-3 is ignored with a
  // warning; trigger values are clamped to [0, 1] and scaled by 255, stick
  // values clamped to [-1, 1] and scaled by 32767.
  static void PressButton(unsigned controller, unsigned button);
  static void HoldButton(unsigned controller, float time, unsigned button);
  static void PressTriggerLeft(unsigned controller, float value);
  static void HoldTriggerLeft(unsigned controller, float time, float value);
  static void PressTriggerRight(unsigned controller, float value);
  static void HoldTriggerRight(unsigned controller, float time, float value);
  static void TiltStickLeft(unsigned controller, float x, float y);
  static void HoldStickLeft(unsigned controller, float time, float x, float y);
  static void TiltStickRight(unsigned controller, float x, float y);
  static void HoldStickRight(unsigned controller, float time, float x, float y);
  static void OverrideInput(unsigned controller, bool override);
  static void SimulateInput(unsigned controller, bool simulate);

  // Inspection and tests.
  const Record& GetRecord(unsigned controller) const { return m_Records.at(controller); }
  bool IsSimulated(unsigned controller) const { return m_Simulate.at(controller); }
  // The real controllers behind the automation.
  Platform::Controllers& GetControllers();

  // The two steps of a simulated query.
  void RandomStep(unsigned controller);
  void Tick(unsigned controller, float dt);

private:
  static Record* RecordFor(unsigned controller, const char* function);

  std::array<Record, kControllerCount> m_Records{};
  std::array<bool, kControllerCount> m_Simulate{};
  std::unique_ptr<Platform::Controllers> m_Controllers;
};
