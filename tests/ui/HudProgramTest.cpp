// The sample HUD in the running program: the presented frame, written by
// the capture switch, shows the health bar and the ember over the picture.
#include "UiTestSupport.h"

namespace
{
using TestSupport::CheckLine;

TEST(HudProgram, TheSampleHudIsBlendedOverThePresentedFrame)
{
  const TestSupport::ProgramFolder folder("ui-hud");
  // A window of 1024 x 576 whose back buffer has its size.
  const TestSupport::ProgramRun run = UiTest::RunLevelCheck(folder, "HudCheck.lua");
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_EQ(CheckLine(run.output, "check ember"), "check ember Ember pivot 7");
  EXPECT_EQ(CheckLine(run.output, "check bar"), "check bar visible true");

  // Points of the layer (device-independent pixels) in the picture.
  const UiTest::WindowFrame frame(folder.Frame(30), run.output);
  const int windowHeight = frame.Window().height;
  ASSERT_GT(frame.Window().width, 0) << run.output;
  ASSERT_TRUE(frame.Loaded()) << run.output;
  // The bar: {200 60 40} at alpha 230 over the black picture, 18 high,
  // centred 56 above the bottom, from x 100.
  const UiTest::Rgba bar = frame.At(200.0f, windowHeight - 56.0f);
  EXPECT_NEAR(bar.r, 180, 3);
  EXPECT_NEAR(bar.g, 54, 3);
  EXPECT_NEAR(bar.b, 36, 3);
  EXPECT_EQ(frame.At(200.0f, windowHeight - 80.0f), (UiTest::Rgba{0, 0, 0, 255}));
  // The ember's glowing core, 64 x 64 from 24 above the bottom.
  const UiTest::Rgba ember = frame.At(56.0f, windowHeight - 56.0f);
  EXPECT_GT(ember.r, 200);
  EXPECT_GT(ember.g, 120);
}
}
