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
  // A script's box and a debug channel's box (under "Debug Draw") by name.
  static TestSupport::GuiItem ScriptBox(const char* name)
  {
    return TestSupport::GuiItem("Debug Info", {DebugWindow::kScriptBoxes, name});
  }
  static TestSupport::GuiItem ChannelBox(const char* name)
  {
    return TestSupport::GuiItem("Debug Info", {DebugWindow::kDebugDrawHeader, name});
  }
  static bool Drawn(const TestSupport::GuiItem& item)
  {
    ImRect rect;
    return item.Find(Draw, rect);
  }
};
}

TEST_F(DebugInfoWindow, ScriptBoxesShowAndTickWhileDebugDrawIsClosed)
{
  DebugWindow::RegisterCheckbox(false, "TestShowPaths");
  Frame();
  // "Debug Draw" starts closed: no channel box is drawn, the script's is.
  EXPECT_FALSE(Drawn(ChannelBox("Editor")));
  ASSERT_TRUE(ScriptBox("TestShowPaths").Click(Draw));
  EXPECT_TRUE(DebugWindow::GetCheckbox("TestShowPaths"));

  // Opened, it holds a box per channel that switches the channel.
  TestSupport::GuiItem::OpenHeader("Debug Info", "Debug Draw");
  ASSERT_TRUE(Graphics::DebugDraw::Get().IsChannelOn("Editor"));
  ASSERT_TRUE(ChannelBox("Editor").Click(Draw));
  EXPECT_FALSE(Graphics::DebugDraw::Get().IsChannelOn("Editor"));
  Graphics::DebugDraw::DebugMode(true, "Editor");
  EXPECT_TRUE(Drawn(ScriptBox("TestShowPaths")));
}

TEST_F(DebugInfoWindow, AScriptBoxNamedLikeAChannelOrAHeaderIsABoxOfItsOwn)
{
  // Scripts may choose any name: each box still ticks alone.
  for (const char* name : {"Editor", "Debug Draw", "Systems"})
    DebugWindow::RegisterCheckbox(false, name);
  TestSupport::GuiItem::OpenHeader("Debug Info", "Debug Draw");
  TestSupport::GuiItem::OpenHeader("Debug Info", "System Performance");
  ASSERT_TRUE(Graphics::DebugDraw::Get().IsChannelOn("Editor"));
  Frame();

  ASSERT_TRUE(ScriptBox("Editor").Click(Draw));
  EXPECT_TRUE(DebugWindow::GetCheckbox("Editor"));
  EXPECT_TRUE(Graphics::DebugDraw::Get().IsChannelOn("Editor"));
  ASSERT_TRUE(ChannelBox("Editor").Click(Draw));
  EXPECT_FALSE(Graphics::DebugDraw::Get().IsChannelOn("Editor"));
  EXPECT_TRUE(DebugWindow::GetCheckbox("Editor"));
  Graphics::DebugDraw::DebugMode(true, "Editor");

  // The box named like the header leaves the header open.
  ASSERT_TRUE(ScriptBox("Debug Draw").Click(Draw));
  EXPECT_TRUE(DebugWindow::GetCheckbox("Debug Draw"));
  EXPECT_TRUE(Drawn(ChannelBox("Editor")));
  ASSERT_TRUE(ScriptBox("Systems").Click(Draw));
  EXPECT_TRUE(DebugWindow::GetCheckbox("Systems"));
  for (const char* name : {"Editor", "Debug Draw", "Systems"})
    DebugWindow::SetCheckbox(name, false);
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
