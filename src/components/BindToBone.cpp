/*
 * Moves an object along with a bone of another object. PostInitialize stores the object's own
 * starting rotation, and each GraphicsUpdate event then runs Attach, which combines the bone's
 * global matrix with the target's world matrix, adds the offset, optionally shifts the object so
 * that its grip bone meets the target bone, and writes the Transform. The target is looked up by
 * id on every step, so no pointer to it is kept between frames.
 */
#include "components/BindToBone.h"

#include "components/SkinnedMesh.h"
#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "reflection/Registrar.h"

std::unique_ptr<Component> BindToBone::Clone() const
{
  return std::make_unique<BindToBone>(*this);
}

const Meta::Data* BindToBone::GetType() const
{
  return &Meta::TypeOf<BindToBone>();
}

void BindToBone::Initialize()
{
  if (GameObject* owner = GetOwner())
    if (Engine::Space* space = owner->GetSpace())
      space->GetEventManager().Connect(this, &BindToBone::OnGraphicsUpdate, "GraphicsUpdate");
}

void BindToBone::PostInitialize()
{
  // This replaces any earlier m_Rotation and must run before the first Attach, which overwrites
  // the Transform's rotation; read afterwards, the value would already include the target's
  // rotation.
  if (GameObject* owner = GetOwner())
    if (const Transform* transform = owner->GetComponent<Transform>())
      m_Rotation = transform->m_Rotation;
}

void BindToBone::OnGraphicsUpdate(Event*)
{
  Attach();
}

void BindToBone::Attach()
{
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  GameObject* target = space ? space->GetGameObject(m_Object) : nullptr;
  if (!target)
    return;
  SkinnedMesh* targetMesh = target->GetComponent<SkinnedMesh>();
  const Bone* bone = targetMesh ? targetMesh->GetBone(m_BoneName) : nullptr;
  const Transform* targetTransform = target->GetComponent<Transform>();
  Transform* transform = owner->GetComponent<Transform>();
  // Everything required is checked before the first write, so a failed step leaves the Transform
  // as it was.
  if (!bone || !targetTransform || !transform)
    return;

  // The translation sits in row 3, so the bone's matrix comes first and the target's world matrix
  // second.
  const Math::Matrix4x4 m =
    Math::MatrixMultiply(bone->m_GlobalMatrix, targetTransform->GetWorldMatrix());
  const float w = m.m[3][3];
  Math::Point3D p(m.m[3][0] / w, m.m[3][1] / w, m.m[3][2] / w);
  // Without m_ChangeRotation the bone's own rotation is left out, but the position and the offset
  // still follow the bone through m.
  const Math::Quaternion q =
    (m_ChangeRotation ? bone->m_GlobalRotation * targetTransform->m_Rotation
                      : targetTransform->m_Rotation) *
    m_Rotation;
  // The offset turns and scales with the bone and the target.
  p.x += m_Offset.x * m.m[0][0] + m_Offset.y * m.m[1][0] + m_Offset.z * m.m[2][0];
  // Rows 0 to 2 of m are the bone's axes in the world. With an offset of (0, 2, 0) and a row 1 of
  // (0, 3, 0), p.y grows by 6.
  p.y += m_Offset.x * m.m[0][1] + m_Offset.y * m.m[1][1] + m_Offset.z * m.m[2][1];
  p.z += m_Offset.x * m.m[0][2] + m_Offset.y * m.m[1][2] + m_Offset.z * m.m[2][2];

  // The grip bone of this object lands on the target bone.
  if (!m_BoneBind.empty())
    if (SkinnedMesh* ownMesh = owner->GetComponent<SkinnedMesh>())
      if (const Bone* grip = ownMesh->GetBone(m_BoneBind))
      {
        // Only the object's scale is applied here, because the rotation follows through q and the
        // position is what is being solved for.
        const Math::Matrix4x4 g =
          Math::MatrixMultiply(grip->m_GlobalMatrix, Math::MatrixScaling(transform->m_Scale));
        const Math::Point3D gripPoint(g.m[3][0], g.m[3][1], g.m[3][2]);
        const Math::Point3D turned = q * gripPoint;
        // With a scale of 2, no rotation and a grip at (0, 1, 0), the scaled grip is (0, 2, 0), so
        // the object's origin moves down by 2 and the grip lands on the old p.
        p = Math::Point3D(p.x - turned.x, p.y - turned.y, p.z - turned.z);
      }
  transform->m_Position = p;
  transform->m_Rotation = q;
}

template <>
void Meta::Register<BindToBone>(Meta::Data& record)
{
  Meta::Registrar<BindToBone> r(record, "BindToBone");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("Keeps the object at a bone of another object's SkinnedMesh");
  r.Parent<Component>();
  // The two bone names are marked for serialization, while the target id, rotation, offset and
  // rotation switch below are exposed only.
  r.AddMember("m_BoneName", &BindToBone::m_BoneName).SetSerialize();
  r.AddMember("m_BoneBind", &BindToBone::m_BoneBind).SetSerialize();
  r.AddMember("m_Object", &BindToBone::m_Object).SetExpose();
  r.AddMember("m_Rotation", &BindToBone::m_Rotation).SetExpose();
  r.AddMember("m_Offset", &BindToBone::m_Offset).SetExpose();
  r.AddMember("m_ChangeRotation", &BindToBone::m_ChangeRotation).SetExpose();
  Component::AddDependency("BindToBone", "Transform");
  Component::RegisterComponentType<BindToBone>("BindToBone", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, BindToBone*>::Create(
      "BindToBone", &GameObject::GetComponent<BindToBone>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
