// The room manager's part of the room editor: rebuilding the editor view of
// the current room, the settings panel, the editor's modes and the script
// statics that the editor state calls.
#include "rooms/RoomManager.h"

#include "engine/ComponentPanel.h"
#include "engine/Space.h"
#include "rooms/Room.h"

#include <algorithm>

#include <imgui/imgui.h>

namespace
{
// An integer field drawn as a float field without decimals (step 1, fast
// step 100): a change stores the value truncated toward zero, not below the
// minimum.
void IntegerField(const char* label, int& value, int minimum)
{
  float shown = static_cast<float>(value);
  if (ImGui::InputFloat(label, &shown, 1.0f, 100.0f, "%.0f"))
    value = std::max(minimum, static_cast<int>(shown));
}

void DestroyInSpace(GameObject* object)
{
  if (object)
    if (Engine::Space* space = object->GetSpace())
      space->DestroyObject(object);
}
}

void RoomManager::ReleaseEditorObject(std::size_t position)
{
  if (position >= m_EditorObjects.size())
    return;
  DestroyInSpace(m_EditorObjects[position]);
  m_EditorObjects[position] = nullptr;
}

EditorMode RoomManager::GetEditorMode() const
{
  const RoomEditorHooks& hooks = GetEditorHooks();
  return hooks.editorMode ? hooks.editorMode() : EditorMode::Object;
}

ObjectMode RoomManager::GetObjectMode() const
{
  const RoomEditorHooks& hooks = GetEditorHooks();
  return hooks.objectMode ? hooks.objectMode() : ObjectMode::Translate;
}

FloorMode RoomManager::GetFloorMode() const
{
  const RoomEditorHooks& hooks = GetEditorHooks();
  return hooks.floorMode ? hooks.floorMode() : FloorMode::Floor;
}

void RoomManager::SetFloorMode(FloorMode mode) const
{
  const RoomEditorHooks& hooks = GetEditorHooks();
  if (hooks.setFloorMode)
    hooks.setFloorMode(mode);
}

int RoomManager::GetEditorObjectIndex() const
{
  const RoomEditorHooks& hooks = GetEditorHooks();
  return hooks.objectIndex ? hooks.objectIndex() : -1;
}

void RoomManager::CreateEditableRoom(bool recreatePreviews)
{
  Room* room = m_CurrentRoom;
  if (!room)
    return;
  if (recreatePreviews)
  {
    ClearRoomObjects();
    DestroyEditorObjects();
    room->CreateEditorObjects();
  }
  else
    DestroyEditorObjects();

  const EditorMode mode = GetEditorMode();
  if (mode == EditorMode::Floor)
  {
    const std::pair<int, int> size = room->GetFloorSize();
    m_EditorGrid.assign(static_cast<std::size_t>(size.second),
                        std::vector<int>(static_cast<std::size_t>(size.first), -1));
    room->CreateFloorEditorObjects();
  }
  else if ((mode == EditorMode::Object || mode == EditorMode::Zones) && m_ShowWalls)
    room->CreateEnviroment(true);
}

void RoomManager::DisplayToEditor()
{
  if (ImGui::Checkbox("Show Walls", &m_ShowWalls))
  {
    if (m_ShowWalls)
      CreateEditableRoom(false);
    else
      DestroyEditorObjects();
  }
  ImGui::Checkbox("Snap to Grid", &m_SnapToGrid);
  ImGui::SameLine();
  ImGui::Checkbox("Snap To Floor", &m_SnapToFloor);
  Room* room = m_CurrentRoom;
  if (!room)
    return;

  ImGui::PushID("BrushSize");
  IntegerField("X", m_BrushSize.first, 1);
  IntegerField("Y", m_BrushSize.second, 1);
  ImGui::PopID();
  ImGui::Separator();
  IntegerField("Add to Size", m_AddToSize, 0);

  // A side's button grows the room on that side by the amount, recorded
  // for undo (an amount of 0 records an edit that changes nothing).
  int sides[4] = {0, 0, 0, 0};
  bool clicked = false;
  const char* const labels[4] = {"Left", "Right", "Top", "Bottom"};
  for (int side = 0; side < 4; ++side)
  {
    if (side > 0)
      ImGui::SameLine();
    if (ImGui::Button(labels[side]))
    {
      sides[side] = m_AddToSize;
      clicked = true;
    }
  }
  if (clicked)
  {
    room->ResizeFloor(sides[0], sides[1], sides[2], sides[3]);
    if (GetEditorHooks().recordFloorSize)
      GetEditorHooks().recordFloorSize(sides[0], sides[1], sides[2], sides[3]);
  }

  if (ImGui::Button("Shrink To Fit"))
  {
    auto shrink = [room] {
      // The room may have gone while the question was open.
      if (RoomManager::Get().GetCurrentRoom() == room)
        room->ShrinkToFit();
    };
    const Engine::ComponentPanelHooks& panel = Engine::GetComponentPanelHooks();
    if (panel.confirm)
      panel.confirm("Do you want to shrink the room to fit?", shrink);
    else
      shrink();
  }
  room->DisplayToEditor();
}

void RoomManager::CreateCurrentEditableRoom()
{
  Get().CreateEditableRoom(true);
}

void RoomManager::UpdateCurrentRoom()
{
  if (Room* room = Get().GetCurrentRoom())
    room->UpdateEditor();
}
