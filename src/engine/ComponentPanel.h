#pragma once
#include "engine/GameObject.h"

#include <cstddef>
#include <functional>
#include <string>

namespace Engine
{
// What the in-game editor lends the component panel (GameObject::
// DisplayToEditor): its confirmation dialog, what the object editor shows,
// its undo events and its preview refresh.  The editor installs them for its
// lifetime; each missing one does nothing, except `confirm`, which then runs
// the action at once (there is no dialog to ask).
struct ComponentPanelHooks
{
  // What the object editor shows.
  enum class ObjectType
  {
    None = 0,
    Archetype = 1,
    ObjectInstance = 2,
  };

  // Asks the message; runs the action when the user answers yes.
  std::function<void(const std::string& message, std::function<void()> action)> confirm;
  std::function<ObjectType()> objectType;
  // Raised before a component is removed through the panel (the editor
  // records the removal unless the object only stands in for the one it
  // shows, as a particle preview does).
  std::function<void(GameObject& object, Component& component, bool isArchetype)> componentDeleted;
  // Raised after a component was restored through the panel ("Restore"):
  // the component as it was (a copy, its stated entries included) and its
  // place in the list, and the component that took its place at the end of
  // the list.  The editor records the restore as one edit, unless the
  // object only stands in for the one it shows.
  std::function<void(GameObject& object, const Component& before, std::size_t place,
                     const Component& restored, bool isArchetype)>
    componentRestored;
  // Undo events of a frame's edit: the object whose panel was edited, the
  // component after the edit and a snapshot from before it.
  std::function<void(GameObject& object, const GameObject::ComponentDiff& diff,
                     Component& component, const Component& snapshot)>
    instanceEdited;
  // The same when the object editor shows an archetype: the edit belongs to
  // the archetype of the id (the edited object is the archetype itself or a
  // stand-in for it, such as a particle preview).
  std::function<void(GameObject& object, unsigned archetypeId, const GameObject::ComponentDiff& diff,
                     Component& component, const Component& snapshot)>
    archetypeEdited;
  // Refreshes the room editor's preview of the object.
  std::function<void(GameObject& object)> refreshPreview;
};

void SetComponentPanelHooks(ComponentPanelHooks hooks);
const ComponentPanelHooks& GetComponentPanelHooks();
}
