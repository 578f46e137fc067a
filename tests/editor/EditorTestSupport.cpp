#include "EditorTestSupport.h"

#include "input/RawInput.h"

#include <imgui_internal.h>

namespace EditorTest
{
void EditorFixture::SetUp()
{
  m_Gui = std::make_unique<TestSupport::GuiContext>();
  RawInput::Get().ClearKeyStates();
  ConfirmationDialog::Get().AnswerNo();
  m_RoomHooks = RoomManager::GetEditorHooks();
  m_PanelHooks = Engine::GetComponentPanelHooks();
  Editor().Initialize();
}

void EditorFixture::TearDown()
{
  ConfirmationDialog::Get().AnswerNo();
  RoomManager::SetEditorHooks(m_RoomHooks);
  Engine::SetComponentPanelHooks(m_PanelHooks);
  RawInput::Get().ClearKeyStates();
  m_Gui.reset();
}

void EditorFixture::Frame(std::initializer_list<int> press, std::initializer_list<int> release)
{
  RawInput& input = RawInput::Get();
  input.Update();
  for (int key : press)
    input.KeyDown(key);
  for (int key : release)
    input.KeyUp(key);
  Editor().Update(1.0f / 60.0f);
  ImGui::Render();
}

void EditorFixture::Tap(int key)
{
  Frame({key});
  Frame({}, {key});
}

ImGuiWindow* EditorFixture::FindWindow(const std::string& title)
{
  return ImGui::FindWindowByName(title.c_str());
}

bool EditorFixture::WasDrawn(const std::string& title)
{
  const ImGuiWindow* window = FindWindow(title);
  return window && window->Active;
}
}
