#include "editor/RoomEditor.h"

#include "core/CaughtReports.h"
#include "core/Files.h"
#include "editor/ConfirmationDialog.h"
#include "editor/EditorGui.h"
#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "editor/RoomEditing.h"
#include "engine/GameObject.h"
#include "graphics/DebugDraw.h"
#include "reflection/Property.h"
#include "reflection/Registrar.h"
#include "reflection/TextWidgets.h"
#include "reflection/ValueEdit.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int kListHeight = 7;
// The lines of the room under the name's buttons where the reasons are
// shown, at least (it grows for longer ones).
constexpr int kReasonLines = 3;

// The text of a list's entry by its index.
std::function<std::string(int)> ListedText(const std::vector<const char*>& names)
{
  return [&names](int index) { return std::string(names[static_cast<std::size_t>(index)]); };
}

// The current room's name; empty when no room is current.
std::string CurrentRoomName()
{
  const Room* room = RoomManager::Get().GetCurrentRoom();
  return room ? room->GetName() : std::string();
}

// The Object Editor stops showing an object of a room that is about to go.
void DropShownInstance()
{
  if (ObjectEditor* editor = EditorSystem::Get().GetObjectEditor())
    editor->DropInstance();
}

void Ask(const std::string& message, std::function<void()> action)
{
  ConfirmationDialog::Get().Request(message, std::move(action));
}

RoomEditing& Editing()
{
  return EditorSystem::Get().GetRoomEditing();
}
}

RoomEditor::RoomEditor() : EditorWindow("Room Editor") {}

const Meta::Data* RoomEditor::GetType() const
{
  return &Meta::TypeOf<RoomEditor>();
}

EditorMode RoomEditor::GetEditorMode() const
{
  return Editing().GetEditorMode();
}

void RoomEditor::SetEditorMode(const EditorMode& mode)
{
  RoomEditing& editing = Editing();
  if (mode == editing.GetEditorMode())
    return;
  editing.SetEditorMode(mode);
  editing.CreateEditableRoom(false);
}

ObjectMode RoomEditor::GetObjectMode() const
{
  return Editing().GetObjectMode();
}

void RoomEditor::SetObjectMode(const ObjectMode& mode)
{
  Editing().SetObjectMode(mode);
}

void RoomEditor::ShowRoom(const std::string& name, int index)
{
  m_RoomName = name;
  m_RoomIndex = index;
}

void RoomEditor::SetObjectIndex(unsigned index)
{
  m_ObjectIndex = static_cast<int>(index);
  ObjectEditor* objectEditor = EditorSystem::Get().GetObjectEditor();
  if (!objectEditor)
    return;
  const Room* room = RoomManager::Exists() ? RoomManager::Get().GetCurrentRoom() : nullptr;
  GameObject* prototype = room ? room->GetGameObject(index) : nullptr;
  if (prototype)
    objectEditor->SetCurrentObject(prototype, ObjectType::ObjectInstance);
  else
    objectEditor->SetCurrentObject(nullptr, ObjectType::None);
}

void RoomEditor::UpdateGraphicsObject(GameObject* prototype)
{
  if (!prototype)
    return;
  const int index = RoomEditing::PrototypeIndex(*prototype);
  if (index < 0)
    return;
  if (GameObject* preview = Editing().View().GetEditorObject(static_cast<unsigned>(index)))
    prototype->CopyGraphicsComponents(*preview);
}

void RoomEditor::RebuildRoomNames()
{
  m_RoomNames.clear();
  RoomManager::Get().GetRoomNames(m_RoomNames);
  if (m_RoomIndex < 0 || m_RoomIndex >= static_cast<int>(m_RoomNames.size()))
    m_RoomIndex = 0;
}

void RoomEditor::RebuildBiomeNames()
{
  m_BiomeNames.clear();
  m_BiomeNames.push_back("Random");
  RoomManager::Get().GetBiomeNames(m_BiomeNames);
  if (m_BiomeIndex < 0 || m_BiomeIndex >= static_cast<int>(m_BiomeNames.size()))
    m_BiomeIndex = 0;
}

int RoomEditor::RoomPosition(const std::string& name) const
{
  for (std::size_t i = 0; i < m_RoomNames.size(); ++i)
    if (name == m_RoomNames[i])
      return static_cast<int>(i);
  return -1;
}

// ---- the buttons ------------------------------------------------------------------------

void RoomEditor::LoadRoom()
{
  RebuildRoomNames();
  if (m_RoomNames.empty())
    return;
  RoomManager::Get().SetCurrentRoom(m_RoomNames[static_cast<std::size_t>(m_RoomIndex)]);
  RoomEditing& editing = Editing();
  editing.CreateEditableRoom(true);
  editing.View().SetFocusedObject(nullptr, RoomEditorView::kNoIndex);
  editing.View().UnselectObjects();
}

void RoomEditor::RenameRoom()
{
  const std::string oldName = CurrentRoomName();
  const std::string newName = m_RoomName;
  if (oldName.empty())
    return;
  RoomManager& rooms = RoomManager::Get();
  if (m_NameFault.Show(
        newName, rooms.NameRefusal(newName, Util::PathBeside(rooms.GetRoomPath(oldName), newName))))
    return;
  Ask("Are you sure you want to rename the room " + oldName + " to " + newName + "?",
      [this, oldName, newName] {
        RoomManager& manager = RoomManager::Get();
        // The catalogue may have changed while the question was open.  A
        // file that refuses its move is said under the buttons, with its
        // log entry, rather than in a box whose Abort would lose every
        // room's unsaved edits.
        std::string refusal;
        CaughtReports caught;
        if (!manager.GetRoom(oldName) || !manager.RenameRoom(oldName, newName, &refusal))
        {
          if (!refusal.empty())
            m_NameFault.Show(newName, refusal);
          else if (!m_SaveFault.Show(oldName, caught.Text()))
            m_SaveFault.Clear();
          return;
        }
        m_SaveFault.Clear();
        RebuildRoomNames();
        const int position = RoomPosition(newName);
        if (position >= 0)
          m_RoomIndex = position;
      });
}

void RoomEditor::CopyRoom()
{
  const std::string current = CurrentRoomName();
  const std::string newName = m_RoomName;
  if (current.empty())
    return;
  RoomManager& rooms = RoomManager::Get();
  const std::string source = rooms.GetRoomPath(current);
  if (m_NameFault.Show(newName, rooms.NameRefusal(newName, Util::PathBeside(source, newName))))
    return;
  Ask("Are you sure you want to copy room " + current + " and call it " + newName + "?",
      [this, current, source, newName] {
        RoomManager& manager = RoomManager::Get();
        if (!manager.GetRoom(current) || source.empty())
          return;
        std::string refusal;
        if (!manager.CopyRoom(source, newName, &refusal))
          m_NameFault.Show(newName, refusal);
      });
}

void RoomEditor::DeleteRoom()
{
  const std::string name = CurrentRoomName();
  if (name.empty())
    return;
  Ask("Are you sure you want to delete the room " + name + "?", [this, name] {
    RoomManager& manager = RoomManager::Get();
    if (!manager.GetRoom(name))
      return;
    // The room's objects go with it: nothing may go on showing them.
    DropShownInstance();
    // Without a backup of its file, or when the file stays, the room stays
    // as it is; why is said under the buttons, with its log entry, not in a
    // box.
    CaughtReports caught;
    if (!manager.DeleteRoom(name, true))
    {
      if (!m_SaveFault.Show(name, caught.Text()))
        m_SaveFault.Clear();
      return;
    }
    m_SaveFault.Clear();
    Editing().View().ClearEditorObjects();
    m_RoomIndex = 0;
    const Util::PointerView<Room> rooms = manager.GetRooms();
    const auto first = std::find_if(rooms.begin(), rooms.end(), [](Room* r) { return r; });
    if (first != rooms.end())
    {
      const std::string next = (*first)->GetName();
      manager.SetCurrentRoom(next);
      m_RoomName = next;
      Editing().CreateEditableRoom(true);
    }
    else
    {
      m_RoomName.clear();
    }
    RebuildRoomNames();
  });
}

void RoomEditor::NewRoom()
{
  const std::string name = m_RoomName;
  RoomManager& rooms = RoomManager::Get();
  if (m_NameFault.Show(name, rooms.NameRefusal(name, rooms.NewRoomPath(name))))
    return;
  Ask("Are you sure you want to create a new room with the name " + name + "?", [this, name] {
    RoomManager& manager = RoomManager::Get();
    std::string refusal;
    if (!manager.NewRoom(name, &refusal))
    {
      m_NameFault.Show(name, refusal);
      return;
    }
    RebuildRoomNames();
    const int position = RoomPosition(name);
    if (position >= 0)
      m_RoomIndex = position;
    manager.SetCurrentRoom(name);
    Editing().CreateEditableRoom(true);
  });
}

void RoomEditor::ReloadRoom()
{
  const std::string name = CurrentRoomName();
  if (name.empty())
    return;
  const std::string path = RoomManager::Get().GetRoomPath(name);
  // The question names the room and ends there.
  Ask("Are you sure you want to reload the room: " + name, [name, path] {
    RoomManager& manager = RoomManager::Get();
    if (!manager.GetRoom(name) || path.empty() || manager.GetRoomPath(name) != path)
      return;
    // A view that shows the room shows the room read as soon as it replaces
    // the current room; one that shows nothing starts showing it here.
    manager.LoadRoom(path);
    RoomEditing& editing = Editing();
    if (!editing.ShowsRoom())
      editing.CreateEditableRoom(true);
  });
}

void RoomEditor::SaveRoom()
{
  RoomManager& manager = RoomManager::Get();
  const Room* room = manager.GetCurrentRoom();
  if (!room)
    return;
  // A save its file refuses (read-only, no regular file, a full disk, a
  // file another program or game saved since) is said under the buttons,
  // with its log entry, rather than in a box whose Abort would lose every
  // other room's unsaved edits.
  CaughtReports caught;
  manager.SaveRoom(*room);
  if (!m_SaveFault.Show(room->GetName(), caught.Text()))
    m_SaveFault.Clear();
  // A file saved since is not written over: the editor offers to load it.
  if (EditorQuestion::CanAsk() && room->HasUnsavedChanges() && room->File().ChangedSince())
    EditorSystem::Get().GetReloadQuestion().Ask(room->GetName(), room->File().Path());
}

void RoomEditor::PlayLevel()
{
  RebuildBiomeNames();
  RoomManager& manager = RoomManager::Get();
  if (m_BiomeIndex == 0)
    manager.PickRandomBiome();
  else
    manager.SetBiome(m_BiomeNames[static_cast<std::size_t>(m_BiomeIndex)]);
  m_PlayLevel = true;
}

// ---- drawing ----------------------------------------------------------------------------

void RoomEditor::DrawRoomControls()
{
  if (Meta::Widgets::TextCombo("Rooms", m_RoomIndex, static_cast<int>(m_RoomNames.size()),
                               ListedText(m_RoomNames), kListHeight) &&
      !m_RoomNames.empty())
    m_RoomName = m_RoomNames[static_cast<std::size_t>(m_RoomIndex)];
  EditorGui::InputName("Name", m_RoomName, m_NameFault);

  if (ImGui::Button("Load Room"))
    LoadRoom();
  if (ImGui::Button("Rename"))
    RenameRoom();
  ImGui::SameLine();
  if (ImGui::Button("Copy"))
    CopyRoom();
  ImGui::SameLine();
  if (ImGui::Button("Delete Level"))
    DeleteRoom();
  if (ImGui::Button("New"))
    NewRoom();
  ImGui::SameLine();
  if (ImGui::Button("Reload Room From File"))
    ReloadRoom();
  ImGui::SameLine();
  if (ImGui::Button("Save"))
    SaveRoom();
  // Under the buttons that take the name, in a room of its own: why a name
  // or a save was refused.
  const std::initializer_list<NameFault::ForField> reasons = {{m_NameFault, m_RoomName},
                                                              {m_SaveFault, CurrentRoomName()}};
  NameFault::DrawInRoom(reasons, NameFault::RoomFor(reasons, kReasonLines));
}

void RoomEditor::SayNotice(const std::string& text)
{
  m_Notice.Say(text);
}

void RoomEditor::DrawNotice()
{
  if (IsOpen())
    m_Notice.Draw();
}

void RoomEditor::OnClose()
{
  m_Notice.OwnerHidden();
}

void RoomEditor::DrawPlayControls()
{
  RebuildBiomeNames();
  if (ImGui::Button("Play Level"))
    PlayLevel();
  Meta::Widgets::TextCombo("Biomes", m_BiomeIndex, static_cast<int>(m_BiomeNames.size()),
                           ListedText(m_BiomeNames), kListHeight);
  if (ImGui::Checkbox("Show Lines", &m_ShowLines))
    Graphics::DebugDraw::DebugMode(m_ShowLines, "Editor");
}

void RoomEditor::DrawModes()
{
  RoomEditing& editing = Editing();
  int editorMode = static_cast<int>(editing.GetEditorMode());
  if (Meta::Widgets::EditEnum("Editor Mode", "EditorMode", editorMode))
    SetEditorMode(static_cast<EditorMode>(editorMode));
  if (editing.GetEditorMode() == EditorMode::Floor)
  {
    int floorMode = static_cast<int>(editing.GetFloorMode());
    if (Meta::Widgets::EditEnum("Floor Mode", "FloorMode", floorMode))
      editing.SetFloorMode(static_cast<FloorMode>(floorMode));
  }
  int tool = static_cast<int>(editing.GetObjectMode());
  ImGui::RadioButton("Translate", &tool, 0);
  ImGui::SameLine();
  ImGui::RadioButton("Rotate", &tool, 1);
  ImGui::SameLine();
  ImGui::RadioButton("Scale", &tool, 2);
  ImGui::SameLine();
  ImGui::RadioButton("Select", &tool, 3);
  if (editing.GetEditorMode() == EditorMode::Zones)
  {
    ImGui::RadioButton("Trigger Select", &tool, 4);
    ImGui::SameLine();
    ImGui::RadioButton("Trigger Create", &tool, 5);
  }
  editing.SetObjectMode(static_cast<ObjectMode>(tool));
}

void RoomEditor::Draw()
{
  RebuildRoomNames();
  DrawRoomControls();
  DrawPlayControls();
  DrawModes();
  Editing().DisplayToEditor();
}

template <>
void Meta::Register<RoomEditor>(Meta::Data& record)
{
  Meta::Registrar<RoomEditor> r(record, "RoomEditor", Meta::NoConstructors<RoomEditor>());
  r.ValueHandler();
  r.Category("Editor");
  r.AddProperty(Meta::Property_class<RoomEditor, EditorMode, const EditorMode&>::Create(
                  "EditorMode", &RoomEditor::GetEditorMode, &RoomEditor::SetEditorMode))
    .SetExpose();
  r.AddProperty(Meta::Property_class<RoomEditor, ObjectMode, const ObjectMode&>::Create(
                  "ObjectMode", &RoomEditor::GetObjectMode, &RoomEditor::SetObjectMode))
    .SetExpose();
  r.AddMember("m_PlayLevel", &RoomEditor::m_PlayLevel).SetExpose();
  r.AddMethod("GetObjectIndex", &RoomEditor::GetObjectIndex).SetExpose();
  r.AddMethod("SetObjectIndex", &RoomEditor::SetObjectIndex).SetExpose();
  r.AddMethod("UpdateGraphicsObject", &RoomEditor::UpdateGraphicsObject).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
