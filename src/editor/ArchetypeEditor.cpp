#include "editor/ArchetypeEditor.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "editor/ConfirmationDialog.h"
#include "editor/EditorGui.h"
#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "editor/RoomEditing.h"
#include "engine/FileWatcher.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"

#include <imgui.h>

namespace
{
Engine::ArchetypeManager& Archetypes()
{
  return Engine::ArchetypeManager::Get();
}

bool HasBlank(const std::string& name)
{
  return name.find(' ') != std::string::npos;
}

ObjectEditor* TheObjectEditor()
{
  return EditorSystem::Get().GetObjectEditor();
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

void ArchetypeEditor::OnOpen()
{
  if (m_RootFolder.names.empty())
  {
    // Emptied first, so that a tree whose root holds no archetype of its
    // own (all in sub-folders) is not filled twice.
    m_RootFolder.Clear();
    m_CurrentFolder = &m_RootFolder;
    Archetypes().BuildFolderTree(m_RootFolder);
  }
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
  m_RootFolder.Clear();
  m_CurrentFolder = &m_RootFolder;
  Archetypes().BuildFolderTree(m_RootFolder);
  const auto [folder, index] = m_RootFolder.Find(name);
  if (folder && index >= 0)
    SelectArchetype(folder, index);
  else if (const GameObject* archetype = SelectedArchetype())
    MarkInTree(archetype->GetName());
}

// ------------------------------------------------------------------ actions

void ArchetypeEditor::CreateInstance()
{
  if (!SelectedArchetype())
    return;
  EditorSystem::Get().GetRoomEditing().AddArchetypeInstanceInView(m_SelectedArchetypeId);
}

void ArchetypeEditor::UploadToArchetype(const std::string& name, const GameObject& object)
{
  Archetypes().CreateArchetype(name);
  const std::string path = Archetypes().GetArchetypePath(name);
  if (!path.empty())
  {
    // The archetype stands at the origin, in its file as in memory: what is
    // written is the object with its position zeroed, and the archetype is
    // read back from that file.  The room object keeps its place.
    const std::unique_ptr<GameObject> archetype = object.Clone();
    if (Transform* transform = archetype->GetComponent<Transform>())
      transform->m_Position = Math::Point3D(0.0f, 0.0f, 0.0f);
    // Under the watcher's lock, which takes the file's new time with it: the
    // write is not read back later as a change made outside.
    FileWatcher::WriteGuard guard(path);
    Util::Serializer serializer;
    if (serializer.OpenWrite(path))
    {
      archetype->WriteStream(serializer, nullptr);
      if (serializer.Close())
      {
        // The copy is of the file as just written.
        Util::BackupFile(path);
        Archetypes().ReloadArchetype(path);
      }
    }
  }
  RefreshTree(name);
}

void ArchetypeEditor::RenameSelected(const std::string& oldName, const std::string& newName,
                                     unsigned archetypeId)
{
  // The archetype manager backs the file up before it renames it.
  if (!Archetypes().RenameArchetype(oldName, newName))
    return;
  // The rooms follow the archetype whose name changed, whatever is selected
  // now.  A room that cannot follow would name an archetype that is gone:
  // the archetype then takes its old name back.
  if (!EditorSystem::Get().GetRoomEditing().RenameArchetype(newName, archetypeId))
  {
    if (Archetypes().RenameArchetype(newName, oldName))
      EH_ERROR("The archetype " + oldName + " is not renamed to " + newName +
               ": not every room that uses it could be rewritten.");
    else
      EH_ERROR("The archetype " + oldName + " is renamed to " + newName +
               ", but not every room that uses it could be rewritten, and the archetype could "
               "not take its old name back: the rooms still name " +
               oldName + ".");
    return;
  }
  RefreshTree(newName);
}

void ArchetypeEditor::CopySelected(const std::string& path, const std::string& newName)
{
  if (Archetypes().CopyArchetype(path, newName))
    RefreshTree(newName);
}

void ArchetypeEditor::DeleteArchetype(const std::string& name)
{
  const std::string path = Archetypes().GetArchetypePath(name);
  if (!path.empty())
    Util::BackupFile(path);
  Archetypes().DeleteArchetype(name, true);
  m_RootFolder.Clear();
  m_CurrentFolder = &m_RootFolder;
  Archetypes().BuildFolderTree(m_RootFolder);
  SelectArchetype(&m_RootFolder, 0);
}

void ArchetypeEditor::NewArchetype(const std::string& name)
{
  if (Archetypes().CreateArchetype(name))
    RefreshTree(name);
}

void ArchetypeEditor::ReloadSelected(const std::string& name, Engine::ArchetypeFolder* folder,
                                     int index)
{
  const std::string path = Archetypes().GetArchetypePath(name);
  if (!path.empty())
    Archetypes().ReloadArchetype(path);
  SelectArchetype(folder, index);
}

void ArchetypeEditor::SaveSelected()
{
  GameObject* archetype = SelectedArchetype();
  if (!archetype)
    return;
  const std::string name = Archetypes().GetNameById(m_SelectedArchetypeId);
  const std::string path = Archetypes().GetArchetypePath(name);
  if (path.empty())
    return;
  // A named pipe, a device or a folder in the file's place is neither read
  // nor written (one report, with its kind).
  if (const std::error_code refusal = Util::WriteRefusal(path))
  {
    EH_ERROR(Util::CannotReplace(path, refusal));
    return;
  }
  // The file as stored is the old archetype: the rooms take what changed
  // between it and the archetype in memory.  Without a change nothing is
  // written, neither the archetype's file nor a room's.
  const std::unique_ptr<GameObject> stored = Archetypes().LoadArchetype(path, false);
  if (stored && archetype->HasSameComponents(*stored))
    return;
  // The archetype's file first, then the rooms': a room file is written
  // against the archetype as saved (an entry of an object that equals the
  // archetype's new value is left out of it), so it must not reach the disk
  // before that archetype does.  A save cut between the two leaves room
  // files as they were, which read with the new archetype keep every entry
  // they state.
  if (!Archetypes().SaveArchetype(name) || !stored)
    return;
  EditorSystem::Get().GetRoomEditing().ApplyArchetypeChanges(archetype->Diff(*stored), *stored,
                                                             *archetype);
}

// ------------------------------------------------------------------- window

void ArchetypeEditor::Draw()
{
  ImGui::BeginChild("Archetype Sub", ImVec2(0.0f, 150.0f), true);
  Engine::ArchetypeFolder* changed = nullptr;
  const bool picked = m_RootFolder.Draw(changed);
  ImGui::EndChild();
  if (picked && changed)
    SelectArchetype(changed, changed->selected);
  EditorGui::InputText("Name", m_ArchetypeName);
  DrawButtons();
}

void ArchetypeEditor::DrawButtons()
{
  ConfirmationDialog& dialog = ConfirmationDialog::Get();
  const std::string name = m_ArchetypeName;
  const bool selected = SelectedArchetype() != nullptr;
  const std::string old = SelectedName();
  const bool isNew = !m_RootFolder.Contains(name);

  if (ImGui::Button("Create Instance"))
    CreateInstance();
  ImGui::SameLine();
  if (ImGui::Button("Upload to Archetype"))
  {
    ObjectEditor* objectEditor = TheObjectEditor();
    GameObject* shown = objectEditor ? objectEditor->GetCurrentObject() : nullptr;
    if (isNew && !HasBlank(name) && shown &&
        objectEditor->GetObjectType() == ObjectType::ObjectInstance)
      dialog.Request("Are you sure you want to upload this object instance to an Archetype?",
                     [this, name, objectEditor, shown = shown->GetHandle()] {
                       // The room object may have gone while the question was
                       // open, or another may be shown now.
                       GameObject* object = shown.Get();
                       if (object && objectEditor->GetCurrentObject() == object)
                         UploadToArchetype(name, *object);
                     });
  }

  if (ImGui::Button("Rename") && selected && !HasBlank(name))
  {
    const unsigned id = m_SelectedArchetypeId;
    dialog.Request("Are you sure you want to rename archetype " + old + " to " + name + "?",
                   [this, old, name, id] { RenameSelected(old, name, id); });
  }
  ImGui::SameLine();
  if (ImGui::Button("Copy") && selected && name != old && !HasBlank(name))
  {
    const std::string path = Archetypes().GetArchetypePath(old);
    dialog.Request("Are you sure you want to copy archetype " + old + " and call it " + name + "?",
                   [this, path, name] { CopySelected(path, name); });
  }
  ImGui::SameLine();
  if (ImGui::Button("Delete"))
  {
    const int index = m_CurrentFolder->selected;
    if (index >= 0 && index < static_cast<int>(m_CurrentFolder->names.size()))
    {
      const std::string treeName = m_CurrentFolder->names[static_cast<std::size_t>(index)];
      dialog.Request("Are you sure you want to delete the archetype " + treeName + "?",
                     [this, treeName] { DeleteArchetype(treeName); });
    }
  }

  if (ImGui::Button("New") && isNew)
    dialog.Request("Are you sure you want to create a new archetype with the name " + name + "?",
                   [this, name] { NewArchetype(name); });

  if (ImGui::Button("Reload Archetype") && selected)
  {
    Engine::ArchetypeFolder* folder = m_CurrentFolder;
    const int index = folder->selected;
    dialog.Request("Are you sure you want to reload archetype: " + old + "?",
                   [this, old, folder, index] { ReloadSelected(old, folder, index); });
  }

  if (ImGui::Button("Save"))
    SaveSelected();
}
