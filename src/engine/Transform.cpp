/*
 * Copies a transform, builds its drawing matrix and describes its fields to the reflection system.
 * Registration fills the type record with four exposed, serialized members, then makes the
 * transform reachable from the game object's record and known as a component type.
 */
#include "engine/Transform.h"

#include "engine/GameObject.h"
#include "engine/TypeRecord.h"
#include "reflection/MemberRecord.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

std::unique_ptr<Component> Transform::Clone() const
{
  auto clone = std::make_unique<Transform>(*this);
  // Sets the owner explicitly, so the copy names the same game object as its source.
  clone->SetOwner(GetOwner());
  return clone;
}

const Meta::Data* Transform::GetType() const
{
  return &Meta::TypeOf<Transform>();
}

Math::Matrix4x4 Transform::GetWorldMatrix() const
{
  // The offset moves only the drawn model: position (1, 2, 3) with offset (0, 1, 0) draws at (1,
  // 3, 3), while m_Position stays as it is.
  return Math::MatrixTransformation(m_Position + m_Offset, m_Scale, m_Rotation);
}

template <>
void Meta::Register<Transform>(Meta::Data& record)
{
  Meta::Registrar<Transform> r(record, "Transform");
  r.ValueHandler();
  r.Description("Holds transformation data for the object.");
  r.Parent<Component>();
  r.Comment("The position of the object in the world");
  r.AddMember(
     Meta::MemberD_class<Transform, Math::Point3D>::Create("m_Position", &Transform::m_Position))
    .SetExpose()
    .SetSerialize();
  r.Comment("A graphical offset to nudge the model of an object.");
  r.AddMember(
     Meta::MemberD_class<Transform, Math::Point3D>::Create("m_Offset", &Transform::m_Offset))
    .SetExpose()
    .SetSerialize();
  r.Comment("The scale of the object.");
  r.AddMember(
     Meta::MemberD_class<Transform, Math::Vector3D>::Create("m_Scale", &Transform::m_Scale))
    .SetExpose()
    .SetSerialize();
  r.Comment("The rotation of the object.");
  r.AddMember(
     Meta::MemberD_class<Transform, Math::Quaternion>::Create("m_Rotation", &Transform::m_Rotation))
    .SetExpose()
    .SetSerialize();
  // This property goes into GameObject's record, not this one; its getter is the component lookup,
  // so it needs no field of its own.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Transform*>::Create(
      "Transform", &GameObject::GetComponent<Transform>))
    .SetExpose();
  // The graphics components are copied into a preview in their declared order.
  Engine::DeclareKind(record, Engine::TypeKind::GraphicsComponent, 3);
  // The space manager's listings ask for the component by this same string, so a rename must cover
  // them too.
  Component::RegisterComponentType<Transform>("Transform", &record);
  r.HandOver(Meta::OrderKey::Default);
}
