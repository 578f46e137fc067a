#include "editor/EditorHooks.h"

#include "editor/ConfirmationDialog.h"
#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "editor/RoomEditor.h"
#include "engine/ArchetypeManager.h"
#include "engine/ComponentPanel.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "rooms/RoomManager.h"

namespace EditorHooks
{
namespace
{
// Whether the address is that of an archetype, a room's object or an object
// of a space (compared only, never read).
bool IsKnownObject(const GameObject* object)
{
  const Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  for (unsigned id = 1; id <= archetypes.GetArchetypeCount(); ++id)
    if (archetypes.GetArchetype(id) == object)
      return true;
  if (RoomManager::Exists() && RoomManager::Get().OwningRoom(object))
    return true;
  const Engine::SpaceManager& spaces = Engine::SpaceManager::Get();
  for (unsigned i = 0; i < spaces.GetSpaceCount(); ++i)
    if (const Engine::Space* space = spaces.GetSpace(i))
      for (const auto& entry : space->GetObjects())
        if (entry.second.get() == object)
          return true;
  return false;
}

void InstallRoomHooks(EditorSystem& editor)
{
  RoomEditorHooks hooks = RoomManager::GetEditorHooks();
  hooks.dropObjectEditorInstance = [&editor] {
    ObjectEditor* objectEditor = editor.GetObjectEditor();
    return objectEditor && objectEditor->DropInstance();
  };
  hooks.showRoom = [&editor](const std::string& name, int index) {
    if (RoomEditor* roomEditor = editor.GetRoomEditor())
      roomEditor->ShowRoom(name, index);
  };
  hooks.setObjectIndex = [&editor](int index) {
    if (RoomEditor* roomEditor = editor.GetRoomEditor())
      roomEditor->SetObjectIndex(static_cast<unsigned>(index));
  };
  hooks.isEditingFloor = [&editor] {
    const RoomEditor* roomEditor = editor.GetRoomEditor();
    return roomEditor && roomEditor->GetEditorMode() == EditorMode::Floor;
  };
  RoomManager::SetEditorHooks(std::move(hooks));
}

void InstallPanelHooks(EditorSystem& editor)
{
  Engine::ComponentPanelHooks hooks = Engine::GetComponentPanelHooks();
  hooks.confirm = [](const std::string& message, std::function<void()> action) {
    ConfirmationDialog::Get().Request(message, std::move(action));
  };
  hooks.objectType = [&editor] {
    const ObjectEditor* objectEditor = editor.GetObjectEditor();
    return objectEditor ? objectEditor->GetObjectType() : ObjectType::None;
  };
  hooks.stillExists = [&editor](const GameObject* object) {
    const ObjectEditor* objectEditor = editor.GetObjectEditor();
    return object && ((objectEditor && objectEditor->GetCurrentObject() == object) ||
                      IsKnownObject(object));
  };
  hooks.refreshPreview = [&editor](GameObject& object) {
    if (RoomEditor* roomEditor = editor.GetRoomEditor())
      roomEditor->UpdateGraphicsObject(&object);
  };
  Engine::SetComponentPanelHooks(std::move(hooks));
}
}

void Install(EditorSystem& editor)
{
  InstallRoomHooks(editor);
  InstallPanelHooks(editor);
}
}
