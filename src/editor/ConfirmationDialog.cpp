#include "editor/ConfirmationDialog.h"

#include "core/SingleInstance.h"
#include "editor/EditorGui.h"

#include <imgui.h>

namespace
{
Engine::SingleInstance<ConfirmationDialog> g_Instance;
}

ConfirmationDialog& ConfirmationDialog::Get()
{
  return g_Instance.Get();
}

void ConfirmationDialog::Request(const std::string& message, std::function<void()> action)
{
  if (m_Requested)
  {
    // The pending question takes the focus, so that the user sees why this
    // button does nothing.
    m_ToFront = m_Open;
    return;
  }
  m_Action = std::move(action);
  m_Open = true;
  m_Message = message;
  m_Requested = true;
  m_ToFront = true;
}

void ConfirmationDialog::AnswerYes()
{
  if (!m_Open)
    return;
  // The action may ask again; the request stays set until the next Draw,
  // so that a request made in the rest of this frame is ignored.
  std::function<void()> action = std::move(m_Action);
  m_Action = nullptr;
  m_Open = false;
  if (action)
    action();
}

void ConfirmationDialog::AnswerNo()
{
  m_Requested = false;
  m_Open = false;
  m_Action = nullptr;
}

void ConfirmationDialog::Draw()
{
  if (!m_Open)
  {
    m_Requested = false;
    m_Action = nullptr;
    return;
  }
  EditorGui::BeginQuestion(kTitle, &m_Open, m_ToFront, m_Message);
  m_ToFront = false;
  ImGui::PushID("DestructiveAction");
  if (ImGui::Button("Yes"))
    AnswerYes();
  ImGui::SameLine();
  if (ImGui::Button("No"))
    AnswerNo();
  ImGui::PopID();
  ImGui::End();
}
