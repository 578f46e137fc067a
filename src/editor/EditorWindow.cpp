#include "editor/EditorWindow.h"

#include "reflection/Registrar.h"

#include <imgui.h>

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
  // A forced size wins over the size on first use (only one next size counts).
  if (m_PendingSize)
  {
    ImGui::SetNextWindowSize(ImVec2(m_ForcedWidth, m_ForcedHeight), ImGuiCond_Always);
    m_PendingSize = false;
  }
  else
  {
    ImGui::SetNextWindowSize(ImVec2(m_FirstUseWidth, m_FirstUseHeight), ImGuiCond_FirstUseEver);
  }
  if (m_HasFirstUsePosition)
    ImGui::SetNextWindowPos(ImVec2(m_FirstUseX, m_FirstUseY), ImGuiCond_FirstUseEver);
  ImGui::Begin(m_Title.c_str(), &m_Open);
  // Drawn also while collapsed: windows keep their per-frame work going.
  Draw();
  ImGui::End();
}

void EditorWindow::Toggle()
{
  Set(!m_Open);
}

void EditorWindow::Set(bool open)
{
  if (open && !m_Open)
    OnOpen();
  m_RememberedOpen = m_Open;
  m_Open = open;
}

void EditorWindow::Restore()
{
  if (m_RememberedOpen && !m_Open)
    OnOpen();
  m_Open = m_RememberedOpen;
}

void EditorWindow::SetFirstUsePosition(float x, float y)
{
  m_HasFirstUsePosition = true;
  m_FirstUseX = x;
  m_FirstUseY = y;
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
