#include "reflection/TextWidgets.h"

#include "core/Utf8.h"

#include <imgui.h>

#include <cfloat>

namespace Meta
{
namespace Widgets
{
namespace
{
// The label's own text is drawn in this colour: the widget keeps the id
// it gives, and its text is drawn whole over it.
const ImVec4 kUnseen(0.0f, 0.0f, 0.0f, 0.0f);

// Draws the text at a place of the window without laying it out, clipped
// to the rectangle.
void DrawText(ImDrawList& drawList, const ImVec2& at, const ImVec4& clip, const std::string& text)
{
  drawList.AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, ImGui::GetColorU32(ImGuiCol_Text),
                   text.data(), text.data() + text.size(), 0.0f, &clip);
}
}

std::string TextId(const std::string& text)
{
  std::string id;
  id.reserve(text.size());
  for (const char c : text)
  {
    id += c;
    if (c == '#')
      id += '_';
  }
  return id;
}

bool TextTreeNode(const std::string& text)
{
  return ImGui::TreeNode(TextId(text).c_str(), "%s", Util::ShownText(text).c_str());
}

bool TextCombo(const char* label, int& selected, int count,
               const std::function<std::string(int)>& textOf, int shownEntries)
{
  const std::string preview =
    selected >= 0 && selected < count ? Util::ShownText(textOf(selected)) : std::string();
  // The closed list's text is drawn in its frame, left of the arrow, once
  // the frame is there; the window's draw list, before the list's popup
  // becomes the current window.
  ImDrawList& drawList = *ImGui::GetWindowDrawList();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const float frameHeight = ImGui::GetFrameHeight();
  const float previewEnd = start.x + ImGui::CalcItemWidth() - frameHeight;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float listHeight = (ImGui::GetFontSize() + style.ItemSpacing.y) * shownEntries -
                           style.ItemSpacing.y + style.WindowPadding.y * 2.0f;
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, listHeight));
  const bool open = ImGui::BeginCombo(label, "");
  DrawText(drawList, ImVec2(start.x + padding.x, start.y + padding.y),
           ImVec4(start.x, start.y, previewEnd, start.y + frameHeight), preview);
  if (!open)
    return false;
  bool picked = false;
  for (int i = 0; i < count; ++i)
  {
    ImGui::PushID(i);
    if (TextSelectable(textOf(i), i == selected))
    {
      selected = i;
      picked = true;
    }
    if (i == selected && ImGui::IsWindowAppearing())
      ImGui::SetItemDefaultFocus();
    ImGui::PopID();
  }
  ImGui::EndCombo();
  return picked;
}

bool TextSelectable(const std::string& text, bool selected)
{
  // The entry spans the list's width; its text, laid out over it, gives
  // the list the width it needs.
  const ImVec2 at = ImGui::GetCursorPos();
  ImGui::PushStyleColor(ImGuiCol_Text, kUnseen);
  const bool clicked = ImGui::Selectable(TextId(text).c_str(), selected);
  ImGui::PopStyleColor();
  ImGui::SetCursorPos(at);
  ImGui::TextUnformatted(Util::ShownText(text).c_str());
  return clicked;
}

bool TextCollapsingHeader(const std::string& text)
{
  return TextCollapsingHeader(TextId(text).c_str(), text);
}

bool TextCollapsingHeader(const char* id, const std::string& text)
{
  // A header's frame cuts its label at "##" even where the label is given
  // whole: the header is drawn without one, and the text where the label
  // stands, past the arrow (the GUI's own offsets, of version 1.86).
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const bool open = ImGui::TreeNodeEx(id, ImGuiTreeNodeFlags_CollapsingHeader, "%s", "");
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  DrawText(*ImGui::GetWindowDrawList(),
           ImVec2(start.x + ImGui::GetFontSize() + padding.x * 3.0f, start.y + padding.y),
           ImVec4(min.x, min.y, max.x, max.y), Util::ShownText(text));
  return open;
}

bool TextButton(const std::string& text)
{
  const std::string shown = Util::ShownText(text);
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const ImVec2 size = ImGui::CalcTextSize(shown.c_str(), shown.c_str() + shown.size(), false);
  ImGui::PushStyleColor(ImGuiCol_Text, kUnseen);
  const bool pressed = ImGui::Button(TextId(text).c_str(), ImVec2(size.x + padding.x * 2.0f, 0.0f));
  ImGui::PopStyleColor();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  DrawText(*ImGui::GetWindowDrawList(), ImVec2(min.x + padding.x, min.y + padding.y),
           ImVec4(min.x, min.y, max.x, max.y), shown);
  return pressed;
}
}
}
