#include "editor/NoticeWindow.h"

#include "core/Utf8.h"
#include "editor/EditorLayout.h"
#include "input/GuiInternals.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>

void NoticeWindow::Say(const std::string& text)
{
  if (text.empty())
    return;
  m_Texts.push_back(text);
  // What is new has not been read yet.
  m_Read = false;
}

void NoticeWindow::Draw()
{
  if (m_Texts.empty())
    return;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const EditorLayout::Place place = EditorLayout::Notice(display.x, display.y);
  // Its width stays that of its place, so that its texts wrap there; its
  // height follows them, no higher than the place.
  ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_Appearing);
  ImGui::SetNextWindowSizeConstraints(ImVec2(place.width, 0.0f), ImVec2(place.width, place.height));
  ImGui::SetNextWindowCollapsed(false, ImGuiCond_Appearing);
  bool open = true;
  const bool shown =
    ImGui::Begin(kTitle, &open,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing);
  // Seen over any window that stands where it appears, while the keyboard
  // stays with the field being typed in.
  const bool appearing = ImGui::IsWindowAppearing();
  if (appearing)
    GuiInternals::KeepCurrentWindowInFront();
  if (shown)
  {
    for (const std::string& text : m_Texts)
      Meta::Widgets::WarningText(Util::ShownText(text, Util::Lines::Kept));
    if (ImGui::Button("Close"))
      open = false;
    // The frame in which the window appears measures it, unseen.
    m_Read = m_Read || !appearing;
  }
  ImGui::End();
  if (!open)
    Close();
}

void NoticeWindow::OwnerHidden()
{
  if (m_Read)
    Close();
}

void NoticeWindow::Close()
{
  m_Texts.clear();
  m_Read = false;
}

std::string NoticeWindow::Text() const
{
  std::string text;
  for (const std::string& said : m_Texts)
    text += (text.empty() ? "" : "\n") + said;
  return text;
}
