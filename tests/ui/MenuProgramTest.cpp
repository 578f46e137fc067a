// The sample's menu button, HUD title and debug text in the running
// program: the script interface of texts, buttons and the debug text, a
// click with its script handlers, and
// the button's Up look in the presented frame (its face, away from the
// label: never glyph pixels).
#include "UiTestSupport.h"

namespace
{
using TestSupport::CheckLine;

TEST(MenuProgram, TheStartButtonTheTitleAndTheDebugTextRun)
{
  const TestSupport::ProgramFolder folder("ui-menu");
  const TestSupport::ProgramRun run = UiTest::RunLevelCheck(folder, "MenuCheck.lua");
  EXPECT_TRUE(TestSupport::EndedWithoutReports(run));
  EXPECT_EQ(CheckLine(run.output, "check debugtext before"), "check debugtext before nil");
  EXPECT_EQ(CheckLine(run.output, "check debugtext second"), "check debugtext second true");
  EXPECT_EQ(CheckLine(run.output, "check title"), "check title Emberhollow 0");
  EXPECT_EQ(CheckLine(run.output, "check button"), "check button Start 0 1 true");
  // A click by controller 0 on the hovered button reaches the state's
  // handler and the button's own "ButtonBloop" component.
  EXPECT_EQ(CheckLine(run.output, "check click"), "check click 0 2");
  EXPECT_NE(run.output.find("ButtonBloop: MenuButton clicked by player 0 (1 clicks)"),
            std::string::npos)
    << run.output;
  EXPECT_EQ(CheckLine(run.output, "check state"), "check state 2");

  const UiTest::WindowFrame frame(folder.Frame(30), run.output);
  const UiTest::WindowSize& window = frame.Window();
  ASSERT_GT(window.width, 0) << run.output;
  ASSERT_TRUE(frame.Loaded()) << run.output;
  // The button: 220 x 56, centred, 40 above the bottom; its Up face is
  // (0.2, 0.2, 0.2), 51 in bytes.
  const UiTest::Rgba face = frame.At(window.width / 2.0f - 100.0f, window.height - 46.0f);
  EXPECT_NEAR(face.r, 51, 3);
  EXPECT_NEAR(face.g, 51, 3);
  EXPECT_NEAR(face.b, 51, 3);
}
}
