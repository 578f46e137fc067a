#pragma once
#include "engine/System.h"

#include <cstdint>
#include <string>

// The last engine-wide system of the frame: measures how long the frame took,
// sleeps in whole milliseconds so that a frame lasts at least the target
// frame time, takes the measured time plus the requested sleep as the next
// frame's dt, adds it to the elapsed time and sends "EndOfFrame" through the
// engine's event manager.  The target is 1/60 s unless the option "fps" sets
// another rate.
class FrameRateController : public System
{
public:
  static FrameRateController& Get();
  static bool Exists();

  // Frame times 1/60 s; registers the option "fps".
  FrameRateController();

  // dt is ignored: the controller measures the frame itself.
  void Update(float dt) override;
  const Meta::Data* GetType() const override;
  virtual std::string GetName() const { return "FrameRateController"; }

  float GetTargetFrameTime() const { return m_TargetFrameTime; }
  void SetTargetFrameTime(float seconds) { m_TargetFrameTime = seconds; }
  float GetFrameTime() const { return m_FrameTime; }
  void SetFrameTime(float seconds) { m_FrameTime = seconds; }
  float GetElapsed() const { return m_Elapsed; }

  // The handler of "fps": a value whose integer reading is above 0 sets the
  // target to 1 / its decimal reading; anything else changes nothing and is
  // a WARNING naming the option and the frame rate kept.
  void SetFrameRateOption(const char* value);

  // The script interface: the frame time and the frame rate after the 1/30 s
  // clamp, and the elapsed time.
  static float dt();
  static float GetFrameRate();
  static float GetElapsedTime();

  // One frame's timing: the frame time to report and the sleep to request.
  struct Timing
  {
    float frameTime;
    std::uint32_t sleepMilliseconds;
  };
  static Timing ComputeTiming(float measuredSeconds, float targetSeconds);

  // The longest frame time the frame loop hands to the systems.
  static constexpr float kLongestFrame = 1.0f / 30.0f;

private:
  float m_TargetFrameTime = 1.0f / 60.0f;
  float m_FrameTime = 1.0f / 60.0f;
  float m_Elapsed = 0.0f;
  float m_Frequency;
  std::int64_t m_LastCounter = 0;
};
