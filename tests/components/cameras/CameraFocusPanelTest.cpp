// The focus target's own editor panel in a GUI frame without a renderer:
// a checkbox "Active", then "View Distance" and "Bounding Sphere".
#include "components/CameraFocus.h"
#include "support/GuiContext.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace
{
using TestSupport::GuiContext;

class FocusPanel : public ::testing::Test
{
protected:
  // One frame with the panel in a window; remembers where the first item
  // (the checkbox) sits and whether the last item is the named field.
  bool Frame(CameraFocus& focus)
  {
    return GuiContext::WindowFrame("Focus", ImGuiWindowFlags_NoTitleBar, [&] {
      const ImVec2 start = ImGui::GetCursorScreenPos();
      const float box = ImGui::GetFrameHeight();
      m_Checkbox = ImVec2(start.x + box / 2, start.y + box / 2);
      const bool changed = focus.DisplayToEditor();
      m_LastIsBoundingSphere = ImGui::GetItemID() == ImGui::GetID("Bounding Sphere");
      return changed;
    });
  }

  GuiContext m_Gui;
  ImVec2 m_Checkbox;
  bool m_LastIsBoundingSphere = false;
};

TEST_F(FocusPanel, UntouchedNothingChangesAndTheCheckboxSwitchesActive)
{
  CameraFocus focus;
  focus.m_ViewDistance = 3.0f;
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(Frame(focus));
  EXPECT_TRUE(m_LastIsBoundingSphere);
  EXPECT_TRUE(focus.m_Active);
  EXPECT_EQ(focus.m_ViewDistance, 3.0f);
  EXPECT_EQ(focus.m_BoundingSphere, 1.0f);

  EXPECT_TRUE(GuiContext::Click(m_Checkbox, [&] { return Frame(focus); }));
  EXPECT_FALSE(focus.m_Active);
}
}
