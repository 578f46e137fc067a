#include "editor/ConfirmationDialog.h"

#include "core/SingleInstance.h"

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
    return;
  m_Action = std::move(action);
  m_Open = true;
  m_Message = message;
  m_Requested = true;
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
  ImGui::SetNextWindowSize(ImVec2(100.0f, 50.0f), ImGuiCond_FirstUseEver);
  ImGui::Begin("Are you sure?", &m_Open);
  // The message is text, never a format.
  ImGui::TextUnformatted(m_Message.c_str());
  ImGui::PushID("DestructiveAction");
  if (ImGui::Button("Yes"))
    AnswerYes();
  ImGui::SameLine();
  if (ImGui::Button("No"))
    AnswerNo();
  ImGui::PopID();
  ImGui::End();
}
