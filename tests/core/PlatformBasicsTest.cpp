#include "CoreTestSupport.h"

#include "core/Debugger.h"
#include "core/Folders.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>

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
