#include "editor/ArchetypeEditor.h"

#include "core/CaughtReports.h"
#include "core/Files.h"
#include "core/Wording.h"
#include "editor/ConfirmationDialog.h"
#include "editor/EditorGui.h"
#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "editor/RoomEditing.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <imgui.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace
{
// The height of the folder tree, and the least it keeps while it gives room
// to what the window refused (a name, a file action): one row of the tree,
// so that the field and the buttons under it stay where they are for a
// reason of up to nine lines; a longer one takes more room below it.
constexpr float kTreeHeight = 150.0f;
constexpr float kSmallestTree = 30.0f;

Engine::ArchetypeManager& Archetypes()
{
  return Engine::ArchetypeManager::Get();
}

ObjectEditor* TheObjectEditor()
{
  return EditorSystem::Get().GetObjectEditor();
}

// What the rename question adds: the room files that the rename changes.
std::string RoomFilesRenamed(const std::string& archetype)
{
  std::vector<std::string> names;
  for (const Room* room : RoomManager::Get().RoomsNamingArchetype(archetype))
    names.push_back(room->GetName());
  if (names.empty())
    return " No room file names it.";
  return " The room file" + std::string(names.size() == 1 ? " of " : "s of ") +
         Util::Listed(names) + (names.size() == 1 ? " names it and is" : " name it and are") +
         " rewritten with the new name (after a backup).";
}

// The rooms with how many objects each holds: "Arena (2 objects) and
// Cave (1 object)".
std::string RoomsWithObjects(const std::vector<std::pair<const Room*, std::size_t>>& rooms)
{
  std::vector<std::string> names;
  for (const auto& [room, count] : rooms)
    names.push_back(room->GetName() + " (" + Util::Counted(count, "object") + ")");
  return Util::Listed(names);
}

// What the delete question adds: the rooms that use the archetype, with
// how many of their objects.
std::string RoomsUsing(const std::string& archetype)
{
  const auto rooms =
    RoomManager::Get().RoomsUsingArchetype(Engine::ArchetypeManager::Find(archetype));
  if (rooms.empty())
    return " No room uses it.";
  return " It is used by " + RoomsWithObjects(rooms) +
         "; those objects stay in their rooms, written under its name, and come back with its "
         "file.";
}

// What a question adds when the rooms keep objects of the name without
// their archetype (deleted, or missing when they were read): the rooms and
// how many objects, which take the archetype that gets the name.
std::string KeptObjectsTaking(const std::string& name)
{
  const auto rooms = RoomManager::Get().RoomsKeepingObjectsOf(name);
  if (rooms.empty())
    return std::string();
  std::size_t objects = 0;
  for (const auto& entry : rooms)
    objects += entry.second;
  return std::string(rooms.size() == 1 ? " The room " : " The rooms ") + RoomsWithObjects(rooms) +
         (rooms.size() == 1 ? " keeps " : " keep ") + (objects == 1 ? "an object" : "objects") +
         " of the name " + name + " whose archetype is gone; " +
         (objects == 1 ? "it becomes an object" : "they become objects") + " of this archetype.";
}

bool FolderInTree(const Engine::ArchetypeFolder& root, const Engine::ArchetypeFolder* folder)
{
  if (&root == folder)
    return true;
  for (const auto& sub : root.subFolders)
    if (sub && FolderInTree(*sub, folder))
      return true;
  return false;
}
}

ArchetypeEditor::ArchetypeEditor() : EditorWindow("Archetype") {}

ArchetypeEditor::~ArchetypeEditor() = default;

GameObject* ArchetypeEditor::SelectedArchetype() const
{
  if (m_SelectedArchetypeId == 0)
    return nullptr;
  return Archetypes().GetArchetypeForEdit(m_SelectedArchetypeId);
}

std::string ArchetypeEditor::SelectedName() const
{
  return SelectedArchetype() ? Archetypes().GetNameById(m_SelectedArchetypeId) : std::string();
}

void ArchetypeEditor::SetSelectedArchetypeId(unsigned id)
{
  m_SelectedArchetypeId = id;
  if (const GameObject* archetype = SelectedArchetype())
  {
    MarkInTree(archetype->GetName());
    m_ArchetypeName = archetype->GetName();
  }
}

bool ArchetypeEditor::MarkInTree(const std::string& name)
{
  const auto [folder, index] = m_RootFolder.Find(name);
  if (!folder || index < 0)
    return false;
  m_CurrentFolder = folder;
  folder->selected = index;
  return true;
}

bool ArchetypeEditor::InTree(const Engine::ArchetypeFolder* folder) const
{
  return folder && FolderInTree(m_RootFolder, folder);
}

void ArchetypeEditor::BuildTree()
{
  // Emptied first, so that a tree whose root holds no archetype of its own
  // (all in sub-folders) is not filled twice.
  m_RootFolder.Clear();
  m_CurrentFolder = &m_RootFolder;
  Archetypes().BuildFolderTree(m_RootFolder);
  m_TreeVersion = Archetypes().GetNamesVersion();
}

void ArchetypeEditor::FollowNames()
{
  if (m_TreeVersion == Archetypes().GetNamesVersion())
    return;
  // An archetype came or went without an action of the window (its file
  // put back while the game runs): the tree lists it at once, and the
  // selection stays on the archetype shown.
  BuildTree();
  if (const GameObject* archetype = SelectedArchetype())
    MarkInTree(archetype->GetName());
}

void ArchetypeEditor::OnOpen()
{
  if (m_RootFolder.names.empty())
    BuildTree();
  if (!InTree(m_CurrentFolder))
    m_CurrentFolder = &m_RootFolder;
  // The tree, built only now on the first opening, shows the archetype the
  // actions work on.
  if (const GameObject* archetype = SelectedArchetype())
    if (MarkInTree(archetype->GetName()))
    {
      m_ArchetypeName = archetype->GetName();
      return;
    }
  const int selected = m_CurrentFolder->selected;
  if (selected >= 0 && selected < static_cast<int>(m_CurrentFolder->names.size()))
    m_ArchetypeName = m_CurrentFolder->names[static_cast<std::size_t>(selected)];
}

void ArchetypeEditor::SelectArchetype(Engine::ArchetypeFolder* folder, int index)
{
  if (!InTree(folder))
    return;
  m_CurrentFolder = folder;
  folder->selected = index;
  ObjectEditor* objectEditor = TheObjectEditor();
  if (index < 0 || index >= static_cast<int>(folder->names.size()))
  {
    m_SelectedArchetypeId = 0;
    if (objectEditor)
      objectEditor->SetCurrentObject(nullptr, ObjectType::None);
    return;
  }
  m_ArchetypeName = folder->names[static_cast<std::size_t>(index)];
  const unsigned id = Archetypes().GetIdByName(m_ArchetypeName);
  GameObject* archetype = Archetypes().GetArchetypeForEdit(id);
  m_SelectedArchetypeId = archetype ? id : 0;
  if (objectEditor)
    objectEditor->SetCurrentObject(archetype, archetype ? ObjectType::Archetype : ObjectType::None);
  if (archetype)
    m_ArchetypeName = archetype->GetName();
}

void ArchetypeEditor::RefreshTree(const std::string& name)
{
  BuildTree();
  const auto [folder, index] = m_RootFolder.Find(name);
  if (folder && index >= 0)
    SelectArchetype(folder, index);
  else if (const GameObject* archetype = SelectedArchetype())
    MarkInTree(archetype->GetName());
}

// ------------------------------------------------------------------ actions

void ArchetypeEditor::CreateInstance()
{
  StartAction();
  if (!SelectedArchetype())
    return;
  EditorSystem::Get().GetRoomEditing().AddArchetypeInstanceInView(m_SelectedArchetypeId);
}

void ArchetypeEditor::UploadToArchetype(const std::string& name, const GameObject& object)
{
  StartAction();
  // What cannot be written (the text, the file) is said in the window, not
  // asked in a box.
  CaughtReports caught;
  // The archetype stands at the origin, in its file as in memory: what is
  // written is the object with its position zeroed, and the archetype is
  // read from that file.  The room object keeps its place.
  const std::unique_ptr<GameObject> archetype = object.Clone();
  if (Transform* transform = archetype->GetComponent<Transform>())
    transform->m_Position = Math::Point3D(0.0f, 0.0f, 0.0f);
  Util::Serializer serializer;
  serializer.OpenWriteText(Archetypes().NewArchetypePath(name));
  archetype->WriteStream(serializer, nullptr);
  // A text that cannot be stored has reported itself; nothing is made.
  if (!serializer.Storable())
  {
    ShowFileFault(SelectedName(), caught);
    return;
  }
  // The file is made holding the archetype's text, whole or not at all: no
  // empty archetype of the name is left by a write that fails.  A name
  // taken while the question was open is said; the archetype of that name
  // is not written over.
  std::string refusal;
  // The backups keep the file as written, the archetype's first text.
  if (!Archetypes().CreateArchetype(name, &refusal, serializer.GetText(), Util::Backup::AsWritten))
  {
    RefuseName(name, refusal);
    ShowFileFault(SelectedName(), caught);
    return;
  }
  RefreshTree(name);
}

void ArchetypeEditor::RenameSelected(const std::string& oldName, const std::string& newName,
                                     unsigned archetypeId)
{
  StartAction();
  // The archetype's file and the room files that name it are renamed and
  // rewritten whole or not at all; why not is said in the window, with its
  // log entry, not in a box.
  CaughtReports caught;
  std::string refusal;
  if (!EditorSystem::Get().GetRoomEditing().RenameArchetype(oldName, newName, archetypeId,
                                                            &refusal))
  {
    if (!refusal.empty())
      RefuseName(newName, refusal);
    else
      ShowFileFault(oldName, caught);
    return;
  }
  RefreshTree(newName);
}

void ArchetypeEditor::CopySelected(const std::string& path, const std::string& newName)
{
  StartAction();
  std::string refusal;
  if (Archetypes().CopyArchetype(path, newName, &refusal))
    RefreshTree(newName);
  else
    RefuseName(newName, refusal);
}

bool ArchetypeEditor::DeleteArchetype(const std::string& name)
{
  StartAction();
  // The manager backs the file up before it deletes it; a file it may not
  // remove stays, and so does the archetype, said in the window.
  CaughtReports caught;
  if (!Archetypes().DeleteArchetype(name, true))
  {
    ShowFileFault(SelectedName(), caught);
    return false;
  }
  BuildTree();
  SelectArchetype(&m_RootFolder, 0);
  return true;
}

void ArchetypeEditor::NewArchetype(const std::string& name)
{
  StartAction();
  // A file that cannot be made is said in the window, not asked in a box.
  CaughtReports caught;
  std::string refusal;
  if (Archetypes().CreateArchetype(name, &refusal))
  {
    RefreshTree(name);
    return;
  }
  RefuseName(name, refusal);
  ShowFileFault(SelectedName(), caught);
}

void ArchetypeEditor::ReloadSelected(const std::string& name, Engine::ArchetypeFolder* folder,
                                     int index)
{
  StartAction();
  const std::string path = Archetypes().GetArchetypePath(name);
  if (!path.empty())
    Archetypes().ReloadArchetype(path);
  SelectArchetype(folder, index);
}

void ArchetypeEditor::SaveSelected()
{
  StartAction();
  if (!SelectedArchetype())
    return;
  // The archetype manager writes the file (nothing when it holds the
  // archetype already), then the rooms follow the file as it now stands:
  // a room file is written against the archetype as saved, so it must not
  // reach the disk before that archetype does.  A file that refuses its
  // write is said in the window, with its log entry, not in a box.
  const std::string name = Archetypes().GetNameById(m_SelectedArchetypeId);
  CaughtReports caught;
  Archetypes().SaveArchetype(name);
  ShowFileFault(name, caught);
  // A file saved since is not written over: the editor offers to load it.
  if (EditorQuestion::CanAsk() && Archetypes().HasUnsavedEdits(name) &&
      Archetypes().FileChangedSince(name))
    EditorSystem::Get().GetReloadQuestion().AskArchetype(name, Archetypes().GetArchetypePath(name));
}

void ArchetypeEditor::ShowFileFault(const std::string& name, const CaughtReports& caught)
{
  if (m_FileFault.Show(name, caught.Text()))
    m_RevealFault = true;
}

bool ArchetypeEditor::RefuseName(const std::string& name, const std::string& reason)
{
  if (!m_NameFault.Show(name, reason))
    return false;
  m_RevealFault = true;
  return true;
}

void ArchetypeEditor::StartAction()
{
  m_FileFault.Clear();
  m_NameFault.Clear();
}

// ------------------------------------------------------------------- window

void ArchetypeEditor::Draw()
{
  FollowNames();
  // What the window refused (a name, a file action) stands over the
  // "Name" field, whole, in the room the tree lets go of: seen where the
  // window opens, in every layout.  The field and the buttons under it stay
  // where they were unless the reason needs more room than the tree can
  // give (a long path and file name), which moves them down by the rest.
  const std::string selected = SelectedName();
  const std::initializer_list<NameFault::ForField> reasons = {{m_NameFault, m_ArchetypeName},
                                                              {m_FileFault, selected}};
  const float reasonHeight = NameFault::WholeRoomFor(reasons);
  const float treeHeight = kTreeHeight - std::min(reasonHeight, kTreeHeight - kSmallestTree);
  ImGui::BeginChild("Archetype Sub", ImVec2(0.0f, treeHeight), true);
  Engine::ArchetypeFolder* changed = nullptr;
  const bool picked = m_RootFolder.Draw(changed);
  ImGui::EndChild();
  if (picked && changed)
    SelectArchetype(changed, changed->selected);
  NameFault::DrawInRoom(reasons, reasonHeight);
  if (std::exchange(m_RevealFault, false) && reasonHeight > 0.0f)
    NameFault::RevealRoom();
  const std::string said = m_NameFault.Reason();
  EditorGui::InputName("Name", m_ArchetypeName, m_NameFault);
  // A paste the field did not take is seen as a refused name is.
  if (!m_NameFault.Reason().empty() && m_NameFault.Reason() != said)
    m_RevealFault = true;
  DrawButtons();
}

void ArchetypeEditor::DrawButtons()
{
  ConfirmationDialog& dialog = ConfirmationDialog::Get();
  Engine::ArchetypeManager& archetypes = Archetypes();
  const std::string name = m_ArchetypeName;
  const bool selected = SelectedArchetype() != nullptr;
  const std::string old = SelectedName();
  // A button pressed is the next action: what the window refused before
  // goes.
  const auto pressed = [this](const char* label) {
    if (!ImGui::Button(label))
      return false;
    StartAction();
    return true;
  };

  if (pressed("Create Instance"))
    CreateInstance();
  ImGui::SameLine();
  if (pressed("Upload to Archetype"))
  {
    ObjectEditor* objectEditor = TheObjectEditor();
    GameObject* shown = objectEditor ? objectEditor->GetCurrentObject() : nullptr;
    if (shown && objectEditor->GetObjectType() == ObjectType::ObjectInstance &&
        !RefuseName(name, archetypes.NameRefusal(name, archetypes.NewArchetypePath(name))))
      dialog.Request("Are you sure you want to upload this object instance to an Archetype?" +
                       KeptObjectsTaking(name),
                     [this, name, objectEditor, shown = shown->GetHandle()] {
                       // The room object may have gone while the question was
                       // open, or another may be shown now.
                       GameObject* object = shown.Get();
                       if (object && objectEditor->GetCurrentObject() == object)
                         UploadToArchetype(name, *object);
                     });
  }

  if (pressed("Rename") && selected &&
      !RefuseName(name, archetypes.NameRefusal(name, archetypes.RenamedPath(old, name))))
  {
    const unsigned id = m_SelectedArchetypeId;
    dialog.Request("Are you sure you want to rename archetype " + old + " to " + name + "?" +
                     RoomFilesRenamed(old) + KeptObjectsTaking(name),
                   [this, old, name, id] { RenameSelected(old, name, id); });
  }
  ImGui::SameLine();
  if (pressed("Copy") && selected)
  {
    const std::string path = archetypes.GetArchetypePath(old);
    if (!RefuseName(name, archetypes.NameRefusal(name, archetypes.CopiedPath(path, name))))
      dialog.Request("Are you sure you want to copy archetype " + old + " and call it " + name +
                       "?" + KeptObjectsTaking(name),
                     [this, path, name] { CopySelected(path, name); });
  }
  ImGui::SameLine();
  if (pressed("Delete"))
  {
    const int index = m_CurrentFolder->selected;
    if (index >= 0 && index < static_cast<int>(m_CurrentFolder->names.size()))
    {
      const std::string treeName = m_CurrentFolder->names[static_cast<std::size_t>(index)];
      dialog.Request("Are you sure you want to delete the archetype " + treeName + "?" +
                       RoomsUsing(treeName),
                     [this, treeName] { DeleteArchetype(treeName); });
    }
  }

  if (pressed("New") &&
      !RefuseName(name, archetypes.NameRefusal(name, archetypes.NewArchetypePath(name))))
    dialog.Request("Are you sure you want to create a new archetype with the name " + name + "?" +
                     KeptObjectsTaking(name),
                   [this, name] { NewArchetype(name); });

  if (pressed("Reload Archetype") && selected)
  {
    Engine::ArchetypeFolder* folder = m_CurrentFolder;
    const int index = folder->selected;
    dialog.Request("Are you sure you want to reload archetype: " + old + "?",
                   [this, old, folder, index] { ReloadSelected(old, folder, index); });
  }

  if (pressed("Save"))
    SaveSelected();
}
