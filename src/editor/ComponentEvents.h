#pragma once
#include "editor/EditorEvent.h"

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

private:
  GameObject* Target() const;
  void Refresh(GameObject& target) const;

  int m_Target;
  std::unique_ptr<Component> m_Copy;
  bool m_IsArchetype;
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
