#pragma once
#include "graphics/AnimationClip.h"
#include "graphics/Bone.h"
#include "math/Matrix4x4.h"

#include <vector>

// The bones and clips of a model.  Bone 0 is the root from which poses are
// computed, with the root transform as its parent matrix.  Copies re-point
// the bones' parent and child pointers into their own list.
class Skeleton
{
public:
  Skeleton() = default;
  Skeleton(const Skeleton& other);
  Skeleton& operator=(const Skeleton& other);
  Skeleton(Skeleton&& other) noexcept = default;
  Skeleton& operator=(Skeleton&& other) noexcept = default;

  // Copies a bone list and re-points the parent and child pointers of the
  // copy into it, by index (skinned meshes keep such a copy per instance).
  static void CopyBones(const std::vector<Bone>& source, std::vector<Bone>& destination);

  // For every track of the first clip, in track order, the track's first key
  // becomes the position, scale and rotation of the bone the track names.
  // Other bones keep their local transform.  Without clips nothing changes;
  // a track without keys, or naming a bone the skeleton does not have, is
  // passed over.
  void ApplyKeys();
  // The bind pose: ApplyKeys, then bone 0 is updated with the root transform
  // and the identity rotation.  Nothing happens without bones.
  void PoseBindPose();

  bool HasBones() const { return !m_Bones.empty(); }

  std::vector<Bone> m_Bones;
  std::vector<AnimationClip> m_Clips;
  Math::Matrix4x4 m_RootTransform;
};
