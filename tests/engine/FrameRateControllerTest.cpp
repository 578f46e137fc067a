// Frame timing: whole-millisecond sleeps, the frame time they give, the
// "fps" option and the end-of-frame event.
#include "engine/FrameRateController.h"
#include "core/CommandLineOptions.h"
#include "engine/Event.h"
#include "engine/Manager.h"

#include <gtest/gtest.h>

namespace
{
struct TimingCase
{
  float measured;
  float target;
  float frameTime;
  unsigned sleep;
};

TEST(FrameRateTiming, SleepsTheDifferenceOfWholeMillisecondsAndReportsWorkPlusSleep)
{
  const float sixty = 1.0f / 60.0f;
  const TimingCase cases[] = {
    {0.0059f, sixty, 0.0169f, 11},      // 16 ms target, 5 ms measured
    {0.020f, sixty, 0.020f, 0},         // longer than the target: no sleep
    {0.050f, sixty, 0.050f, 0},         // reported as is; the frame loop clamps it
    {0.0161f, sixty, 0.0161f, 0},       // 16 ms both: no sleep
    {0.0f, 1.0f / 120.0f, 0.008f, 8},   // 1/120 s is 8 whole ms
    {0.001f, 1.0f / 30.0f, 0.033f, 32}, // 33 ms target, 1 ms measured
  };
  for (const TimingCase& c : cases)
  {
    const FrameRateController::Timing timing =
      FrameRateController::ComputeTiming(c.measured, c.target);
    EXPECT_NEAR(timing.frameTime, c.frameTime, 1e-6f) << c.measured << " " << c.target;
    EXPECT_EQ(timing.sleepMilliseconds, c.sleep) << c.measured << " " << c.target;
  }
}

TEST(FrameRateOption, SetsTheTargetOnlyForPositiveRates)
{
  CommandLineOptionTable options;
  FrameRateController controller;
  EXPECT_FLOAT_EQ(controller.GetTargetFrameTime(), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(controller.GetFrameTime(), 1.0f / 60.0f);

  const struct
  {
    const char* commandLine;
    float target;
  } cases[] = {
    {"game --fps=30", 1.0f / 30.0f},
    {"game --fps=0", 1.0f / 30.0f},
    {"game --fps=-5", 1.0f / 30.0f},
    {"game --fps=abc", 1.0f / 30.0f},
    {"game --FPS=120", 1.0f / 120.0f},
    {"game --fps=5", 1.0f / 5.0f}, // a one-character value is a whole value
    {"game --fps=", 1.0f / 5.0f},
  };
  for (const auto& c : cases)
  {
    ParseCommandLine(c.commandLine);
    EXPECT_FLOAT_EQ(controller.GetTargetFrameTime(), c.target) << c.commandLine;
  }
  controller.SetFrameRateOption(nullptr);
  EXPECT_FLOAT_EQ(controller.GetTargetFrameTime(), 1.0f / 5.0f);
}

TEST(FrameRateOption, FiveFramesASecondMakeFramesOfAFifthOfASecond)
{
  CommandLineOptionTable options;
  FrameRateController controller;
  ParseCommandLine("game --fps=5");
  controller.Update(0.0f);
  controller.Update(0.0f);
  // The sleep fills each frame up to 200 whole milliseconds.
  EXPECT_GE(controller.GetFrameTime(), 0.199f);
  EXPECT_GE(controller.GetElapsed(), 2 * 0.199f);
}

TEST(FrameRateUpdate, SleepsToTheTargetAddsElapsedAndSendsEndOfFrameOnTheEngineOnly)
{
  struct Listener
  {
    int ends = 0;
    void OnEnd(Event*) { ++ends; }
  };
  Listener listener;
  Engine::EventManager& events = Engine::Manager::Get().GetEventManager();
  events.Connect(&listener, &Listener::OnEnd, "EndOfFrame");

  FrameRateController controller;
  controller.SetTargetFrameTime(0.010f);
  controller.Update(0.0f);
  controller.Update(0.0f);
  EXPECT_EQ(listener.ends, 2);
  // A frame with almost no work lasts at least the whole-millisecond target.
  EXPECT_GE(controller.GetFrameTime(), 0.0099f);
  EXPECT_GE(controller.GetElapsed(), 2 * 0.0099f);
  events.DisconnectAll(&listener);
}

TEST(FrameRateClamp, ScriptReadsOfDtAndRateClampTheFrameTime)
{
  FrameRateController& controller = FrameRateController::Get();
  const float kept = controller.GetFrameTime();
  controller.SetFrameTime(0.5f);
  EXPECT_FLOAT_EQ(FrameRateController::dt(), 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(controller.GetFrameTime(), 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(FrameRateController::GetFrameRate(), 30.0f);
  controller.SetFrameTime(kept);
}
}
