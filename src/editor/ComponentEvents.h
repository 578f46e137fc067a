#pragma once
#include "editor/EditorEvent.h"

#include <cstddef>
#include <memory>

class Component;
class GameObject;

// A component removed from a room object (found by its index in the current
// room) or from an archetype (by its id): Redo removes the object's
// component of that type again, Undo appends a copy of the stored one at
// the end of its list.  A room object's preview is refreshed each time.
class ComponentDeleteEvent : public EditorEvent
{
public:
  ComponentDeleteEvent(const GameObject& object, const Component& component, bool isArchetype);
  ~ComponentDeleteEvent() override;
  void Redo() override { Remove(); }
  void Undo() override { Restore(); }
  const Meta::Data* GetType() const override;

protected:
  void Remove() const;
  void Restore() const;
  GameObject* Target() const;
  void Refresh(GameObject& target) const;
  const Component& Copy() const { return *m_Copy; }

private:
  int m_Target;
  std::unique_ptr<Component> m_Copy;
  bool m_IsArchetype;
};

// A component put back to the values of its archetype's file or to its
// defaults (the component panel's "Restore"): the deletion of the component
// as it was (recorded and shown to scripts as such), with the replacement
// that took its place.  Redo puts a copy of the replacement in place of the
// object's component of the type, at the end of the list, as the restore
// did; Undo puts a copy of the component as it was (its values and the
// entries it stated) back at its old place in the list.
class ComponentRestoreEvent : public ComponentDeleteEvent
{
public:
  ComponentRestoreEvent(const GameObject& object, const Component& before, std::size_t place,
                        const Component& restored, bool isArchetype);
  ~ComponentRestoreEvent() override;
  void Redo() override;
  void Undo() override;

private:
  // Puts a copy of the component at the place in the target's list,
  // instead of the target's component of its type.
  void Replace(const Component& component, std::size_t place) const;

  std::size_t m_Place;
  std::unique_ptr<Component> m_Restored;
};

// A component added (Add Component): the deletion the other way round.
class ComponentAddEvent : public ComponentDeleteEvent
{
public:
  ComponentAddEvent(const GameObject& object, const Component& component, bool isArchetype);
  void Redo() override { Restore(); }
  void Undo() override { Remove(); }
  const Meta::Data* GetType() const override;
};
