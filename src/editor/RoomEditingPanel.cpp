// The room editor's panels inside the Room Editor window: the settings of
// the editing (walls, snapping, brush, growing and shrinking the grid), then
// the current room's properties and its list of objects.
#include "editor/RoomEditing.h"

#include "core/GameLog.h"
#include "editor/ConfirmationDialog.h"
#include "editor/EditorSystem.h"
#include "editor/FloorEvents.h"
#include "editor/ObjectEditor.h"
#include "editor/ObjectEvents.h"
#include "engine/GameObject.h"
#include "input/GuiInput.h"
#include "input/RawInput.h"
#include "reflection/TextWidgets.h"
#include "reflection/ValueEdit.h"
#include "rooms/Room.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <imgui/imgui.h>

namespace
{
constexpr float kMinimumPitDepth = 0.05f;
constexpr int kDelete = 0x2E;

// The reflection's integer field, whose change is kept at or above the
// minimum.
void IntegerField(const char* label, int& value, int minimum)
{
  if (Meta::Widgets::EditInt(label, value))
    value = std::max(minimum, value);
}

void Ask(const std::string& message, std::function<void()> action)
{
  ConfirmationDialog::Get().Request(message, std::move(action));
}

// The room editing when a question is answered (the one asking may have
// been replaced meanwhile).
RoomEditing& Editing()
{
  return EditorSystem::Get().GetRoomEditing();
}
}

void RoomEditing::DisplayToEditor()
{
  if (ImGui::Checkbox("Show Walls", &m_Settings.showWalls))
  {
    if (m_Settings.showWalls)
      CreateEditableRoom(false);
    else
      m_View.DestroyEditorObjects();
  }
  ImGui::Checkbox("Snap to Grid", &m_Settings.snapToGrid);
  ImGui::SameLine();
  ImGui::Checkbox("Snap To Floor", &m_Settings.snapToFloor);
  Room* room = CurrentRoom();
  if (!room)
    return;

  ImGui::PushID("BrushSize");
  IntegerField("X", m_Settings.brushSize.first, 1);
  IntegerField("Y", m_Settings.brushSize.second, 1);
  ImGui::PopID();
  ImGui::Separator();
  IntegerField("Add to Size", m_Settings.addToSize, 0);

  // A side's button grows the room on that side by the amount, recorded
  // for undo (an amount of 0 records an edit that changes nothing).  A
  // room's grid has a largest size: a side that the amount would take
  // beyond it grows nothing, and says so.
  const std::pair<int, int> roomToGrow = room->GetRoomToGrow();
  const int amount = m_Settings.addToSize;
  const std::string limit =
    std::to_string(RoomData::kMaxSide) + " x " + std::to_string(RoomData::kMaxSide) + " cells";
  int sides[4] = {0, 0, 0, 0};
  bool clicked = false;
  const char* const labels[4] = {"Left", "Right", "Top", "Bottom"};
  for (int side = 0; side < 4; ++side)
  {
    if (side > 0)
      ImGui::SameLine();
    if (ImGui::Button(labels[side]))
    {
      const bool columns = side < 2;
      const int most = columns ? roomToGrow.first : roomToGrow.second;
      if (amount > most)
        EH_WARNING("Add to Size: the room \"" + room->GetName() + "\" is not grown by " +
                   std::to_string(amount) + (columns ? " columns" : " rows") +
                   ": a room's grid holds at most " + limit + ", so it can take " +
                   std::to_string(most) + (columns ? " more columns." : " more rows."));
      else
      {
        sides[side] = amount;
        clicked = true;
      }
    }
  }
  if (amount > std::min(roomToGrow.first, roomToGrow.second))
    ImGui::TextWrapped("A room's grid holds at most %s: Left and Right add %d columns at most, "
                       "Top and Bottom %d rows.",
                       limit.c_str(), roomToGrow.first, roomToGrow.second);
  if (clicked)
  {
    ResizeFloor(sides[0], sides[1], sides[2], sides[3]);
    Record(std::make_unique<FloorSizeEvent>(sides[0], sides[1], sides[2], sides[3]));
  }

  if (ImGui::Button("Shrink To Fit"))
    Ask("Do you want to shrink the room to fit?", [room, life = room->GetObjectLife().Handle()] {
      // The room may have gone while the question was open.
      if (life.IsAlive() && CurrentRoom() == room)
        Editing().ShrinkToFit();
    });
  DisplayRoomPanel(*room);
}

void RoomEditing::DisplayRoomPanel(Room& room)
{
  ImGui::InputFloat("Difficulty", &room.m_Difficulty, 0.0f, 0.0f, "%.3f");
  ImGui::Checkbox("Boss Room", &room.m_BossRoom);
  const float pitDepth = room.m_PitDepth;
  if (ImGui::InputFloat("Pit Depth", &room.m_PitDepth, 0.0f, 0.0f, "%.3f") &&
      room.m_PitDepth != pitDepth)
  {
    room.m_PitDepth = std::max(room.m_PitDepth, kMinimumPitDepth);
    CreateEditableRoom(false);
  }
  Meta::Widgets::EditString("Biome Override", room.m_BiomeOverride);

  const Util::PointerView<GameObject> prototypes = room.GetPrototypes();
  const int count = static_cast<int>(prototypes.size());
  int selected = GetWindowObjectIndex();
  if (selected >= count)
    selected = count - 1;
  const auto name = [&room](int index) {
    const GameObject* object = room.GetGameObject(static_cast<unsigned>(index));
    return object ? object->GetName() : std::string();
  };
  // The entry the list names as chosen may be shown nowhere (the Object
  // Editor starts empty, a click in the level picks another object):
  // choosing it picks it as well.
  if (Meta::Widgets::TextCombo("Objects", selected, count, name) && selected >= 0)
  {
    ShowObjectIndex(selected);
    const unsigned index = static_cast<unsigned>(selected);
    if (GameObject* preview = m_View.GetEditorObject(index))
    {
      if (!m_View.IsSelected(preview))
        m_View.AddSelectedObject(preview, index);
      m_View.SetFocusedObject(preview, index);
    }
    else
      m_View.SetFocusedObject(nullptr, index);
  }

  const bool clicked = ImGui::Button("Delete Object");
  const RawInput& input = RawInput::Get();
  const bool deleteKey = input.IsDown(kDelete) && !input.WasDown(kDelete) &&
                         !GuiInput::WantsKeyboard() && !prototypes.empty();
  if (!clicked && !deleteKey)
    return;
  const ObjectEditor* objectEditor = m_Editor.GetObjectEditor();
  if (!objectEditor || objectEditor->GetObjectType() != ObjectType::ObjectInstance)
    return;
  const auto selection = m_View.GetSelectedObjects();
  Room* const asked = &room;
  Ask("Are you sure you want to delete all selected objects?", [asked, selection] {
    // The room may have changed while the question was open: only indices
    // that still hold an object are deleted.
    if (CurrentRoom() != asked)
      return;
    std::vector<GameObject*> prototypes;
    std::vector<unsigned> indices;
    for (const auto& entry : selection)
      if (GameObject* prototype = asked->GetGameObject(entry.second))
        if (std::find(indices.begin(), indices.end(), entry.second) == indices.end())
        {
          prototypes.push_back(prototype);
          indices.push_back(entry.second);
        }
    if (indices.empty())
      return;
    RoomEditing& editing = Editing();
    editing.Record(std::make_unique<ObjectDeleteEvent>(prototypes, indices));
    editing.RemoveObjects(indices);
  });
}
