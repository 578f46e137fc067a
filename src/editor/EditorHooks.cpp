#include "editor/EditorHooks.h"

#include "editor/ComponentEvents.h"
#include "editor/ConfirmationDialog.h"
#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "editor/ParticleEditor.h"
#include "editor/RoomEditing.h"
#include "editor/RoomEditor.h"
#include "engine/ComponentPanel.h"
#include "engine/GameObjectHandle.h"

namespace
{
// What the Object Editor shows now; null when nothing is.
GameObject* ShownObject()
{
  const ObjectEditor* objectEditor =
    EditorSystem::Exists() ? EditorSystem::Get().GetObjectEditor() : nullptr;
  return objectEditor ? objectEditor->GetCurrentObject() : nullptr;
}

// Whether the object is the Particle Editor's preview.
bool IsParticlePreview(const EditorSystem& editor, const GameObject& object)
{
  const ParticleEditor* particles = editor.GetParticleEditor();
  return particles && particles->GetPreviewObject() == &object;
}

}

EditorHooks::EditorHooks(EditorSystem& editor)
  : m_Previous(Engine::GetComponentPanelHooks()),
    m_PreviousZonesCheck(EditorMesh::GetZonesModeCheck())
{
  using ObjectType = Engine::ComponentPanelHooks::ObjectType;
  Engine::ComponentPanelHooks hooks;
  // The panel asks about what the Object Editor shows (or the Particle
  // Editor's preview of it).  The answer may come after the Object Editor
  // has moved on (another object, another room): the action then belongs to
  // something no longer shown and does not run.
  hooks.confirm = [](const std::string& message, std::function<void()> action) {
    const GameObjectHandle asked(ShownObject());
    ConfirmationDialog::Get().Request(message, [asked, action = std::move(action)] {
      if (GameObjectHandle(ShownObject()) != asked)
        return;
      // A field edit still open is recorded before what the answer changes,
      // so that each is undone on its own.
      if (EditorSystem::Exists())
        EditorSystem::Get().GetFieldEdits().Finish();
      action();
    });
  };
  hooks.objectType = [&editor] {
    const ObjectEditor* objectEditor = editor.GetObjectEditor();
    return objectEditor ? objectEditor->GetObjectType() : ObjectType::None;
  };
  hooks.refreshPreview = [&editor](GameObject& object) {
    if (RoomEditor* roomEditor = editor.GetRoomEditor())
      roomEditor->UpdateGraphicsObject(&object);
  };
  // A particle preview's parts are its own: their removal is no removal
  // from the shown object.
  hooks.componentDeleted = [&editor](GameObject& object, Component& component, bool isArchetype) {
    if (IsParticlePreview(editor, object))
      return;
    EditorEvent::Send(std::make_unique<ComponentDeleteEvent>(object, component, isArchetype));
  };
  hooks.componentRestored = [&editor](GameObject& object, const Component& before,
                                      std::size_t place, const Component& restored,
                                      bool isArchetype) {
    if (IsParticlePreview(editor, object))
      return;
    EditorEvent::Send(
      std::make_unique<ComponentRestoreEvent>(object, before, place, restored, isArchetype));
  };
  // Value edits become undo steps when their field is left (one per field
  // edit, not one per keystroke).  A particle preview's edits are its own:
  // the Particle Editor copies them into the object shown, whose edits
  // they are (ParticleEditor::CopyBack).
  hooks.instanceEdited = [&editor](GameObject& object, const GameObject::ComponentDiff&,
                                   Component& component, const Component& before) {
    if (!IsParticlePreview(editor, object))
      editor.GetFieldEdits().InstanceEdited(object, component, before);
  };
  hooks.archetypeEdited = [&editor](GameObject& object, unsigned archetypeId,
                                    const GameObject::ComponentDiff&, Component& component,
                                    const Component& before) {
    if (!IsParticlePreview(editor, object))
      editor.GetFieldEdits().ArchetypeEdited(object, archetypeId, component, before);
  };
  Engine::SetComponentPanelHooks(std::move(hooks));
  EditorMesh::SetZonesModeCheck(
    [&editor] { return editor.GetRoomEditing().GetEditorMode() == EditorMode::Zones; });
}

EditorHooks::~EditorHooks()
{
  EditorMesh::SetZonesModeCheck(std::move(m_PreviousZonesCheck));
  Engine::SetComponentPanelHooks(std::move(m_Previous));
}
