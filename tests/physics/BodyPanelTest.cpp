// The body's own editor panel in a GUI frame without a renderer: untouched
// it changes nothing; "Add New List" appends the group 0 each time.
#include "PhysicsTestSupport.h"

#include "support/GuiContext.h"

#include <imgui.h>

using namespace PhysicsTest;

namespace
{
using TestSupport::GuiContext;

class BodyPanel : public ::testing::Test
{
protected:
  // One frame with the panel in a window; remembers the last item drawn.
  bool Frame(PhysicsBody& body)
  {
    return GuiContext::WindowFrame("Body", 0, [&] {
      const bool changed = body.DisplayToEditor();
      m_LastItem = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                          (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
      return changed;
    });
  }

  // Clicks the last item of the previous frame.
  bool ClickLastItem(PhysicsBody& body)
  {
    return GuiContext::Click(m_LastItem, [&] { return Frame(body); });
  }

  GuiContext m_Gui;
  ImVec2 m_LastItem;
};

TEST_F(BodyPanel, UntouchedNothingChangesAndAddNewListAppendsZero)
{
  PhysicsBody body;
  body.SetGroup(7);
  body.SetList({3});
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(Frame(body));
  EXPECT_EQ(body.GetGroup(), 7);
  EXPECT_EQ(body.GetList(), (std::vector<int>{3}));

  EXPECT_TRUE(ClickLastItem(body));
  EXPECT_EQ(body.GetList(), (std::vector<int>{3, 0}));
  Frame(body);
  EXPECT_TRUE(ClickLastItem(body));
  EXPECT_EQ(body.GetList(), (std::vector<int>{3, 0, 0}));
}
}
