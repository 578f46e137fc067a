#include "editor/NameFault.h"

#include <imgui.h>

void NameFault::Show(const std::string& name, const std::string& reason)
{
  if (reason.empty())
    return;
  m_Name = name;
  m_Reason = reason;
}

void NameFault::Draw(const std::string& fieldText)
{
  if (m_Reason.empty())
    return;
  if (fieldText != m_Name)
  {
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
