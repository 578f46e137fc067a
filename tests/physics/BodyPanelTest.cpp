// The body's own editor panel in a GUI frame without a renderer: untouched
// it changes nothing; "Add New List" appends the group 0 each time.
#include "PhysicsTestSupport.h"

#include <imgui.h>

using namespace PhysicsTest;

namespace
{
class BodyPanel : public ::testing::Test
{
protected:
  BodyPanel()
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
  ~BodyPanel() override { ImGui::DestroyContext(m_Context); }

  // One frame with the panel in a window; remembers the last item drawn.
  bool Frame(PhysicsBody& body)
  {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(780, 580));
    ImGui::Begin("Body");
    const bool changed = body.DisplayToEditor();
    m_LastItem = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                        (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
    ImGui::End();
    ImGui::Render();
    return changed;
  }

  // Moves the mouse onto the last item of the previous frame, then presses
  // and releases it.
  bool ClickLastItem(PhysicsBody& body)
  {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = m_LastItem;
    bool changed = Frame(body);
    io.MouseDown[0] = true;
    changed |= Frame(body);
    io.MouseDown[0] = false;
    changed |= Frame(body);
    return changed;
  }

  ImGuiContext* m_Context;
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
