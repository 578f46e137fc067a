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

void ConfirmationDialog::KeepInside(const ImVec2& display)
{
  // A place kept from a larger display, or dragged partly out of view, is
  // moved back in as far as the window's size allows (once the window has
  // its size: not while it appears).
  if (ImGui::IsWindowAppearing())
    return;
  const ImVec2 position = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const ImVec2 inside(std::max(0.0f, std::min(position.x, display.x - size.x)),
                      std::max(0.0f, std::min(position.y, display.y - size.y)));
  if (inside.x != position.x || inside.y != position.y)
    ImGui::SetWindowPos(inside);
}

void ConfirmationDialog::Draw()
{
  if (!m_Open)
  {
    m_Requested = false;
    m_Action = nullptr;
    return;
  }
  // It first opens in the middle of the display, and then where the user
  // last left it, always open (not collapsed), sized to its message and
  // buttons and kept inside the display.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_FirstUseEver,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowCollapsed(false, ImGuiCond_Appearing);
  if (m_ToFront)
  {
    ImGui::SetNextWindowFocus();
    m_ToFront = false;
  }
  ImGui::Begin(kTitle, &m_Open, ImGuiWindowFlags_AlwaysAutoResize);
  KeepInside(display);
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
