#include "CoreTestSupport.h"

#include "core/Debugger.h"
#include "core/Folders.h"
#include "platform/MessageBox.h"
#include "platform/StopSignal.h"
#include "support/VirtualScreen.h"

#include <gtest/gtest.h>

#include <chrono>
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
