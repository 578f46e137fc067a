#include "editor/EditorHooks.h"

#include "editor/ConfirmationDialog.h"
#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "editor/RandomWindow.h"
#include "editor/RoomEditor.h"
#include "engine/ComponentPanel.h"
#include "rooms/RoomManager.h"

namespace EditorHooks
{
namespace
{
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
  hooks.editorMode = [&editor] {
    const RoomEditor* roomEditor = editor.GetRoomEditor();
    return roomEditor ? roomEditor->GetEditorMode() : EditorMode::Object;
  };
  hooks.objectMode = [&editor] {
    const RoomEditor* roomEditor = editor.GetRoomEditor();
    return roomEditor ? roomEditor->GetObjectMode() : ObjectMode::Translate;
  };
  hooks.floorMode = [&editor] {
    const RoomEditor* roomEditor = editor.GetRoomEditor();
    return roomEditor ? roomEditor->GetFloorMode() : FloorMode::Floor;
  };
  hooks.setFloorMode = [&editor](FloorMode mode) {
    if (RoomEditor* roomEditor = editor.GetRoomEditor())
      roomEditor->SetFloorMode(mode);
  };
  hooks.objectIndex = [&editor] {
    const RoomEditor* roomEditor = editor.GetRoomEditor();
    return roomEditor ? roomEditor->GetObjectIndex() : -1;
  };
  hooks.randomizeObject = [&editor](GameObject& object) {
    if (const RandomWindow* randomWindow = editor.GetRandomWindow())
      randomWindow->RandomizeObject(&object);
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
