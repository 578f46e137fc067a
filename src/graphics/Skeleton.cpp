/*
 * Copies a skeleton so that its bones link to each other and not to the source's, and puts the
 * bones into the first clip's starting pose. Both copy operations go through CopyBones, because a
 * plain vector copy would keep parent and child pointers into the other list. PoseBindPose runs
 * ApplyKeys first, so bone 0 is updated after the keys are in the local transforms.
 */
#include "graphics/Skeleton.h"

#include <functional>

Skeleton::Skeleton(const Skeleton& other)
  : m_Clips(other.m_Clips), m_RootTransform(other.m_RootTransform)
{
  CopyBones(other.m_Bones, m_Bones);
}

Skeleton& Skeleton::operator=(const Skeleton& other)
{
  if (this != &other)
  {
    CopyBones(other.m_Bones, m_Bones);
    m_Clips = other.m_Clips;
    m_RootTransform = other.m_RootTransform;
  }
  return *this;
}

void Skeleton::CopyBones(const std::vector<Bone>& source, std::vector<Bone>& destination)
{
  destination = source;
  if (source.empty())
    return;
  const Bone* sourceBegin = source.data();
  const Bone* sourceEnd = sourceBegin + source.size();
  // A pointer into the source list becomes the pointer to the same index in
  // the copy; a pointer to anything else (never made by the loaders) is
  // dropped rather than left pointing into another list.
  auto repoint = [&](const Bone* bone) -> Bone* {
    // std::less orders unrelated pointers too, where the built-in comparison gives no specified
    // result.
    if (std::less<const Bone*>()(bone, sourceBegin) || !std::less<const Bone*>()(bone, sourceEnd))
      return nullptr;
    // A parent at source index 2 becomes &destination[2]; the destination must not be resized
    // afterwards, or these addresses dangle.
    return &destination[static_cast<size_t>(bone - sourceBegin)];
  };
  for (Bone& bone : destination)
  {
    bone.m_Parent = bone.m_Parent ? repoint(bone.m_Parent) : nullptr;
    std::vector<Bone*> children;
    children.reserve(bone.m_Children.size());
    for (Bone* child : bone.m_Children)
      if (Bone* copy = repoint(child))
        children.push_back(copy);
    bone.m_Children = std::move(children);
  }
}

void Skeleton::ApplyKeys()
{
  if (m_Clips.empty())
    return;
  for (const AnimationTrack& track : m_Clips.front().tracks)
  {
    if (track.keys.empty() || track.boneIndex >= m_Bones.size())
      continue;
    const Keyframe& key = track.keys.front();
    Bone& bone = m_Bones[track.boneIndex];
    bone.m_Position = key.translation;
    bone.m_Scale = key.scale;
    bone.m_Rotation = key.rotation;
  }
}

void Skeleton::PoseBindPose()
{
  if (m_Bones.empty())
    return;
  ApplyKeys();
  m_Bones.front().UpdateTransform(m_RootTransform, Math::Quaternion());
}
