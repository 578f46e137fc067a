#pragma once
#include "engine/Component.h"
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

// The place of a game object in the world: a position, a graphical offset, a
// scale and a rotation.  Data only: components that draw, collide or follow
// bones read and write the fields directly.  There is no cached matrix and no
// parent link; a child's transform is independent of its parent's.
class Transform : public Component
{
public:
  Transform() = default;

  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // Where the object's model is drawn and picked: scale, then rotation, then
  // translation to m_Position + m_Offset.  m_Position alone is the object's
  // position.
  Math::Matrix4x4 GetWorldMatrix() const;

  void SetScale(const Math::Vector3D& scale) { m_Scale = scale; }
  void SetRotation(const Math::Quaternion& rotation) { m_Rotation = rotation; }

  Math::Point3D m_Position{0.0f, 0.0f, 0.0f};
  Math::Point3D m_Offset{0.0f, 0.0f, 0.0f};
  Math::Vector3D m_Scale{1.0f, 1.0f, 1.0f};
  Math::Quaternion m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
};
