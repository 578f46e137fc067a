/*
 * Records gizmo changes to position, rotation and scale so that they can be undone and redone.
 * Redo and Undo apply the value to the preview and to its prototype through
 * ForPreviewAndPrototype, then update through StatedTransformEntry whether the prototype states
 * the entry. Handles are resolved anew on each call, so an event holds no pointer to an object or
 * Transform between calls.
 */
#include "editor/TransformEvents.h"

#include "editor/EditorSystem.h"
#include "editor/RoomEditing.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "reflection/Registrar.h"

namespace
{
// The prototype index of a preview of the current room, or kNoIndex.
unsigned PrototypeIndex(GameObject* preview)
{
  // GetObjectIndex is asked only about a preview that exists; a null one gives kNoIndex.
  const unsigned index = preview ? EditorSystem::Get().GetRoomEditing().GetObjectIndex(preview)
                                 : RoomEditorView::kNoIndex;
  // Without a current room the index counts for nothing, so callers need no room check of their
  // own before asking for the prototype.
  return RoomEditing::CurrentRoom() ? index : RoomEditorView::kNoIndex;
}
}

void ForPreviewAndPrototype(const GameObjectHandle& previewHandle,
                            const std::function<void(Transform&)>& action)
{
  GameObject* preview = previewHandle.Get();
  // A null preview has no index either, so the preview can be used below without another check.
  if (PrototypeIndex(preview) == RoomEditorView::kNoIndex)
    return;
  if (Transform* transform = preview->GetComponent<Transform>())
    action(*transform);
  if (Transform* transform = PrototypeTransform(previewHandle))
    action(*transform);
}

Transform* PrototypeTransform(const GameObjectHandle& previewHandle)
{
  const unsigned index = PrototypeIndex(previewHandle.Get());
  if (index == RoomEditorView::kNoIndex)
    return nullptr;
  GameObject* prototype = RoomEditing::Prototype(static_cast<int>(index));
  return prototype ? prototype->GetComponent<Transform>() : nullptr;
}

StatedTransformEntry::StatedTransformEntry(const std::vector<GameObjectHandle>& previews,
                                           std::string entry)
  : m_Previews(previews), m_Entry(std::move(entry))
{
  // One flag is pushed for each preview, false where there is no prototype, so that PutBack can
  // pair both vectors by index. The flags must be read before Note, which would make them all
  // true. With prototypes A stating the entry and B not, the flags are {true, false}, and PutBack
  // notes A and forgets B.
  for (const GameObjectHandle& preview : m_Previews)
  {
    const Transform* transform = PrototypeTransform(preview);
    m_StatedBefore.push_back(transform && transform->States(m_Entry));
  }
  Note();
}

void StatedTransformEntry::Note() const
{
  for (const GameObjectHandle& preview : m_Previews)
    if (Transform* transform = PrototypeTransform(preview))
      transform->NoteStated(m_Entry);
}

void StatedTransformEntry::PutBack() const
{
  for (std::size_t i = 0; i < m_Previews.size(); ++i)
    if (Transform* transform = PrototypeTransform(m_Previews[i]))
    {
      if (m_StatedBefore[i])
        transform->NoteStated(m_Entry);
      else
        transform->ForgetStated(m_Entry);
    }
}

// m_Stated is built from the member, since the parameter has been moved from by then; this relies
// on m_Previews being declared before m_Stated. Nothing is moved here, only the entry is noted.
PositionEvent::PositionEvent(std::vector<GameObjectHandle> previews,
                             const Math::Vector3D& displacement)
  : m_Previews(std::move(previews)), m_Displacement(displacement), m_Stated(m_Previews, "Position")
{
}

void PositionEvent::Redo()
{
  Move(m_Displacement);
  m_Stated.Note();
}

void PositionEvent::Undo()
{
  Move(-m_Displacement);
  m_Stated.PutBack();
}

const Meta::Data* PositionEvent::GetType() const
{
  return &Meta::TypeOf<PositionEvent>();
}

// Adds an offset instead of setting a position, so several objects keep their distances. With a
// displacement of 2 in x, Redo takes 5 to 7 and Undo adds -2 to return to 5.
void PositionEvent::Move(const Math::Vector3D& offset) const
{
  for (const GameObjectHandle& preview : m_Previews)
    ForPreviewAndPrototype(preview,
                           [&offset](Transform& t) { t.m_Position = t.m_Position + offset; });
}

// Both rotations are kept whole, so Redo and Undo set one outright and do not depend on the
// rotation the object has at that moment.
RotationEvent::RotationEvent(const Math::Quaternion& rotation, const Math::Quaternion& previous,
                             const GameObjectHandle& preview)
  : m_Preview(preview), m_Rotation(rotation), m_Previous(previous), m_Stated({preview}, "Rotation")
{
}

const Meta::Data* RotationEvent::GetType() const
{
  return &Meta::TypeOf<RotationEvent>();
}

void RotationEvent::Redo()
{
  ForPreviewAndPrototype(m_Preview, [this](Transform& t) { t.SetRotation(m_Rotation); });
  m_Stated.Note();
}

void RotationEvent::Undo()
{
  ForPreviewAndPrototype(m_Preview, [this](Transform& t) { t.SetRotation(m_Previous); });
  m_Stated.PutBack();
}

// The change is a difference added to the scale, not a factor: 0.5 takes a scale of 1 to 1.5, and
// Undo adds -0.5.
ScaleEvent::ScaleEvent(const Math::Vector3D& change, const GameObjectHandle& preview)
  : m_Preview(preview), m_Change(change), m_Stated({preview}, "Scale")
{
}

void ScaleEvent::Redo()
{
  Change(m_Change);
  m_Stated.Note();
}

void ScaleEvent::Undo()
{
  Change(-m_Change);
  m_Stated.PutBack();
}

const Meta::Data* ScaleEvent::GetType() const
{
  return &Meta::TypeOf<ScaleEvent>();
}

void ScaleEvent::Change(const Math::Vector3D& change) const
{
  ForPreviewAndPrototype(m_Preview, [&change](Transform& t) { t.SetScale(t.m_Scale + change); });
}

namespace
{
// Shared registration of the three events, which differ only in type, name and description. None
// of their constructors is registered.
template <class T>
void RegisterTransformEvent(Meta::Data& record, const char* name, const char* description)
{
  Meta::Registrar<T> r(record, name, Meta::NoConstructors<T>());
  r.ValueHandler();
  r.Description(description);
  // The template keyword is needed because the type of r depends on T.
  r.template Parent<EditorEvent>();
  r.HandOver(Meta::OrderKey::Default);
  EditorEvent::ConnectToHistory(record.GetName());
}
}

template <>
void Meta::Register<PositionEvent>(Meta::Data& record)
{
  RegisterTransformEvent<PositionEvent>(record, "PositionEvent",
                                        "Undo record of objects moved in a room.");
}

template <>
void Meta::Register<RotationEvent>(Meta::Data& record)
{
  RegisterTransformEvent<RotationEvent>(record, "RotationEvent",
                                        "Undo record of an object turned in a room.");
}

template <>
void Meta::Register<ScaleEvent>(Meta::Data& record)
{
  RegisterTransformEvent<ScaleEvent>(record, "ScaleEvent",
                                     "Undo record of an object scaled in a room.");
}
