#include "editor/ConfirmationDialog.h"

#include "core/SingleInstance.h"

#include <imgui.h>

#include <algorithm>

namespace
{
Engine::SingleInstance<ConfirmationDialog> g_Instance;
// A message wraps at this share of the display's width, but never narrower
// than the width below.
constexpr float kWidestShare = 0.6f;
constexpr float kNarrowestWrap = 200.0f;
}

ConfirmationDialog& ConfirmationDialog::Get()
{
  return g_Instance.Get();
}

void ConfirmationDialog::Request(const std::string& message, std::function<void()> action)
{
  if (m_Requested)
  {
    // The pending question comes to the front, so that the user sees why
    // this button does nothing.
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
  // It opens in the middle of the display, open (not collapsed), sized to its
  // message and buttons; a message wider than most of the display wraps.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowCollapsed(false, ImGuiCond_Appearing);
  if (m_ToFront)
  {
    ImGui::SetNextWindowFocus();
    m_ToFront = false;
  }
  ImGui::Begin(kTitle, &m_Open,
               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  const float wrapWidth = std::max(display.x * kWidestShare, kNarrowestWrap);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrapWidth);
  // The message is text, never a format.
  ImGui::TextUnformatted(m_Message.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PushID("DestructiveAction");
  if (ImGui::Button("Yes"))
    AnswerYes();
  ImGui::SameLine();
  if (ImGui::Button("No"))
    AnswerNo();
  ImGui::PopID();
  ImGui::End();
}
