// The Debug Info window drawn by the editor: the boxes that scripts register
// (shown whether "Debug Draw" is open or not, ticked by a click), the debug
// channels' boxes under "Debug Draw", and the frame time it clamps.
#include "EditorTestSupport.h"

#include "editor/DebugWindow.h"
#include "engine/FrameRateController.h"
#include "graphics/DebugDraw.h"
#include "support/GuiItems.h"

#include <imgui_internal.h>

namespace EditorTest
{
namespace
{
class DebugInfoWindow : public EditorFixture
{
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    Editor().GetDebugWindow()->Set(true);
    Frame();
    // Placed and made large enough for every box, as a user would.
    ImGui::SetWindowPos("Debug Info", ImVec2(0, 0));
    ImGui::SetWindowSize("Debug Info", ImVec2(500, 500));
    Frame();
  }
  static void Draw() { Frame(); }
  static bool Drawn(const char* label)
  {
    ImRect rect;
    return TestSupport::GuiItem("Debug Info", {label}).Find(Draw, rect);
  }
};
}

TEST_F(DebugInfoWindow, ScriptBoxesShowAndTickWhileDebugDrawIsClosed)
{
  DebugWindow::RegisterCheckbox(false, "TestShowPaths");
  Frame();
  // "Debug Draw" starts closed: no channel box is drawn, the script's is.
  EXPECT_FALSE(Drawn("Editor"));
  ASSERT_TRUE(TestSupport::GuiItem("Debug Info", {"TestShowPaths"}).Click(Draw));
  EXPECT_TRUE(DebugWindow::GetCheckbox("TestShowPaths"));

  // Opened, it holds a box per channel that switches the channel.
  TestSupport::GuiItem::OpenHeader("Debug Info", "Debug Draw");
  ASSERT_TRUE(Graphics::DebugDraw::Get().IsChannelOn("Editor"));
  ASSERT_TRUE(TestSupport::GuiItem("Debug Info", {"Editor"}).Click(Draw));
  EXPECT_FALSE(Graphics::DebugDraw::Get().IsChannelOn("Editor"));
  Graphics::DebugDraw::DebugMode(true, "Editor");
  EXPECT_TRUE(Drawn("TestShowPaths"));
}

TEST_F(DebugInfoWindow, AFrameTimeAboveAThirtiethIsClampedAndShownAsThirty)
{
  FrameRateController& frameRate = FrameRateController::Get();
  const float kept = frameRate.GetFrameTime();
  frameRate.SetFrameTime(0.25f);
  Frame();
  EXPECT_EQ(frameRate.GetFrameTime(), FrameRateController::kLongestFrame);
  EXPECT_EQ(DebugWindow::FrameRateText(frameRate.GetFrameTime()), "30");
  frameRate.SetFrameTime(kept);
}
}
