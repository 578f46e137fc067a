/*
 * Keeps the undo records for components that the editor deletes, restores or adds. A record holds
 * its own clone of the component and finds the object again by index or archetype id on each step;
 * when that lookup gives nothing, the step does nothing. Adding is deletion with Redo and Undo
 * swapped, so both run through Remove and Restore, while a restore exchanges two versions of a
 * component through Replace.
 */
#include "editor/ComponentEvents.h"

#include "editor/PropertyEvents.h"
#include "editor/RoomEditing.h"
#include "engine/ComponentPanel.h"
#include "engine/GameObject.h"
#include "reflection/Registrar.h"

#include <cstdint>

// The component is cloned here, so it must still be alive when the event is made; it may be
// destroyed afterwards.
ComponentDeleteEvent::ComponentDeleteEvent(const GameObject& object, const Component& component,
                                           bool isArchetype)
  : m_Target(isArchetype ? static_cast<int>(object.GetArchetype())
                         : RoomEditing::PrototypeIndex(object)),
    m_Copy(component.CloneWithPlace()), m_IsArchetype(isArchetype)
{
}

ComponentDeleteEvent::~ComponentDeleteEvent() = default;

const Meta::Data* ComponentDeleteEvent::GetType() const
{
  // ComponentRestoreEvent inherits this answer, so it is sent under the deletion's name and
  // reaches the history without a registration of its own.
  return &Meta::TypeOf<ComponentDeleteEvent>();
}

GameObject* ComponentDeleteEvent::Target() const
{
  // An archetype id of 0 or less gives no target, and Remove and Restore then return early.
  if (m_IsArchetype)
    return m_Target > 0 ? EditableArchetype(static_cast<unsigned>(m_Target)) : nullptr;
  return RoomEditing::Prototype(m_Target);
}

void ComponentDeleteEvent::Refresh(GameObject& target) const
{
  const Engine::ComponentPanelHooks& hooks = Engine::GetComponentPanelHooks();
  if (!m_IsArchetype && hooks.refreshPreview)
    hooks.refreshPreview(target);
}

void ComponentDeleteEvent::Remove() const
{
  GameObject* target = Target();
  if (!target || !m_Copy)
    return;
  // A room object notes the removal (an archetype notes none).
  if (Component* component = target->GetComponent(m_Copy->GetId()))
    target->RemoveOwnComponent(component);
  Refresh(*target);
}

void ComponentDeleteEvent::Restore() const
{
  GameObject* target = Target();
  if (!target || !m_Copy)
    return;
  // The target gets a clone of the stored copy, which stays here for the next redo and undo.
  target->AddComponentUninitialized(m_Copy->Clone());
  Refresh(*target);
}

ComponentRestoreEvent::ComponentRestoreEvent(const GameObject& object, const Component& before,
                                             std::size_t place, const Component& restored,
                                             bool isArchetype)
  : ComponentDeleteEvent(object, before, isArchetype), m_Place(place),
    m_Restored(restored.CloneWithPlace())
{
}

ComponentRestoreEvent::~ComponentRestoreEvent() = default;

void ComponentRestoreEvent::Redo()
{
  // SIZE_MAX stands for the end of the list.
  Replace(*m_Restored, SIZE_MAX);
}

void ComponentRestoreEvent::Undo()
{
  Replace(Copy(), m_Place);
}

void ComponentRestoreEvent::Replace(const Component& component, std::size_t place) const
{
  GameObject* target = Target();
  if (!target)
    return;
  // The old component goes first, because the place counts positions in the list without it. With
  // A, B, C and B restored from place 1, Redo leaves A, C, B; Undo takes B out and inserts the
  // earlier version at 1, giving A, B, C again.
  target->RemoveComponent(target->GetComponent(component.GetId()));
  target->InsertComponent(place, component.CloneWithPlace());
  Refresh(*target);
}

ComponentAddEvent::ComponentAddEvent(const GameObject& object, const Component& component,
                                     bool isArchetype)
  : ComponentDeleteEvent(object, component, isArchetype)
{
}

const Meta::Data* ComponentAddEvent::GetType() const
{
  return &Meta::TypeOf<ComponentAddEvent>();
}

template <>
void Meta::Register<ComponentDeleteEvent>(Meta::Data& record)
{
  Meta::Registrar<ComponentDeleteEvent> r(record, "ComponentDeleteEvent",
                                          Meta::NoConstructors<ComponentDeleteEvent>());
  r.ValueHandler();
  r.Description("Undo record of a component removed from an object.");
  r.Parent<EditorEvent>();
  r.HandOver(Meta::OrderKey::Default);
  EditorEvent::ConnectToHistory(record.GetName());
}

template <>
void Meta::Register<ComponentAddEvent>(Meta::Data& record)
{
  Meta::Registrar<ComponentAddEvent> r(record, "ComponentAddEvent",
                                       Meta::NoConstructors<ComponentAddEvent>());
  r.ValueHandler();
  r.Description("Undo record of a component added to an object.");
  r.Parent<ComponentDeleteEvent>();
  r.HandOver(Meta::OrderKey::Default);
  // Connections go by event name, so the one made for the parent class does not cover this type.
  EditorEvent::ConnectToHistory(record.GetName());
}
