/*
 * Paces the frame loop and keeps its clock in one shared instance. Update measures the time since
 * the previous sleep ended, has ComputeTiming turn it into a sleep and a frame time, sleeps, and
 * then announces the end of the frame. The static functions read the same instance, and dt also
 * shortens the frame time stored there.
 */
#include "engine/FrameRateController.h"

#include "core/Clock.h"
#include "core/CommandLineOptions.h"
#include "core/GameLog.h"
#include "core/SingleInstance.h"
#include "engine/GenericEvents.h"
#include "engine/Manager.h"
#include "engine/TypeRecord.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
Engine::SingleInstance<FrameRateController> g_Instance;
}

FrameRateController& FrameRateController::Get()
{
  return g_Instance.Get();
}

bool FrameRateController::Exists()
{
  return g_Instance.Exists();
}

FrameRateController::FrameRateController()
  : m_Frequency(static_cast<float>(Platform::Clock::PerformanceFrequency()))
{
  RegisterCommandLineOption("fps", [this](const char* value) { SetFrameRateOption(value); });
  m_LastCounter = Platform::Clock::PerformanceCounter();
}

const Meta::Data* FrameRateController::GetType() const
{
  return &Meta::TypeOf<FrameRateController>();
}

void FrameRateController::SetFrameRateOption(const char* value)
{
  // The integer reading decides and the decimal one is used: 2.5 passes as 2 and sets 0.4 s, while
  // 0.5 reads as 0 and is refused.
  if (value && std::atoi(value) > 0)
  {
    m_TargetFrameTime = static_cast<float>(1.0 / std::atof(value));
    return;
  }
  char kept[32];
  std::snprintf(kept, sizeof kept, "%g", 1.0 / m_TargetFrameTime);
  const std::string stays =
    std::string("; the target frame rate stays ") + kept + " frames a second.";
  if (value)
    EH_WARNING(std::string("The option --fps=") + value + " is not a frame rate of 1 or more" +
               stays);
  else
    EH_WARNING("The option --fps was given no frame rate: the value follows \"=\" (--fps=30)" +
               stays);
}

FrameRateController::Timing FrameRateController::ComputeTiming(float measuredSeconds,
                                                               float targetSeconds)
{
  // Whole milliseconds, truncated; a negative measurement counts as 0.
  const auto wholeMilliseconds = [](float seconds) -> std::uint32_t {
    return seconds > 0.0f ? static_cast<std::uint32_t>(seconds * 1000.0f) : 0u;
  };
  const std::uint32_t measured = wholeMilliseconds(measuredSeconds);
  const std::uint32_t target = wholeMilliseconds(targetSeconds);
  if (target > measured)
  {
    // With 0.0052 s measured and a target of 1/60 s, 5 is taken from 16: the wait is 11 ms and the
    // frame time 0.0162 s.
    const std::uint32_t wait = target - measured;
    return {static_cast<float>(wait) / 1000.0f + measuredSeconds, wait};
  }
  return {measuredSeconds, 0};
}

void FrameRateController::Update(float)
{
  const std::int64_t now = Platform::Clock::PerformanceCounter();
  const float measured = static_cast<float>(now - m_LastCounter) / m_Frequency;
  const Timing timing = ComputeTiming(measured, m_TargetFrameTime);
  m_FrameTime = timing.frameTime;
  if (timing.sleepMilliseconds > 0)
    Platform::Clock::SleepMilliseconds(timing.sleepMilliseconds);
  m_Elapsed += m_FrameTime;
  // Read after the sleep, whose requested length is already in the frame time; an earlier reading
  // would count it again in the next frame. The work of the EndOfFrame receivers falls into the
  // next measurement.
  m_LastCounter = Platform::Clock::PerformanceCounter();

  GenericEvent::EndOfFrame endOfFrame;
  Engine::Manager::Get().GetEventManager().SendEvent("EndOfFrame", &endOfFrame);
}

float FrameRateController::dt()
{
  FrameRateController& controller = Get();
  // The clamp is written back, so GetFrameTime returns the shortened value from here on; m_Elapsed
  // has already taken the full one.
  if (controller.m_FrameTime > kLongestFrame)
    controller.m_FrameTime = kLongestFrame;
  return controller.m_FrameTime;
}

float FrameRateController::GetFrameRate()
{
  return 1.0f / dt();
}

float FrameRateController::GetElapsedTime()
{
  return Get().m_Elapsed;
}
