#include "CoreTestSupport.h"

#include "core/Debugger.h"
#include "core/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ProcessDeadline.h"
#include "platform/StopSignal.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

using CoreTest::ScopedEnvironment;
using Platform::MessageBox;

TEST(MessageBox, TheAnswerComesFromTheSettingInAnyCase)
{
  const struct
  {
    const char* setting;
    MessageBox::Answer answer;
  } cases[] = {
    {"abort", MessageBox::Answer::Abort},   {"Retry", MessageBox::Answer::Retry},
    {"IGNORE", MessageBox::Answer::Ignore}, {"maybe", MessageBox::Answer::Other},
    {nullptr, MessageBox::Answer::Other},
  };
  for (const auto& c : cases)
  {
    ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", c.setting);
    EXPECT_EQ(MessageBox::ConfiguredAnswer(), c.answer) << (c.setting ? c.setting : "(unset)");
  }
}

TEST(MessageBox, WithoutADisplayTheFallbackAnswersAtOnce)
{
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", nullptr);
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  EXPECT_EQ(MessageBox::AbortRetryIgnore("FATAL", "text", MessageBox::Answer::Abort),
            MessageBox::Answer::Abort);
  EXPECT_EQ(MessageBox::AbortRetryIgnore("ERROR", "text", MessageBox::Answer::Ignore),
            MessageBox::Answer::Ignore);
  ScopedEnvironment configured("EMBERHOLLOW_REPORT_ANSWER", "retry");
  EXPECT_EQ(MessageBox::AbortRetryIgnore("ERROR", "text", MessageBox::Answer::Ignore),
            MessageBox::Answer::Retry);
}

// A stop signal while a box waits (Ctrl+C, a launcher's SIGTERM) closes the
// box with the fallback answer, and one pending before a box shows none: the
// game ends through its shutdown instead of waiting for a person.
TEST(MessageBox, AStopSignalClosesTheBoxWithTheFallbackAnswer)
{
  const TestSupport::VirtualScreen screen;
  if (screen.Display().empty())
    GTEST_SKIP() << "no X server (Xvfb) could be started";
  ScopedEnvironment answer("EMBERHOLLOW_REPORT_ANSWER", nullptr);
  ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
  ScopedEnvironment display("DISPLAY", screen.Display().c_str());

  Platform::StopSignal::Request();
  EXPECT_EQ(MessageBox::AbortRetryIgnore("ERROR", "text", MessageBox::Answer::Ignore),
            MessageBox::Answer::Ignore);
  Platform::StopSignal::Acknowledge();

  std::thread stop([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Platform::StopSignal::Request();
  });
  EXPECT_EQ(MessageBox::AbortRetryIgnore("ERROR", "text", MessageBox::Answer::Ignore),
            MessageBox::Answer::Ignore);
  stop.join();
  Platform::StopSignal::Acknowledge();
}

// A deadline that passes while armed ends the process at once with its
// line and a failure status; one disarmed in time, or gone, or whose
// condition no longer holds ends nothing.
TEST(ProcessDeadline, APassedDeadlineEndsTheProcessWithItsLine)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      Platform::ProcessDeadline deadline;
      deadline.SetLine("[FATAL] The wait is over.\n");
      deadline.SetCondition([] { return true; });
      deadline.Arm(1);
      std::this_thread::sleep_for(std::chrono::seconds(30));
    },
    ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus), "\\[FATAL\\] The wait is over.");

  Platform::ProcessDeadline over;
  over.SetLine("[FATAL] over\n");
  over.SetCondition([] { return false; });
  over.Arm(1);
  {
    Platform::ProcessDeadline disarmed;
    ASSERT_TRUE(disarmed.IsUsable());
    disarmed.SetLine("[FATAL] disarmed\n");
    disarmed.Arm(1);
    disarmed.Disarm();
    Platform::ProcessDeadline gone;
    gone.SetLine("[FATAL] gone\n");
    gone.Arm(1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  over.Disarm();
  SUCCEED();
}

namespace
{
using Platform::StopSignal::kSecondsTogether;

// The frame loop taking the stop, in a list of signals.
constexpr int kTaken = 0;
// Long enough after a signal not to come together with it.
constexpr double kLater = kSecondsTogether + 2.0;

// A stop signal sent to the process (or the stop taken) after a pause.
struct Sent
{
  int signal;
  double secondsBefore = 0.0;
};

// Installs the handler, sends the signals and waits `secondsAfter`, as a
// game held in its start would; exits with 0 when a stop is pending then,
// else with 2.  With `startEnds` the start is over before the signals.
[[noreturn]] void SendStopSignals(std::initializer_list<Sent> sent, bool startEnds = false,
                                  double secondsAfter = 0.5)
{
  if (!Platform::StopSignal::Install())
    std::_Exit(3);
  if (startEnds)
    Platform::StopSignal::StartEnds();
  for (const Sent& s : sent)
  {
    std::this_thread::sleep_for(std::chrono::duration<double>(s.secondsBefore));
    if (s.signal == kTaken)
      Platform::StopSignal::Acknowledge();
    else
      std::raise(s.signal);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(secondsAfter));
  std::_Exit(Platform::StopSignal::Pending() ? 0 : 2);
}

std::string SecondSignalLine(const char* second, const char* first)
{
  return std::string("\\[FATAL\\] A second stop signal \\(") + second +
         "\\) came before the game took the first \\(" + first +
         "\\); it ends at once, without its shutdown.";
}
}

// Signals that come together (`timeout` signals the game and then its
// process group; a desktop session's end sends SIGTERM and SIGHUP) are one
// stop, also when it was taken in between: they end nothing at once and
// mark no stop of their own.
TEST(StopSignal, SignalsThatComeTogetherAreOneStop)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SendStopSignals({{SIGTERM}, {SIGHUP}}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(SendStopSignals({{SIGINT}, {SIGTERM}, {SIGQUIT}, {SIGINT, 0.5}}),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(SendStopSignals({{SIGTERM}, {kTaken}, {SIGTERM}}), ::testing::ExitedWithCode(2), "");
}

// A signal that comes later while the stop still waits for the frame loop
// ends the process at once (a person insists); one after the stop was
// taken is a stop of its own.
TEST(StopSignal, ALaterSignalWhileTheStopWaitsEndsTheProcessAtOnce)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SendStopSignals({{SIGTERM}, {SIGQUIT, kLater}}),
              ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              SecondSignalLine("SIGQUIT", "SIGTERM"));
  EXPECT_EXIT(SendStopSignals({{SIGINT}, {SIGHUP}, {SIGINT, kLater}}, true),
              ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              SecondSignalLine("SIGINT", "SIGINT"));
  EXPECT_EXIT(SendStopSignals({{SIGINT}, {kTaken}, {SIGHUP, kLater}}), ::testing::ExitedWithCode(0),
              "");
}

// A first signal during a start that goes no further for the time limit
// ends the process at once; one during a start that goes on, or once the
// start is over, ends nothing however long it waits.
TEST(StopSignal, AFirstSignalEndsOnlyAStartThatGoesNoFurther)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each signal that ends nothing waits twice the limit.
  constexpr unsigned kLimit = 2;
  const auto waitInStart = [](bool startEnds, bool startGoesOn) {
    Platform::StopSignal::SetSecondsWithoutProgress(kLimit);
    if (!Platform::StopSignal::Install())
      std::_Exit(3);
    std::raise(SIGTERM);
    if (startEnds)
      Platform::StopSignal::StartEnds();
    for (unsigned tenth = 0; tenth < 20 * kLimit; ++tenth)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (startGoesOn)
        Platform::StopSignal::StartGoesOn();
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(waitInStart(false, false), ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              "\\[FATAL\\] The game did not take the stop signal \\(SIGTERM\\): its start "
              "went no further for 2 s; it ends at once, without its shutdown.");
  EXPECT_EXIT(waitInStart(false, true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(waitInStart(true, false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
    {
      Platform::StopSignal::SetSecondsWithoutProgress(kLimit);
      SendStopSignals({{SIGINT}}, true, 2.0 * kLimit);
    },
    ::testing::ExitedWithCode(0), "");
}

TEST(Folders, TheDataHomeFollowsXdgThenHome)
{
  {
    ScopedEnvironment xdg("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(Platform::UserDataFolder(), "/srv/data/");
  }
  {
    ScopedEnvironment xdg("XDG_DATA_HOME", "");
    ScopedEnvironment home("HOME", "/home/player");
    EXPECT_EQ(Platform::UserDataFolder(), "/home/player/.local/share/");
  }
  TestSupport::TemporaryFolder root{"eh-core"};
  ScopedEnvironment xdg("XDG_DATA_HOME", root.Path().c_str());
  EXPECT_EQ(Platform::AppDataFolder(), root.Path() + "/Halvick/VornGame/");
  EXPECT_TRUE(std::filesystem::is_directory(root / "Halvick/VornGame"));
}

TEST(Debugger, NoTrapWithoutAnAttachedDebugger)
{
  if (Platform::DebuggerAttached())
    GTEST_SKIP() << "running under a debugger";
  Platform::BreakIntoDebugger();
  SUCCEED();
}
