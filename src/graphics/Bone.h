#pragma once
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <string>
#include <vector>

// One joint of a skeleton.  Parent and child pointers always point into the
// list that holds the bone; whoever copies a bone list re-points them by
// index (Skeleton::CopyBones).
class Bone
{
public:
  Bone() = default;

  // Recomputes the global matrix and the global rotation of this bone and of
  // all its descendants, depth first and children in list order:
  //   global matrix   = local matrix (scale, rotation, translation) x parent matrix
  //   global rotation = rotation x parent rotation (this bone's rotation first)
  // A skeleton's pose comes from bone 0 with the root transform and the
  // identity rotation.  The walk keeps its own stack, so however deep a
  // hierarchy a file describes, it cannot exhaust the call stack.
  void UpdateTransform(const Math::Matrix4x4& parentMatrix, const Math::Quaternion& parentRotation);

  // The local transform: scale, then rotation, then translation by position.
  Math::Matrix4x4 GetLocalMatrix() const;

  Bone* m_Parent = nullptr;
  std::vector<Bone*> m_Children;
  // Local translation, scale and rotation relative to the parent.
  Math::Point3D m_Position;
  Math::Vector3D m_Scale = Math::Vector3D(1.0f, 1.0f, 1.0f);
  Math::Quaternion m_Rotation;
  // Local transform followed by every ancestor's and the root transform.
  Math::Matrix4x4 m_GlobalMatrix;
  // Product of the local rotations from the root down to this bone.
  Math::Quaternion m_GlobalRotation;
  std::string m_Name;
  // A point for the skinned-mesh and bone-attachment code; the skeleton
  // itself does not maintain it.
  Math::Point3D m_Point;
  // From model space into the bone's bind space (set from the mesh file).
  Math::Matrix4x4 m_InverseBindMatrix;
};
