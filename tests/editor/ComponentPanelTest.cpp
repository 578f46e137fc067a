// The component panel (GameObject::DisplayToEditor) with the editor's
// services: its questions go to the confirmation dialog, it reports a
// restore as a change, and an answer that comes after the object went away
// touches nothing.
#include "EditorTestSupport.h"

#include "editor/EditorHooks.h"
#include "engine/GameObject.h"

#include <functional>
#include <memory>
#include <string>

namespace EditorTest
{
namespace
{
class ComponentPanel : public EditorFixture
{
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    m_Object = std::make_unique<GameObject>();
    m_Object->AddComponent("Camera");
    Objects().SetCurrentObject(m_Object.get(), ObjectType::None);
  }

  // One frame of the panel in a window at the top-left corner with the
  // Camera header open; what the panel returned.
  bool DrawPanel()
  {
    return TestSupport::GuiContext::WindowFrame("Panel", 0, [this] {
      ImGui::GetStateStorage()->SetInt(ImGui::GetID("Camera"), 1);
      return m_Object->DisplayToEditor();
    });
  }

  // A click on a button of the Camera header's row (the first row under it).
  bool ClickRow(float x)
  {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row = ImGui::GetFrameHeight();
    const float top = row + style.WindowPadding.y + row + style.ItemSpacing.y;
    return TestSupport::GuiContext::Click(ImVec2(x, top + row * 0.5f),
                                          [this] { return DrawPanel(); });
  }
  float RemoveX() const { return ImGui::GetStyle().WindowPadding.x + 10.0f; }
  float RestoreX() const
  {
    const ImGuiStyle& style = ImGui::GetStyle();
    return style.WindowPadding.x + ImGui::CalcTextSize("Remove").x + style.FramePadding.x * 2 +
           style.ItemSpacing.x + 10.0f;
  }

  std::unique_ptr<GameObject> m_Object;
};
}

TEST_F(ComponentPanel, RemovalIsAskedAndRunsOnlyForTheObjectThatIsStillThere)
{
  EXPECT_FALSE(DrawPanel());
  EXPECT_FALSE(ClickRow(RemoveX()));
  ASSERT_TRUE(ConfirmationDialog::Get().IsOpen());
  EXPECT_EQ(ConfirmationDialog::Get().GetMessage(), "Delete component: Camera?");

  // The object leaves the editor and is deleted before the answer: the
  // answer touches nothing, neither the deleted object nor the one shown now.
  GameObject other;
  other.AddComponent("Camera");
  Objects().SetCurrentObject(&other, ObjectType::None);
  m_Object.reset();
  ConfirmationDialog::Get().AnswerYes();
  EXPECT_NE(other.FindComponentByName("Camera"), nullptr);

  Frame();
  m_Object = std::make_unique<GameObject>();
  m_Object->AddComponent("Camera");
  Objects().SetCurrentObject(m_Object.get(), ObjectType::None);
  ClickRow(RemoveX());
  ConfirmationDialog::Get().AnswerYes();
  EXPECT_EQ(m_Object->FindComponentByName("Camera"), nullptr);
}

TEST_F(ComponentPanel, ARestoreAskedForIsReportedAsAChange)
{
  EXPECT_FALSE(DrawPanel());
  EXPECT_TRUE(ClickRow(RestoreX()));
  ASSERT_TRUE(ConfirmationDialog::Get().IsOpen());
  EXPECT_EQ(ConfirmationDialog::Get().GetMessage(),
            "Do you want to restore this component back to the default values?");
  const Component* before = m_Object->FindComponentByName("Camera");
  ConfirmationDialog::Get().AnswerYes();
  EXPECT_NE(m_Object->FindComponentByName("Camera"), nullptr);
  EXPECT_NE(m_Object->FindComponentByName("Camera"), before);
}
}

namespace EditorTest
{
TEST_F(ComponentPanel, TheEditorsServicesAreLentWhileTheirInstallerLivesThenTheOldOnesAreBack)
{
  bool oldConfirmAsked = false;
  Engine::ComponentPanelHooks old;
  old.confirm = [&oldConfirmAsked](const std::string&, std::function<void()>) {
    oldConfirmAsked = true;
  };
  Engine::SetComponentPanelHooks(old);
  {
    const EditorHooks lent(Editor());
    const Engine::ComponentPanelHooks& hooks = Engine::GetComponentPanelHooks();
    ASSERT_TRUE(hooks.objectType && hooks.componentDeleted);
    // The editor's own question goes to its dialog, not to the old hook.
    hooks.confirm("Sure?", [] {});
    EXPECT_FALSE(oldConfirmAsked);
    EXPECT_TRUE(ConfirmationDialog::Get().IsOpen());
  }
  const Engine::ComponentPanelHooks& hooks = Engine::GetComponentPanelHooks();
  EXPECT_FALSE(hooks.objectType || hooks.componentDeleted);
  ASSERT_TRUE(hooks.confirm);
  hooks.confirm("Sure?", [] {});
  EXPECT_TRUE(oldConfirmAsked);
}
}
