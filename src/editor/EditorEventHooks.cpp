/*
 * Connects the room editor and the component panel to the undo history by filling their hook
 * tables with small functions. Most of these wrap the reported edit in an event and send it, and
 * the dispatcher brings it to the history. Value edits from the panel go to the field edit tracker
 * instead, and two room hooks act on the history directly. InstallHooks has to run before the
 * edits that are to be recorded.
 */
#include "editor/EditorEventHooks.h"

#include "components/Mesh.h"
#include "editor/ComponentEvents.h"
#include "editor/EditorSystem.h"
#include "editor/FloorEvents.h"
#include "editor/ObjectEvents.h"
#include "editor/TransformEvents.h"
#include "engine/ComponentPanel.h"
#include "input/RawInput.h"
#include "rooms/RoomManager.h"

namespace EditorEvents
{
namespace
{
void InstallRoomHooks()
{
  // Starts from the hooks already installed and replaces only those named below, so the others
  // survive.
  RoomEditorHooks hooks = RoomManager::GetEditorHooks();
  hooks.setTileColor = [](GameObject& tile, const Math::Color& color) {
    // A tile without a mesh is left as it is.
    if (Mesh* mesh = tile.GetComponent<Mesh>())
      mesh->GetMaterial().SetDiffuse(color);
  };
  hooks.clearHistory = [] { EditorSystem::Get().ClearEditorEvents(); };
  hooks.applyUndoRedoKeys = [] {
    EditorSystem::Get().GetHistory().ApplyUndoRedoKeys(RawInput::Get());
  };
  hooks.recordFloorEdit = [](int column, int row, const std::vector<std::vector<int>>& deltas) {
    EditorEvent::Send(std::make_unique<EditFloorEvent>(column, row, deltas));
  };
  hooks.recordFloorSize = [](int left, int right, int top, int bottom) {
    EditorEvent::Send(std::make_unique<FloorSizeEvent>(left, right, top, bottom));
  };
  // Adding and deleting objects is broadcast, so spaces that are not paused receive the event too;
  // the other edits here go to the dispatcher alone.
  hooks.recordObjectAdd = [](GameObject& prototype, unsigned index) {
    EditorEvent::Broadcast(std::make_unique<ObjectAddEvent>(prototype, index));
  };
  hooks.recordObjectDelete = [](const std::vector<GameObject*>& prototypes,
                                const std::vector<unsigned>& indices) {
    EditorEvent::Broadcast(std::make_unique<ObjectDeleteEvent>(prototypes, indices));
  };
  hooks.recordMove = [](const std::vector<unsigned>& ids, const Math::Vector3D& displacement) {
    EditorEvent::Send(std::make_unique<PositionEvent>(ids, displacement));
  };
  hooks.recordRotation = [](unsigned id, const Math::Quaternion& rotation,
                            const Math::Quaternion& previous) {
    // The orders differ: the hook gets the id first, while the event takes the new rotation, the
    // previous one and then the id.
    EditorEvent::Send(std::make_unique<RotationEvent>(rotation, previous, id));
  };
  hooks.recordScale = [](unsigned id, const Math::Vector3D& change) {
    EditorEvent::Send(std::make_unique<ScaleEvent>(change, id));
  };
  RoomManager::SetEditorHooks(std::move(hooks));
}

void InstallPanelHooks()
{
  // Copying the current table keeps hooks not set here, such as refreshPreview, which the
  // component events call after an undo or redo.
  Engine::ComponentPanelHooks hooks = Engine::GetComponentPanelHooks();
  hooks.componentDeleted = [](GameObject& object, Component& component, bool isArchetype) {
    EditorEvent::Send(std::make_unique<ComponentDeleteEvent>(object, component, isArchetype));
  };
  // Value edits become undo steps when their field is left (one per field
  // edit, not one per keystroke).
  hooks.instanceEdited = [](GameObject& object, const GameObject::ComponentDiff&,
                            Component& component, const Component& before) {
    // The component is passed along with its state before the edit; the diff the panel supplies is
    // not used.
    EditorSystem::Get().GetFieldEdits().InstanceEdited(object, component, before);
  };
  hooks.archetypeEdited = [](GameObject& object, unsigned archetypeId,
                             const GameObject::ComponentDiff&, Component& component,
                             const Component& before) {
    EditorSystem::Get().GetFieldEdits().ArchetypeEdited(object, archetypeId, component, before);
  };
  Engine::SetComponentPanelHooks(std::move(hooks));
}
}

void InstallHooks()
{
  InstallRoomHooks();
  InstallPanelHooks();
}

void RecordComponentAdded(const GameObject& object, const Component& component, bool isArchetype)
{
  // The event clones the component, so call this once the component is in place with the values a
  // redo should bring back.
  EditorEvent::Send(std::make_unique<ComponentAddEvent>(object, component, isArchetype));
}
}
