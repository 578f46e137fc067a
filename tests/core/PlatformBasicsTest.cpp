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
// line and a failure status; one disarmed in time, or gone, ends nothing.
TEST(ProcessDeadline, APassedDeadlineEndsTheProcessWithItsLine)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      Platform::ProcessDeadline deadline;
      deadline.SetLine("[FATAL] The wait is over.\n");
      deadline.Arm(1);
      std::this_thread::sleep_for(std::chrono::seconds(30));
    },
    ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus), "\\[FATAL\\] The wait is over.");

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
  SUCCEED();
}

namespace
{
// Sends the process the signals, the frame loop taking the stop after each
// one when `taken`; then waits, as a game held in its start would.
void SendStopSignals(std::initializer_list<int> signals, bool taken)
{
  if (!Platform::StopSignal::Install())
    std::_Exit(3);
  for (const int signal : signals)
  {
    std::raise(signal);
    if (taken)
      Platform::StopSignal::Acknowledge();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::_Exit(0);
}
}

// A second stop signal while the first still waits for the frame loop ends
// the process at once (the user insists, or the game is held where no
// frame ends); a signal after the first was taken is a stop of its own.
TEST(StopSignal, ASecondSignalWhileTheFirstWaitsEndsTheProcessAtOnce)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SendStopSignals({SIGTERM, SIGQUIT}, false),
              ::testing::ExitedWithCode(Platform::kEndedAtOnceStatus),
              "\\[FATAL\\] A second stop signal \\(SIGQUIT\\) came before the game took the "
              "first \\(SIGTERM\\); it ends at once, without its shutdown.");
  EXPECT_EXIT(SendStopSignals({SIGINT, SIGHUP, SIGINT}, true), ::testing::ExitedWithCode(0), "");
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
