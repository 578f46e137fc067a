#pragma once
#include "engine/GameObjectHandle.h"

#include <memory>

class Component;
class GameObject;

// Turns the value edits of the component panel into undo steps as a person
// makes them: one step per field edit, from the value before the field was
// entered to the value it holds when it is left (Enter, a click elsewhere,
// Tab), however many keystrokes lie between; one step per drag of a field
// and per press of a step button or a box.
//
// The panel reports every frame in which a component's values changed; the
// edit stays open while the GUI item that made it is in use and is recorded
// (as a PropertyEvent or ArchetypePropertyEvent) once that item is let go.
// Edits that change nothing are not recorded.
class FieldEditRecorder
{
public:
  FieldEditRecorder();
  ~FieldEditRecorder();
  FieldEditRecorder(const FieldEditRecorder&) = delete;
  FieldEditRecorder& operator=(const FieldEditRecorder&) = delete;

  // A frame's change of a room object's component (or of another object the
  // panel shows as an instance): `before` holds its values at the start of
  // the frame.
  void InstanceEdited(GameObject& object, Component& component, const Component& before);
  // The same for an edit of the archetype with the id, made in the panel of
  // the object (the archetype itself or a stand-in for it).
  void ArchetypeEdited(GameObject& object, unsigned archetypeId, Component& component,
                       const Component& before);

  // Records the open edit once the GUI item that made it is no longer in
  // use; called at the end of each editor frame.
  void FinishIfLeft();
  // Records the open edit now (before an undo or a redo).
  void Finish();
  // Forgets the open edit (its room or object is gone).
  void Drop();
  bool IsOpen() const { return m_Before != nullptr; }

private:
  enum class Target
  {
    Instance,
    Archetype,
  };
  void Edited(Target target, GameObject& object, unsigned archetypeId, Component& component,
              const Component& before);
  bool Edits(Target target, const GameObject* object, unsigned archetypeId, unsigned typeId) const;
  // The component the open edit changes, when its object is still there.
  Component* EditedComponent() const;
  // Records the edit with the values of `after` as its result and closes it.
  void Record(Component& after);

  Target m_Target = Target::Instance;
  GameObjectHandle m_Object;
  unsigned m_ArchetypeId = 0;
  unsigned m_TypeId = 0;
  // The GUI item in use when the edit last changed something (0: none).
  unsigned m_Item = 0;
  // The component's values before the edit began; null while none is open.
  std::unique_ptr<Component> m_Before;
};
