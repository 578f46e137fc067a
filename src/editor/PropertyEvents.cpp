/*
 * Records component edits on room objects and archetypes so that they can be undone and redone. An
 * event is built from the diff between the edited component and its copy from before, and
 * ComponentValues reads both sides at that moment. Undo and redo look the target up again, by room
 * index or archetype id, and write one side into its component of the recorded type. When the
 * target or that component isn't found, no values are written.
 */
#include "editor/PropertyEvents.h"

#include "editor/RoomEditing.h"
#include "engine/ArchetypeManager.h"
#include "engine/ComponentPanel.h"
#include "reflection/Member.h"
#include "reflection/Property.h"
#include "reflection/Registrar.h"

namespace
{
void* Address(const Component& component)
{
  // const_cast can't change the pointed-to type, so the pointer becomes const void* first. The
  // constructor passes `before` through here only to Get; Set gets a component that Write received
  // as non-const.
  return const_cast<void*>(static_cast<const void*>(&component));
}
}

GameObject* EditableArchetype(unsigned archetypeId)
{
  return Engine::ArchetypeManager::Get().GetArchetypeForEdit(archetypeId);
}

ComponentValues::ComponentValues(const GameObject::ComponentDiff& changes, Component& edited,
                                 const Component& before)
  : m_TypeId(changes.typeId), m_Members(changes.changedMembers),
    m_Properties(changes.changedProperties), m_OldStated(before.GetStatedEntries()),
    m_NewStated(edited.GetStatedEntries())
{
  for (const Meta::Member* member : m_Members)
  {
    // Both lists grow in step, members first and then properties, and Write counts through them in
    // the same order. With two members and one property, slots 0 and 1 are the members' and slot 2
    // the property's.
    m_New.push_back(member->Get(Address(edited)));
    m_Old.push_back(member->Get(Address(before)));
  }
  for (const Meta::Property* property : m_Properties)
  {
    m_New.push_back(property->Get(Address(edited)));
    m_Old.push_back(property->Get(Address(before)));
  }
}

void ComponentValues::Write(Component& component, bool newValues) const
{
  const std::vector<Any>& values = newValues ? m_New : m_Old;
  std::size_t i = 0;
  for (const Meta::Member* member : m_Members)
  {
    // The index moves on even when an empty value is skipped, otherwise each later value would go
    // to the wrong member or property.
    const Any& value = values[i++];
    if (!value.IsEmpty())
      member->Set(Address(component), value.GetAddress());
  }
  for (const Meta::Property* property : m_Properties)
  {
    const Any& value = values[i++];
    if (!value.IsEmpty() && property->HasSetter())
      property->Set(Address(component), value.GetAddress());
  }
  // Set last, so the stated entries end as recorded whatever the setters above did to them.
  component.SetStatedEntries(newValues ? m_NewStated : m_OldStated);
}

PropertyEvent::PropertyEvent(GameObject& prototype, const GameObject::ComponentDiff& changes,
                             Component& edited, const Component& before)
  : m_ObjectIndex(RoomEditing::PrototypeIndex(prototype)), m_Values(changes, edited, before)
{
}

const Meta::Data* PropertyEvent::GetType() const
{
  return &Meta::TypeOf<PropertyEvent>();
}

void PropertyEvent::Apply(bool newValues) const
{
  GameObject* prototype = RoomEditing::Prototype(m_ObjectIndex);
  if (!prototype)
    return;
  if (Component* component = prototype->GetComponent(m_Values.GetTypeId()))
    m_Values.Write(*component, newValues);
  const Engine::ComponentPanelHooks& hooks = Engine::GetComponentPanelHooks();
  // The hook may be unset. It runs even when the object no longer has the component.
  if (hooks.refreshPreview)
    hooks.refreshPreview(*prototype);
}

ArchetypePropertyEvent::ArchetypePropertyEvent(unsigned archetypeId,
                                               const GameObject::ComponentDiff& changes,
                                               Component& edited, const Component& before)
  : m_ArchetypeId(archetypeId), m_Values(changes, edited, before)
{
}

const Meta::Data* ArchetypePropertyEvent::GetType() const
{
  return &Meta::TypeOf<ArchetypePropertyEvent>();
}

void ArchetypePropertyEvent::Apply(bool newValues) const
{
  GameObject* archetype = EditableArchetype(m_ArchetypeId);
  // Unlike PropertyEvent, no preview is refreshed after the write.
  Component* component = archetype ? archetype->GetComponent(m_Values.GetTypeId()) : nullptr;
  if (component)
    m_Values.Write(*component, newValues);
}

template <>
void Meta::Register<PropertyEvent>(Meta::Data& record)
{
  Meta::Registrar<PropertyEvent> r(record, "PropertyEvent", Meta::NoConstructors<PropertyEvent>());
  r.ValueHandler();
  r.Description("Undo record of component values of a room object.");
  r.Parent<EditorEvent>();
  r.HandOver(Meta::OrderKey::Default);
  EditorEvent::ConnectToHistory(record.GetName());
}

template <>
void Meta::Register<ArchetypePropertyEvent>(Meta::Data& record)
{
  Meta::Registrar<ArchetypePropertyEvent> r(record, "ArchetypePropertyEvent",
                                            Meta::NoConstructors<ArchetypePropertyEvent>());
  r.ValueHandler();
  r.Description("Undo record of component values of an archetype.");
  r.Parent<EditorEvent>();
  r.HandOver(Meta::OrderKey::Default);
  EditorEvent::ConnectToHistory(record.GetName());
}
