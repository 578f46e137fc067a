/*
 * Draws a question's window and decides whether a question can be asked at all. Show stores a
 * request for the front that the next BeginDraw passes on once.
 */
#include "editor/EditorQuestion.h"

#include "editor/EditorGui.h"
#include "platform/MessageBox.h"

#include <imgui.h>

namespace
{
// The answer a test scope gives to whether someone can be asked; empty
// outside every scope.
std::optional<bool>& CanAskSetting()
{
  static std::optional<bool> setting;
  return setting;
}
}

bool EditorQuestion::CanAsk()
{
  const std::optional<bool>& setting = CanAskSetting();
  return setting ? *setting : Platform::MessageBox::DisplayPresent();
}

// Scopes nest because each keeps the setting it found: with true outside and false inside, the
// inner end brings back true.
EditorQuestion::CanAskScope::CanAskScope(bool canAsk) : m_Before(CanAskSetting())
{
  CanAskSetting() = canAsk;
}

EditorQuestion::CanAskScope::~CanAskScope()
{
  CanAskSetting() = m_Before;
}

EditorQuestion::EditorQuestion(const char* title, const char* buttonsId)
  : m_Title(title), m_ButtonsId(buttonsId)
{
}

void EditorQuestion::Show(std::string message)
{
  m_Message = std::move(message);
  m_ToFront = true;
}

void EditorQuestion::BeginDraw(bool* open)
{
  EditorGui::BeginQuestion(m_Title, open, m_ToFront, m_Message);
  m_ToFront = false;
  ImGui::PushID(m_ButtonsId);
}

void EditorQuestion::EndDraw()
{
  ImGui::PopID();
  ImGui::End();
}
