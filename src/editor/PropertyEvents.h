#pragma once
#include "editor/EditorEvent.h"
#include "engine/GameObject.h"
#include "reflection/Any.h"

#include <string>
#include <vector>

class Component;
namespace Meta
{
class Member;
class Property;
}

// The changed values of one component: the members and properties that
// differ, with their values after (new) and before (old) the edit.  Value i
// belongs to member i, value (members + j) to property j.  The entries the
// component states (Component::GetStatedEntries) after and before the edit
// go with them: undoing an edit makes an entry the person set no longer the
// object's own, as it was.
class ComponentValues
{
public:
  ComponentValues(const GameObject::ComponentDiff& changes, Component& edited,
                  const Component& before);
  unsigned GetTypeId() const { return m_TypeId; }
  // Writes the new or the old values (and stated entries) into the component.
  void Write(Component& component, bool newValues) const;

private:
  unsigned m_TypeId;
  std::vector<Meta::Member*> m_Members;
  std::vector<Meta::Property*> m_Properties;
  std::vector<Any> m_Old;
  std::vector<Any> m_New;
  std::vector<std::string> m_OldStated;
  std::vector<std::string> m_NewStated;
};

// Component values of a room object edited in the Object Editor; the object
// is found by its index in the current room (-1: not in it, nothing
// happens).  Its preview is refreshed after each change.
class PropertyEvent : public EditorEvent
{
public:
  PropertyEvent(GameObject& prototype, const GameObject::ComponentDiff& changes, Component& edited,
                const Component& before);
  void Redo() override { Apply(true); }
  void Undo() override { Apply(false); }
  const Meta::Data* GetType() const override;

private:
  void Apply(bool newValues) const;

  int m_ObjectIndex;
  ComponentValues m_Values;
};

// Component values of an archetype edited in the Object Editor: only the
// archetype changes, objects made from it keep their values.
class ArchetypePropertyEvent : public EditorEvent
{
public:
  ArchetypePropertyEvent(unsigned archetypeId, const GameObject::ComponentDiff& changes,
                         Component& edited, const Component& before);
  void Redo() override { Apply(true); }
  void Undo() override { Apply(false); }
  const Meta::Data* GetType() const override;

private:
  void Apply(bool newValues) const;

  unsigned m_ArchetypeId;
  ComponentValues m_Values;
};

// The archetype with the id (numbered from 1) as an editable object, or null.
GameObject* EditableArchetype(unsigned archetypeId);
