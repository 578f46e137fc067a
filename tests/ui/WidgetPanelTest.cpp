// The editor panels of forms and panels in a GUI frame without a renderer:
// the list of child archetype names with its "Remove" buttons and "Add
// Object", and for panels the "Auto" check box and the "Offset" field.
#include "support/GuiContext.h"
#include "ui/Form.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using TestSupport::GuiContext;

class WidgetPanels : public ::testing::Test
{
protected:
  // One frame with the editor panel in a window; remembers the last item and
  // the height of one row of items.
  bool Frame(const std::function<bool()>& panel)
  {
    return GuiContext::WindowFrame("Widget", ImGuiWindowFlags_NoTitleBar, [&] {
      const bool changed = panel();
      m_LastMin = ImGui::GetItemRectMin();
      m_LastMax = ImGui::GetItemRectMax();
      m_LastId = ImGui::GetItemID();
      m_OffsetId = ImGui::GetID("Offset");
      m_Row = ImGui::GetFrameHeightWithSpacing();
      return changed;
    });
  }

  // Clicks `rowsUp` rows above the last item, near its left edge.
  bool Click(const std::function<bool()>& panel, int rowsUp)
  {
    const ImVec2 point(m_LastMin.x + 6.0f, (m_LastMin.y + m_LastMax.y) / 2 - rowsUp * m_Row);
    bool changed = GuiContext::Click(point, [&] { return Frame(panel); });
    // The pointer leaves, and one more frame lays the panel out anew.
    ImGui::GetIO().MousePos = ImVec2(-1000.0f, -1000.0f);
    changed |= Frame(panel);
    return changed;
  }

  GuiContext m_Gui;
  ImVec2 m_LastMin;
  ImVec2 m_LastMax;
  ImGuiID m_LastId = 0;
  ImGuiID m_OffsetId = 0;
  float m_Row = 0.0f;
};

TEST_F(WidgetPanels, AFormAddsAndRemovesChildNames)
{
  Form form;
  form.m_objects = {"Play"};
  const auto panel = [&] { return form.DisplayToEditor(); };
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(Frame(panel));
  // Rows: the name field, its "Remove", "Add Object" (the last item).
  EXPECT_TRUE(Click(panel, 0));
  EXPECT_EQ(form.m_objects, (std::vector<std::string>{"Play", ""}));
  // Rows now: field, Remove, field, Remove, Add Object: the first "Remove".
  EXPECT_TRUE(Click(panel, 3));
  EXPECT_EQ(form.m_objects, (std::vector<std::string>{""}));
}

TEST_F(WidgetPanels, APanelShowsItsNamesThenAutoAndOffset)
{
  Panel widget;
  const auto panel = [&] { return widget.DisplayToEditor(); };
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(Frame(panel));
  EXPECT_EQ(m_LastId, m_OffsetId);
  // Rows: "Add Object", "Auto", "Offset".
  EXPECT_TRUE(Click(panel, 1));
  EXPECT_TRUE(widget.m_auto);
  EXPECT_TRUE(Click(panel, 2));
  EXPECT_EQ(widget.m_Objects, (std::vector<std::string>{""}));
  EXPECT_EQ(widget.m_offset, -1.0f);
}
}
