// The focus target's own editor panel in a GUI frame without a renderer:
// a checkbox "Active", then "View Distance" and "Bounding Sphere".
#include "components/CameraFocus.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace
{
class FocusPanel : public ::testing::Test
{
protected:
  FocusPanel()
  {
    m_Context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800.0f, 600.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  ~FocusPanel() override { ImGui::DestroyContext(m_Context); }

  // One frame with the panel in a window; remembers where the first item
  // (the checkbox) sits and whether the last item is the named field.
  bool Frame(CameraFocus& focus)
  {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(780, 580));
    ImGui::Begin("Focus", nullptr, ImGuiWindowFlags_NoTitleBar);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float box = ImGui::GetFrameHeight();
    m_Checkbox = ImVec2(start.x + box / 2, start.y + box / 2);
    const bool changed = focus.DisplayToEditor();
    m_LastIsBoundingSphere = ImGui::GetItemID() == ImGui::GetID("Bounding Sphere");
    ImGui::End();
    ImGui::Render();
    return changed;
  }

  ImGuiContext* m_Context;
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

  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = m_Checkbox;
  bool changed = Frame(focus);
  io.MouseDown[0] = true;
  changed |= Frame(focus);
  io.MouseDown[0] = false;
  changed |= Frame(focus);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(focus.m_Active);
}
}
