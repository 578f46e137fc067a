#pragma once

class Component;
class GameObject;

// Where the editor's events come from: the room editor and the component
// panel report their edits through hooks, which send the matching events to
// the undo history.
namespace EditorEvents
{
// Fills the room editor's and the component panel's hooks that clear the
// history, read the undo keys, record edits and recolour the tile boxes
// (the other hooks stay as they are).  The editor events' registration calls it.
void InstallHooks();

// Records a component just added to the object (Add Component); the flag
// tells an archetype from a room object.
void RecordComponentAdded(const GameObject& object, const Component& component, bool isArchetype);
}
