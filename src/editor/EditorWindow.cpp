/*
 * Keeps the open state of an editor window and draws its frame. Set and Restore change the state
 * at once and call OnOpen before it turns true and OnClose after it turns false, while a forced
 * size waits for the next DrawFrame.
 */
#include "editor/EditorWindow.h"

#include "reflection/Registrar.h"

#include <imgui.h>

#include <algorithm>

EditorWindow::EditorWindow(std::string title, float firstUseWidth, float firstUseHeight)
  : m_Title(std::move(title)), m_FirstUseWidth(firstUseWidth), m_FirstUseHeight(firstUseHeight)
{
}

EditorWindow::~EditorWindow() = default;

const Meta::Data* EditorWindow::GetType() const
{
  return &Meta::TypeOf<EditorWindow>();
}

void EditorWindow::DrawFrame()
{
  if (!m_Open)
    return;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (m_Placement)
  {
    const EditorLayout::Place place = m_Placement(display.x, display.y);
    ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(place.width, place.height), ImGuiCond_FirstUseEver);
  }
  else
  {
    ImGui::SetNextWindowSize(ImVec2(m_FirstUseWidth, m_FirstUseHeight), ImGuiCond_FirstUseEver);
  }
  // A forced size wins over the size on first use (the later call counts).
  if (m_PendingSize)
  {
    // The size is cut to the display less a gap on both sides; the floor of 1 keeps it positive on
    // a display smaller than the margin.
    const float margin = 2.0f * EditorLayout::kGap;
    const float width = std::min(m_ForcedWidth, std::max(display.x - margin, 1.0f));
    const float height = std::min(m_ForcedHeight, std::max(display.y - margin, 1.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    m_PendingSize = false;
  }
  ImGui::Begin(m_Title.c_str(), &m_Open);
  // Noted before Draw, which may call Set itself: a close made there has already run OnClose, and
  // a window reopened there must not get it.
  const bool closedByBox = !m_Open;
  // Drawn also while collapsed: windows keep their per-frame work going.
  Draw();
  ImGui::End();
  if (closedByBox && !m_Open)
    OnClose();
}

void EditorWindow::Toggle()
{
  Set(!m_Open);
}

void EditorWindow::Set(bool open)
{
  if (open && !m_Open)
    OnOpen();
  const bool closing = m_Open && !open;
  // Remembered even when nothing changes: Set(true) on an open window remembers true, so a later
  // Restore keeps it open.
  m_RememberedOpen = m_Open;
  m_Open = open;
  if (closing)
    OnClose();
}

void EditorWindow::Restore()
{
  if (m_RememberedOpen && !m_Open)
    OnOpen();
  const bool closing = m_Open && !m_RememberedOpen;
  m_Open = m_RememberedOpen;
  if (closing)
    OnClose();
}

bool EditorWindow::Hide()
{
  const bool wasOpen = m_Open;
  m_Open = false;
  if (wasOpen)
    OnClose();
  return wasOpen;
}

void EditorWindow::Unhide()
{
  if (m_Open)
    return;
  OnOpen();
  m_Open = true;
}

void EditorWindow::ForceSize(float width, float height)
{
  m_ForcedWidth = width;
  m_ForcedHeight = height;
  m_PendingSize = true;
}

template <>
void Meta::Register<EditorWindow>(Meta::Data& record)
{
  Meta::Registrar<EditorWindow> r(record, "EditorWindow", Meta::NoConstructors<EditorWindow>());
  r.ValueHandler();
  r.Category("Editor");
  r.HandOver(Meta::OrderKey::Default);
}
