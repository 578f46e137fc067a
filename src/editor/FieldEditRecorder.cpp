#include "editor/FieldEditRecorder.h"

#include "editor/PropertyEvents.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "input/GuiInternals.h"

namespace
{
// The GUI item in use now (a field being typed in, a drag, a held button).
unsigned ItemInUse()
{
  return GuiInternals::ActiveItem();
}
}

FieldEditRecorder::FieldEditRecorder() = default;
FieldEditRecorder::~FieldEditRecorder() = default;

void FieldEditRecorder::InstanceEdited(GameObject& object, Component& component,
                                       const Component& before)
{
  Edited(Target::Instance, object, 0, component, before);
}

void FieldEditRecorder::ArchetypeEdited(GameObject& object, unsigned archetypeId,
                                        Component& component, const Component& before)
{
  Edited(Target::Archetype, object, archetypeId, component, before);
}

bool FieldEditRecorder::Edits(Target target, const GameObject* object, unsigned archetypeId,
                              unsigned typeId) const
{
  return m_Before && m_Target == target && m_Object == GameObjectHandle(object) &&
         m_ArchetypeId == archetypeId && m_TypeId == typeId;
}

void FieldEditRecorder::Edited(Target target, GameObject& object, unsigned archetypeId,
                               Component& component, const Component& before)
{
  const unsigned item = ItemInUse();
  const unsigned typeId = component.GetId();
  std::unique_ptr<Component> start;
  if (m_Before && (!Edits(target, &object, archetypeId, typeId) || m_Item != item))
  {
    // Another field took over in this frame: the open edit ends with the
    // values this frame began with, where the new one starts.
    if (Edits(target, &object, archetypeId, typeId))
    {
      start = before.Clone();
      Record(*start);
    }
    else
      Finish();
  }
  if (!m_Before)
  {
    m_Target = target;
    m_Object = object.GetHandle();
    m_ArchetypeId = archetypeId;
    m_TypeId = typeId;
    m_Before = start ? std::move(start) : before.Clone();
  }
  m_Item = item;
  // A box, a list or Enter in a field ends the edit in the frame it makes it.
  if (item == 0)
    Record(component);
}

void FieldEditRecorder::FinishIfLeft()
{
  if (m_Before && ItemInUse() != m_Item)
    Finish();
}

void FieldEditRecorder::Finish()
{
  if (!m_Before)
    return;
  if (Component* component = EditedComponent())
    Record(*component);
  else
    Drop();
}

void FieldEditRecorder::Drop()
{
  m_Before.reset();
  m_Object = GameObjectHandle();
  m_Item = 0;
}

Component* FieldEditRecorder::EditedComponent() const
{
  const GameObject* object = m_Object.Get();
  return object ? object->GetComponent(m_TypeId) : nullptr;
}

void FieldEditRecorder::Record(Component& after)
{
  const std::unique_ptr<Component> before = std::move(m_Before);
  GameObject* object = m_Object.Get();
  Component* edited = EditedComponent();
  Drop();
  const GameObject::ComponentDiff changes = GameObject::MakeComponentDiff(after, before.get());
  if (m_Target == Target::Instance)
  {
    // The panel states each entry a frame changed, also one typed on its way
    // to its last value or back to where it was: the edit states those it
    // stated before and those whose values it changed, no more.
    after.SetStatedEntries(before->GetStatedEntries());
    GameObject::NoteStated(after, changes);
    if (edited && edited != &after)
      edited->SetStatedEntries(after.GetStatedEntries());
  }
  if (changes.changedMembers.empty() && changes.changedProperties.empty())
    return;
  if (m_Target == Target::Archetype)
    EditorEvent::Broadcast(
      std::make_unique<ArchetypePropertyEvent>(m_ArchetypeId, changes, after, *before));
  else if (object)
    EditorEvent::Broadcast(std::make_unique<PropertyEvent>(*object, changes, after, *before));
}
