#include "editor/NameFault.h"

#include <imgui.h>

bool NameFault::Show(const std::string& name, const std::string& reason)
{
  if (reason.empty())
    return false;
  m_Name = name;
  m_Reason = reason;
  return true;
}

float NameFault::Height() const
{
  if (m_Reason.empty())
    return 0.0f;
  const float width = ImGui::GetContentRegionAvail().x;
  return ImGui::CalcTextSize(m_Reason.c_str(), nullptr, false, width).y +
         ImGui::GetStyle().ItemSpacing.y;
}

void NameFault::Draw(const std::string& fieldText)
{
  if (m_Reason.empty())
    return;
  if (fieldText != m_Name)
  {
    // The room given to it in this frame stays empty: what follows moves
    // only in the next one, with the text typed.
    ImGui::Dummy(ImVec2(0.0f, Height() - ImGui::GetStyle().ItemSpacing.y));
    Clear();
    return;
  }
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.35f, 1.0f));
  ImGui::TextWrapped("%s", m_Reason.c_str());
  ImGui::PopStyleColor();
}

void NameFault::Clear()
{
  m_Name.clear();
  m_Reason.clear();
}
