// The editor's windows under input that arrives as the platform delivers it:
// a click whose press and release both fall between two frames, sent
// through the window's messages, still presses an editor button.
#include "EditorTestSupport.h"

#include "engine/GameObject.h"
#include "input/Window.h"
#include "platform/InputInjection.h"
#include "support/GuiItems.h"

#include <imgui_internal.h>

#include <cmath>

namespace EditorTest
{
namespace
{
class EditorInput : public EditorFixture
{
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    m_Inject = StartWindowInput();
  }
  void TearDown() override
  {
    EndWindowInput();
    m_Inject.reset();
    EditorFixture::TearDown();
  }

  // One frame of the program: the window's input step and messages, then the
  // editor and the end of the GUI frame.
  static void WindowFrame()
  {
    ::Window::Get().Update(1.0f / 60.0f);
    Editor().Update(1.0f / 60.0f);
    ImGui::Render();
  }

  std::unique_ptr<Platform::InputInjector> m_Inject;
};
}

TEST_F(EditorInput, AClickShorterThanAFramePressesAnEditorButton)
{
  GameObject crate;
  crate.SetName("Crate");
  Objects().SetCurrentObject(&crate, ObjectType::None);
  Objects().Set(true);
  WindowFrame();
  WindowFrame();
  ImRect rect;
  ASSERT_TRUE(TestSupport::GuiItem("Object Editor", {"Add Component"}).Find(WindowFrame, rect));
  ASSERT_FALSE(AddComponent().IsOpen());

  // The pointer comes to the button, then a tap: down and up between two
  // frames, as a touchpad sends it.
  m_Inject->MouseMove(static_cast<int>(std::lround(rect.GetCenter().x)),
                      static_cast<int>(std::lround(rect.GetCenter().y)));
  WindowFrame();
  m_Inject->MouseButtonDown(Platform::InputInjector::MouseButton::Left);
  m_Inject->MouseButtonUp(Platform::InputInjector::MouseButton::Left);
  WindowFrame();
  EXPECT_TRUE(ImGui::GetIO().MouseDown[0]) << "the press holds for one frame";
  WindowFrame();
  EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
  EXPECT_TRUE(AddComponent().IsOpen());
  Objects().SetCurrentObject(nullptr, ObjectType::None);
}
}
