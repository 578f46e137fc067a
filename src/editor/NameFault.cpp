#include "editor/NameFault.h"

#include "core/Utf8.h"
#include "reflection/TextWidgets.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>

#include <algorithm>

namespace
{
// The share of the game window's height that reasons under a window's
// buttons take at most before they scroll.
constexpr float kHighestShare = 0.5f;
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
  return Meta::Widgets::ShownTextSize(shown, width).y + ImGui::GetStyle().ItemSpacing.y;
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

float NameFault::Height(std::initializer_list<ForField> reasons)
{
  // Each reason's height holds the space after it, as the room's does.
  float needed = 0.0f;
  for (const ForField& reason : reasons)
    if (reason.fault.Holds(reason.fieldText))
      needed += reason.fault.Height();
  return needed;
}

float NameFault::WholeRoomFor(std::initializer_list<ForField> reasons)
{
  const float highest = ImGui::GetIO().DisplaySize.y * kHighestShare;
  return std::min(Height(reasons), highest);
}

float NameFault::RoomFor(std::initializer_list<ForField> reasons, int lines)
{
  return std::max(LinesHeight(lines), WholeRoomFor(reasons));
}

void NameFault::DrawInRoom(std::initializer_list<ForField> reasons, float height)
{
  const float room = height - ImGui::GetStyle().ItemSpacing.y;
  if (room <= 0.0f)
    return;
  // A reason longer than the room scrolls in it: its scroll bar shows
  // that there is more.
  ImGui::BeginChild("##NameFault", ImVec2(0.0f, room), false);
  std::string all;
  for (const ForField& reason : reasons)
    if (reason.fault.Holds(reason.fieldText))
    {
      const std::string shown = reason.fault.Shown();
      Meta::Widgets::WarningText(shown);
      all += (all.empty() ? "" : "\n") + shown;
    }
  if (!all.empty() && ImGui::IsWindowHovered())
  {
    ImGui::BeginTooltip();
    Meta::Widgets::ShownTextItem(all);
    ImGui::EndTooltip();
  }
  ImGui::EndChild();
}

void NameFault::RevealRoom()
{
  // The room's first and last rows of pixels, each within the view.
  const ImVec2 top = ImGui::GetItemRectMin();
  const ImVec2 bottom = ImGui::GetItemRectMax();
  const bool seen = ImGui::IsRectVisible(top, ImVec2(bottom.x, top.y + 1.0f)) &&
                    ImGui::IsRectVisible(ImVec2(top.x, bottom.y - 1.0f), bottom);
  if (!seen)
    ImGui::SetScrollHereY(0.0f);
}

void NameFault::Clear()
{
  m_Name.clear();
  m_Reason.clear();
}
