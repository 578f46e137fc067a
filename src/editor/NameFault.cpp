#include "editor/NameFault.h"

#include "core/Utf8.h"

#include <imgui.h>

namespace
{
const ImVec4 kWarning(1.0f, 0.45f, 0.35f, 1.0f);

void DrawReason(const std::string& shown)
{
  ImGui::PushStyleColor(ImGuiCol_Text, kWarning);
  ImGui::TextWrapped("%s", shown.c_str());
  ImGui::PopStyleColor();
}
}

bool NameFault::Show(const std::string& name, const std::string& reason)
{
  if (reason.empty())
    return false;
  m_Name = name;
  m_Reason = reason;
  return true;
}

std::string NameFault::Shown() const
{
  return Util::ShownText(m_Reason, Util::Lines::Kept);
}

bool NameFault::Holds(const std::string& fieldText)
{
  if (m_Reason.empty())
    return false;
  if (fieldText == m_Name)
    return true;
  Clear();
  return false;
}

float NameFault::Height() const
{
  if (m_Reason.empty())
    return 0.0f;
  const float width = ImGui::GetContentRegionAvail().x;
  const std::string shown = Shown();
  return ImGui::CalcTextSize(shown.c_str(), nullptr, false, width).y +
         ImGui::GetStyle().ItemSpacing.y;
}

float NameFault::LinesHeight(int lines)
{
  // Whole lines of a wrapped text, and the space after the room.
  return ImGui::GetTextLineHeight() * static_cast<float>(lines) + ImGui::GetStyle().ItemSpacing.y;
}

void NameFault::DrawInRoom(const std::string& fieldText, float height)
{
  DrawInRoom({{*this, fieldText}}, height);
}

void NameFault::DrawInRoom(std::initializer_list<ForField> reasons, float height)
{
  const float room = height - ImGui::GetStyle().ItemSpacing.y;
  if (room <= 0.0f)
    return;
  ImGui::BeginChild("##NameFault", ImVec2(0.0f, room), false, ImGuiWindowFlags_NoScrollbar);
  std::string all;
  for (const ForField& reason : reasons)
    if (reason.fault.Holds(reason.fieldText))
    {
      const std::string shown = reason.fault.Shown();
      DrawReason(shown);
      all += (all.empty() ? "" : "\n") + shown;
    }
  if (!all.empty() && ImGui::IsWindowHovered())
    ImGui::SetTooltip("%s", all.c_str());
  ImGui::EndChild();
}

void NameFault::Clear()
{
  m_Name.clear();
  m_Reason.clear();
}
