#include "support/GuiItems.h"

#include <imgui_internal.h>

namespace TestSupport
{
namespace
{
// The game's virtual-key code of a key of the GUI that tests press.
int GameKeyCode(int guiKey)
{
  switch (guiKey)
  {
  case ImGuiKey_End: return 0x23;
  case ImGuiKey_A: return 'A';
  case ImGuiKey_C: return 'C';
  case ImGuiKey_V: return 'V';
  case ImGuiKey_X: return 'X';
  default: return 0;
  }
}
}

const char* GuiItem::kListPopup = "##Combo_00";

ImGuiID GuiItem::Part::Under(ImGuiID seed) const
{
  return m_Label ? ImHashStr(m_Label, 0, seed) : ImHashData(&m_Number, sizeof(m_Number), seed);
}

std::string GuiItem::ChildWindow(const std::string& window, const char* child)
{
  // A child window is named after its parent, its own label and its id.
  const ImGuiID id = ImHashStr(child, 0, ImHashStr(window.c_str()));
  char name[256];
  ImFormatString(name, sizeof(name), "%s/%s_%08X", window.c_str(), child, id);
  return name;
}

GuiItem::GuiItem(std::string window, const std::vector<Part>& path) : m_Window(std::move(window))
{
  // A top-level window's id is the hash of its name; every pushed id and the
  // item's label hash on top of the one before.
  m_Id = ImHashStr(m_Window.c_str());
  for (const Part& part : path)
    m_Id = part.Under(m_Id);
}

bool GuiItem::Find(const std::function<void()>& frame, ImRect& rect) const
{
  ImGuiWindow* window = ImGui::FindWindowByName(m_Window.c_str());
  if (!window)
    return false;
  // The keyboard navigation records the rectangle of its item whenever that
  // item is drawn, relative to the start of the window's contents.
  ImGuiContext& g = *GImGui;
  // A window that closed in the last frame may hand the focus on meanwhile:
  // the window is brought to the front as a click on it would, and the
  // search is tried again while the focus settles.
  ImGui::FocusWindow(window);
  bool found = false;
  for (int attempt = 0; attempt < 3 && !found; ++attempt)
  {
    ImGui::SetFocusID(m_Id, window);
    g.NavInitRequest = false;
    g.NavIdIsAlive = false;
    frame();
    found = g.NavId == m_Id && g.NavIdIsAlive;
  }
  if (!found)
    return false;
  const ImRect relative = window->NavRectRel[ImGuiNavLayer_Main];
  const ImVec2 start = window->DC.CursorStartPos;
  rect = ImRect(ImVec2(relative.Min.x + start.x, relative.Min.y + start.y),
                ImVec2(relative.Max.x + start.x, relative.Max.y + start.y));
  return true;
}

bool GuiItem::Click(const std::function<void()>& frame) const
{
  ImRect rect;
  if (!Find(frame, rect))
    return false;
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = rect.GetCenter();
  frame();
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  frame();
  return true;
}

int GuiItem::OpenListVertices(const std::function<void()>& frame) const
{
  if (!Click(frame))
    return -1;
  // A popup shows from its second frame on.
  frame();
  const int vertices = DrawnVertices(kListPopup);
  ImGui::ClosePopupsOverWindow(nullptr, false);
  frame();
  return vertices;
}

bool GuiItem::Enter(const std::function<void()>& frame) const
{
  ImRect rect;
  if (!Find(frame, rect))
    return false;
  ImGuiIO& io = ImGui::GetIO();
  // The left part of the frame: a number field's step buttons sit on its right.
  io.MousePos = ImVec2(rect.Min.x + 4.0f, rect.GetCenter().y);
  frame();
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  if (GImGui->ActiveId != m_Id)
    return false;
  // Ctrl+A selects the whole text, so that the typing replaces it.
  PressKey(ImGuiKey_A, true, frame);
  return true;
}

void GuiItem::PressKey(int guiKey, bool ctrl, const std::function<void()>& frame)
{
  ImGuiIO& io = ImGui::GetIO();
  // A key the context has not mapped takes the game's code for it.
  if (io.KeyMap[guiKey] < 0)
    io.KeyMap[guiKey] = GameKeyCode(guiKey);
  const int key = io.KeyMap[guiKey];
  io.KeyCtrl = ctrl;
  io.KeysDown[key] = true;
  frame();
  io.KeyCtrl = false;
  io.KeysDown[key] = false;
}

bool GuiItem::Type(const std::string& text, const std::function<void()>& frame) const
{
  if (!Enter(frame))
    return false;
  ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
  frame();
  ImGui::ClearActiveID();
  frame();
  return true;
}

bool GuiItem::TypeKeys(const std::string& text, const std::function<void()>& frame) const
{
  if (!Enter(frame))
    return false;
  for (const char character : text)
  {
    ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(character));
    frame();
  }
  return GImGui->ActiveId == m_Id;
}

bool GuiItem::Copy(const std::function<void()>& frame) const
{
  if (!Enter(frame))
    return false;
  PressKey(ImGuiKey_C, true, frame);
  ImGui::ClearActiveID();
  frame();
  return true;
}

bool GuiItem::Paste(const std::function<void()>& frame, bool atEnd) const
{
  if (!Enter(frame))
    return false;
  if (atEnd)
    PressKey(ImGuiKey_End, false, frame);
  PressKey(ImGuiKey_V, true, frame);
  ImGui::ClearActiveID();
  frame();
  return true;
}

bool GuiItem::PasteText(const std::string& text, const std::function<void()>& frame) const
{
  ImGui::SetClipboardText(text.c_str());
  return Paste(frame);
}

int GuiItem::DrawnVertices(const std::string& window)
{
  const ImGuiWindow* found = ImGui::FindWindowByName(window.c_str());
  if (!found || !found->DrawList)
    return 0;
  int shown = 0;
  for (const ImDrawVert& vertex : found->DrawList->VtxBuffer)
    shown += (vertex.col & IM_COL32_A_MASK) != 0 ? 1 : 0;
  return shown;
}

int GuiItem::VerticesOfText(const std::string& text)
{
  int drawn = 0;
  for (const char c : text)
    drawn += c != ' ' && c != '\n' ? 4 : 0;
  return drawn;
}

void GuiItem::OpenHeader(const std::string& window, const char* label)
{
  ImGuiWindow* found = ImGui::FindWindowByName(window.c_str());
  if (found)
    found->StateStorage.SetInt(ImHashStr(label, 0, found->ID), 1);
}
}
