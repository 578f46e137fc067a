#include "editor/TransformEvents.h"

#include "editor/EditorSystem.h"
#include "editor/RoomEditing.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "reflection/Registrar.h"

void ForPreviewAndPrototype(const GameObjectHandle& previewHandle,
                            const std::function<void(Transform&)>& action)
{
  GameObject* preview = previewHandle.Get();
  const unsigned index = preview ? EditorSystem::Get().GetRoomEditing().GetObjectIndex(preview)
                                 : RoomEditorView::kNoIndex;
  if (!RoomEditing::CurrentRoom() || index == RoomEditorView::kNoIndex)
    return;
  if (Transform* transform = preview->GetComponent<Transform>())
    action(*transform);
  if (GameObject* prototype = RoomEditing::Prototype(static_cast<int>(index)))
    if (Transform* transform = prototype->GetComponent<Transform>())
      action(*transform);
}

PositionEvent::PositionEvent(std::vector<GameObjectHandle> previews,
                             const Math::Vector3D& displacement)
  : m_Previews(std::move(previews)), m_Displacement(displacement)
{
}

const Meta::Data* PositionEvent::GetType() const
{
  return &Meta::TypeOf<PositionEvent>();
}

void PositionEvent::Move(const Math::Vector3D& offset) const
{
  for (const GameObjectHandle& preview : m_Previews)
    ForPreviewAndPrototype(preview,
                           [&offset](Transform& t) { t.m_Position = t.m_Position + offset; });
}

RotationEvent::RotationEvent(const Math::Quaternion& rotation, const Math::Quaternion& previous,
                             const GameObjectHandle& preview)
  : m_Preview(preview), m_Rotation(rotation), m_Previous(previous)
{
}

const Meta::Data* RotationEvent::GetType() const
{
  return &Meta::TypeOf<RotationEvent>();
}

void RotationEvent::Redo()
{
  ForPreviewAndPrototype(m_Preview, [this](Transform& t) { t.SetRotation(m_Rotation); });
}

void RotationEvent::Undo()
{
  ForPreviewAndPrototype(m_Preview, [this](Transform& t) { t.SetRotation(m_Previous); });
}

ScaleEvent::ScaleEvent(const Math::Vector3D& change, const GameObjectHandle& preview)
  : m_Preview(preview), m_Change(change)
{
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
template <class T>
void RegisterTransformEvent(Meta::Data& record, const char* name, const char* description)
{
  Meta::Registrar<T> r(record, name, Meta::NoConstructors<T>());
  r.ValueHandler();
  r.Description(description);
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
