#include "reflection/TextWidgets.h"

#include "core/Utf8.h"
#include "reflection/TextPainter.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>

namespace Meta
{
namespace Widgets
{
namespace
{
// The label's own text is drawn in this colour: the widget keeps the id
// it gives, and its text is drawn whole over it.
const ImVec4 kUnseen(0.0f, 0.0f, 0.0f, 0.0f);

// Whether the GUI's own font shows the text as written: it holds Latin-1,
// where one glyph stands for each character and nothing joins.
bool InGuiFont(const std::string& shown)
{
  for (std::size_t at = 0; at < shown.size();)
  {
    const Util::Utf8Character character = Util::Utf8CharacterAt(shown, at);
    if (!character.valid || character.code > 0xFF)
      return false;
    at += character.size;
  }
  return true;
}

// The painter that draws the text; null where the GUI's font draws it (a
// text in Latin-1, or no painter that can draw now).  A text the font
// draws although it holds other characters is noted, so that the font
// gets glyphs for them.
TextPainter* PainterFor(const std::string& shown)
{
  if (InGuiFont(shown))
    return nullptr;
  TextPainter* painter = TextPainter::Installation::Latest();
  if (!painter)
    return nullptr;
  if (painter->Ready())
    return painter;
  painter->NoteFontText(shown);
  return nullptr;
}

// The clip rectangle of the draw list's latest commands.
ImVec4 ClipOf(const ImDrawList& drawList)
{
  const ImVec2 min = drawList.GetClipRectMin();
  const ImVec2 max = drawList.GetClipRectMax();
  return ImVec4(min.x, min.y, max.x, max.y);
}

// A label of blanks as wide as the text drawn over it (the widget's width
// and the place it takes clicks in are its label's).
std::string BlankAsWide(const std::string& shown)
{
  const float blank = ImGui::CalcTextSize(" ").x;
  const float width = ShownTextSize(shown).x;
  if (!(blank > 0.0f) || !(width > 0.0f))
    return std::string();
  return std::string(static_cast<std::size_t>(std::ceil(width / blank)), ' ');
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
  const std::string shown = Util::ShownText(text);
  if (!PainterFor(shown))
    return ImGui::TreeNode(TextId(text).c_str(), "%s", shown.c_str());
  // The node's label is blanks as wide as the text, which is drawn where
  // the label stands, past the arrow (the GUI's own offsets, of version
  // 1.86).
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const bool open = ImGui::TreeNode(TextId(text).c_str(), "%s", BlankAsWide(shown).c_str());
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  DrawShownText(*ImGui::GetWindowDrawList(),
                ImVec2(start.x + ImGui::GetFontSize() + padding.x * 2.0f, min.y),
                ImVec4(min.x, min.y, max.x, max.y), shown);
  return open;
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
  DrawShownText(drawList, ImVec2(start.x + padding.x, start.y + padding.y),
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
  ShownTextItem(Util::ShownText(text));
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
  DrawShownText(*ImGui::GetWindowDrawList(),
                ImVec2(start.x + ImGui::GetFontSize() + padding.x * 3.0f, start.y + padding.y),
                ImVec4(min.x, min.y, max.x, max.y), Util::ShownText(text));
  return open;
}

bool TextButton(const std::string& text)
{
  const std::string shown = Util::ShownText(text);
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const ImVec2 size = ShownTextSize(shown);
  ImGui::PushStyleColor(ImGuiCol_Text, kUnseen);
  const bool pressed = ImGui::Button(TextId(text).c_str(), ImVec2(size.x + padding.x * 2.0f, 0.0f));
  ImGui::PopStyleColor();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  DrawShownText(*ImGui::GetWindowDrawList(), ImVec2(min.x + padding.x, min.y + padding.y),
                ImVec4(min.x, min.y, max.x, max.y), shown);
  return pressed;
}

bool ShapedText(const std::string& shown)
{
  return PainterFor(shown) != nullptr;
}

ImVec2 ShownTextSize(const std::string& shown, float wrapWidth)
{
  if (TextPainter* painter = PainterFor(shown))
    return painter->Size(shown, wrapWidth);
  return ImGui::CalcTextSize(shown.data(), shown.data() + shown.size(), false,
                             wrapWidth > 0.0f ? wrapWidth : -1.0f);
}

void DrawShownText(ImDrawList& drawList, const ImVec2& at, const ImVec4& clip,
                   const std::string& shown, float wrapWidth)
{
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  if ((colour & IM_COL32_A_MASK) == 0)
    return;
  if (TextPainter* painter = PainterFor(shown))
  {
    painter->Draw(drawList, at, colour, clip, shown, wrapWidth);
    return;
  }
  drawList.AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, colour, shown.data(),
                   shown.data() + shown.size(), wrapWidth > 0.0f ? wrapWidth : 0.0f, &clip);
}

void ShownTextItem(const std::string& shown, float wrapWidth)
{
  TextPainter* painter = PainterFor(shown);
  if (!painter)
  {
    if (wrapWidth > 0.0f)
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrapWidth);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    if (wrapWidth > 0.0f)
      ImGui::PopTextWrapPos();
    return;
  }
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(painter->Size(shown, wrapWidth));
  if (!ImGui::IsItemVisible())
    return;
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  if ((colour & IM_COL32_A_MASK) == 0)
    return;
  ImDrawList& drawList = *ImGui::GetWindowDrawList();
  painter->Draw(drawList, at, colour, ClipOf(drawList), shown, wrapWidth);
}
}
}
