// The Debug Info window's script checkboxes and the values it shows.
#include "editor/DebugWindow.h"

#include <gtest/gtest.h>

namespace
{
TEST(DebugWindow, CheckboxesKeepTheirFirstValueAndUnknownNamesReadFalse)
{
  // Checkbox state sits behind static calls with no reset here, so this name must stay one that no
  // other test in the process registers.
  EXPECT_FALSE(DebugWindow::GetCheckbox("NeverRegistered"));
  // Setting an unregistered name does not create it, so the next read is still false.
  DebugWindow::SetCheckbox("NeverRegistered", true);
  EXPECT_FALSE(DebugWindow::GetCheckbox("NeverRegistered"));

  DebugWindow::RegisterCheckbox(true, "ShowPaths");
  DebugWindow::RegisterCheckbox(false, "ShowPaths");
  EXPECT_TRUE(DebugWindow::GetCheckbox("ShowPaths"));
  // A tick in the window is what the next read returns.
  DebugWindow::SetCheckbox("ShowPaths", false);
  EXPECT_FALSE(DebugWindow::GetCheckbox("ShowPaths"));
}

TEST(DebugWindow, FrameRateIsClampedToThirty)
{
  // A 0.1 s frame is 10 frames per second, which the lower bound raises to 30; 0.02 s gives 1 /
  // 0.02 = 50, already above it.
  EXPECT_EQ(DebugWindow::FrameRateText(0.1f), "30");
  EXPECT_EQ(DebugWindow::FrameRateText(0.02f), "50");
}

TEST(DebugWindow, SystemSharesAreZeroWhenNothingWasTimed)
{
  // The times add up to 0, so a plain time / total share would be 0 / 0, not a number.
  const auto zero = DebugWindow::SystemBars({"A", "B"}, {0.0f, 0.0f});
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(zero[0].percent, 0.0f);
  EXPECT_EQ(zero[1].label, "B (0 ms)");

  const auto bars = DebugWindow::SystemBars({"Graphics", "Physics"}, {0.003f, 0.001f});
  // The share is of the summed times: 0.003 / (0.003 + 0.001) = 75 percent, while the label gives
  // the seconds as milliseconds.
  EXPECT_FLOAT_EQ(bars[0].percent, 75.0f);
  EXPECT_EQ(bars[0].label, "Graphics (3 ms)");
  EXPECT_EQ(bars[1].label, "Physics (1 ms)");
}
}
