#include "graphics/Bone.h"

#include <utility>

Math::Matrix4x4 Bone::GetLocalMatrix() const
{
  return Math::MatrixTransformation(m_Position, m_Scale, m_Rotation);
}

void Bone::UpdateTransform(const Math::Matrix4x4& parentMatrix,
                           const Math::Quaternion& parentRotation)
{
  m_GlobalMatrix = Math::MatrixMultiply(GetLocalMatrix(), parentMatrix);
  m_GlobalRotation = m_Rotation * parentRotation;

  // Depth first, each bone's children in list order: the stack holds the
  // children still to visit with the bone whose child list named them, the
  // last pushed first, so they are pushed in reverse.
  std::vector<std::pair<Bone*, const Bone*>> pending;
  for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child)
    pending.emplace_back(*child, this);
  while (!pending.empty())
  {
    Bone* bone = pending.back().first;
    const Bone& parent = *pending.back().second;
    pending.pop_back();
    bone->m_GlobalMatrix = Math::MatrixMultiply(bone->GetLocalMatrix(), parent.m_GlobalMatrix);
    bone->m_GlobalRotation = bone->m_Rotation * parent.m_GlobalRotation;
    for (auto child = bone->m_Children.rbegin(); child != bone->m_Children.rend(); ++child)
      pending.emplace_back(*child, bone);
  }
}
