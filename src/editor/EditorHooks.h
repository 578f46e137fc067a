#pragma once
#include "components/EditorMesh.h"
#include "engine/ComponentPanel.h"

class EditorSystem;

// What the editor lends the component panel (GameObject::DisplayToEditor):
// its confirmation dialog, what the Object Editor shows, the undo records of
// the panel's edits and the refresh of a room object's preview; and what it
// tells the editor meshes: whether the room editor is in its zones mode (a
// wireframe box is picked only then).  Installed for the lifetime of this
// object (the editor system holds it); when it ends, the hooks are again
// those it found.  Installations end in the reverse order of their making.
class EditorHooks
{
public:
  explicit EditorHooks(EditorSystem& editor);
  ~EditorHooks();
  EditorHooks(const EditorHooks&) = delete;
  EditorHooks& operator=(const EditorHooks&) = delete;

private:
  Engine::ComponentPanelHooks m_Previous;
  EditorMesh::ZonesModeCheck m_PreviousZonesCheck;
};
