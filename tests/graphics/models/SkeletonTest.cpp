// Posing skeletons: how bone transforms compose down the hierarchy, the
// first keys of the first clip, and copies of bone lists.
#include "graphics/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The tests set up bones by hand, call UpdateTransform or ApplyKeys, and read the result back,
// mostly through this helper. Sending the origin through a bone's global matrix gives the place
// where the bone sits; another point also shows its rotation and scale.
Math::Point3D Transform(const Math::Matrix4x4& matrix, float x, float y, float z)
{
  return Math::MatrixTransformPoint(matrix, Math::Point3D(x, y, z));
}

// The tolerance allows for float rounding, since quarter turns do not come out exact.
void ExpectPoint(const Math::Point3D& point, float x, float y, float z)
{
  EXPECT_NEAR(point.x, x, 1e-5f);
  EXPECT_NEAR(point.y, y, 1e-5f);
  EXPECT_NEAR(point.z, z, 1e-5f);
}

// Bones 0 <- 1 <- 2 and 0 <- 3, linked as the mesh reader links them.
Skeleton Chain()
{
  Skeleton skeleton;
  // The list gets its full size before any link is made: growing it later could move the bones and
  // leave the pointers dangling.
  skeleton.m_Bones.resize(4);
  // -1 marks the bone without a parent.
  const int parents[4] = {-1, 0, 1, 0};
  for (size_t i = 0; i < 4; ++i)
    if (parents[i] >= 0)
    {
      skeleton.m_Bones[i].m_Parent = &skeleton.m_Bones[static_cast<size_t>(parents[i])];
      // Children are added in index order, so bone 0 lists 1 and then 3; the copy test compares
      // that order.
      skeleton.m_Bones[i].m_Parent->m_Children.push_back(&skeleton.m_Bones[i]);
    }
  // The links point into this skeleton's own list, so handing it out by value needs them to stay
  // right, which the copy test below checks for copies.
  return skeleton;
}
}

TEST(Skeleton, ChildTranslationComposesWithTheParentMatrix)
{
  Bone bone;
  bone.m_Position = Math::Point3D(1, 0, 0);
  bone.UpdateTransform(Math::MatrixTranslation(Math::Point3D(0, 2, 0)), Math::Quaternion());
  ExpectPoint(Transform(bone.m_GlobalMatrix, 0, 0, 0), 1, 2, 0);
  // The translation is in the fourth row of the matrix, m[3][0] to m[3][2].
  EXPECT_EQ(bone.m_GlobalMatrix.m[3][0], 1.0f);
  EXPECT_EQ(bone.m_GlobalMatrix.m[3][1], 2.0f);
}

TEST(Skeleton, GlobalRotationAppliesTheBonesOwnRotationFirst)
{
  // This constructor takes an axis and an angle in degrees.
  const Math::Quaternion aboutY(Math::Vector3D(0, 1, 0), 90.0f);
  const Math::Quaternion aboutX(Math::Vector3D(1, 0, 0), 90.0f);
  Bone bone;
  bone.m_Rotation = aboutX;
  bone.UpdateTransform(Math::Matrix4x4(), aboutY);
  // The left factor is applied first: the bone's own turn, then its parent's. Swapping the two
  // changes the result.
  const Math::Quaternion expected = aboutX * aboutY;
  EXPECT_NEAR(bone.m_GlobalRotation.x, expected.x, 1e-6f);
  EXPECT_NEAR(bone.m_GlobalRotation.y, expected.y, 1e-6f);
  EXPECT_NEAR(bone.m_GlobalRotation.z, expected.z, 1e-6f);
  EXPECT_NEAR(bone.m_GlobalRotation.w, expected.w, 1e-6f);
  // The other order is another rotation: the test tells them apart.
  const Math::Quaternion other = aboutY * aboutX;
  // Both products have components of size 0.5, but z has the opposite sign, so the sum is about 1,
  // well above the limit.
  EXPECT_GT(std::fabs(other.x - expected.x) + std::fabs(other.y - expected.y) +
              std::fabs(other.z - expected.z),
            0.1f);
  // Turning by the global rotation is turning about x and then about y.
  const Math::Vector3D up = bone.m_GlobalRotation.RotateVector(Math::Vector3D(0, 1, 0));
  // About x, (0,1,0) turns to (0,0,1), and about y that turns to (1,0,0). The other order would
  // end at (0,0,1).
  const Math::Vector3D viaSteps = aboutY.RotateVector(aboutX.RotateVector(Math::Vector3D(0, 1, 0)));
  EXPECT_NEAR(up.x, viaSteps.x, 1e-5f);
  EXPECT_NEAR(up.y, viaSteps.y, 1e-5f);
  EXPECT_NEAR(up.z, viaSteps.z, 1e-5f);
}

TEST(Skeleton, UpdateReachesEveryDescendantOfBoneZeroAndNoOtherBone)
{
  Skeleton skeleton = Chain();
  // Linked to nothing, so the update must leave its matrix as it was built.
  Bone loose;
  skeleton.m_Bones[0].m_Position = Math::Point3D(0, 0, 1);
  skeleton.m_Bones[1].m_Position = Math::Point3D(1, 0, 0);
  skeleton.m_Bones[1].m_Rotation = Math::Quaternion(Math::Vector3D(0, 0, 1), 90.0f);
  skeleton.m_Bones[2].m_Position = Math::Point3D(1, 0, 0);
  skeleton.m_Bones[3].m_Scale = Math::Vector3D(3, 3, 3);
  skeleton.m_RootTransform = Math::MatrixTranslation(Math::Point3D(10, 0, 0));
  // Only bone 0 is updated by hand, with the root transform in the place of a parent matrix; the
  // others must be reached through the child links.
  skeleton.m_Bones[0].UpdateTransform(skeleton.m_RootTransform, Math::Quaternion());

  ExpectPoint(Transform(skeleton.m_Bones[0].m_GlobalMatrix, 0, 0, 0), 10, 0, 1);
  ExpectPoint(Transform(skeleton.m_Bones[1].m_GlobalMatrix, 0, 0, 0), 11, 0, 1);
  // Bone 2 sits one along bone 1's x, which bone 1's quarter turn about z points along y.
  ExpectPoint(Transform(skeleton.m_Bones[2].m_GlobalMatrix, 0, 0, 0), 11, 1, 1);
  // Bone 3 hangs on bone 0, so bone 1 has no effect on it: its scale takes x from 1 to 3, and bone
  // 0 adds (10,0,1).
  ExpectPoint(Transform(skeleton.m_Bones[3].m_GlobalMatrix, 1, 0, 0), 13, 0, 1);
  // Bones 0 and 2 have no rotation of their own, so bone 2 ends with exactly bone 1's.
  EXPECT_NEAR(skeleton.m_Bones[2].m_GlobalRotation.z, skeleton.m_Bones[1].m_Rotation.z, 1e-6f);
  EXPECT_EQ(loose.m_GlobalMatrix.m[3][0], 0.0f);
}

TEST(Skeleton, ApplyKeysCopiesTheFirstKeysOfTheFirstClipOnly)
{
  Skeleton skeleton = Chain();
  skeleton.m_Bones[3].m_Position = Math::Point3D(7, 7, 7);
  // Without clips nothing changes.
  skeleton.ApplyKeys();
  EXPECT_EQ(skeleton.m_Bones[3].m_Position, Math::Point3D(7, 7, 7));

  Keyframe first;
  first.translation = Math::Point3D(1, 2, 3);
  first.scale = Math::Vector3D(2, 2, 2);
  // The four numbers are x, y, z and w, here a half turn about y.
  first.rotation = Math::Quaternion(0, 1, 0, 0);
  Keyframe later;
  later.translation = Math::Point3D(9, 9, 9);
  AnimationClip clip;
  // Each track is a bone index and its keys: bone 1 has two, bone 2 none, and 99 lies beyond the
  // four bones.
  clip.tracks = {{1, {first, later}}, {2, {}}, {99, {later}}};
  AnimationClip second;
  // If this clip counted, bone 3 would move from (7,7,7) to (9,9,9).
  second.tracks = {{3, {later}}};
  skeleton.m_Clips = {clip, second};
  skeleton.ApplyKeys();

  EXPECT_EQ(skeleton.m_Bones[1].m_Position, Math::Point3D(1, 2, 3));
  EXPECT_EQ(skeleton.m_Bones[1].m_Scale, Math::Vector3D(2, 2, 2));
  EXPECT_EQ(skeleton.m_Bones[1].m_Rotation.y, 1.0f);
  // A track without keys and a bone the skeleton lacks are passed over; the
  // second clip does not count.
  EXPECT_EQ(skeleton.m_Bones[2].m_Position, Math::Point3D(0, 0, 0));
  EXPECT_EQ(skeleton.m_Bones[3].m_Position, Math::Point3D(7, 7, 7));
}

TEST(Skeleton, CopiesPointIntoTheirOwnBones)
{
  Skeleton original = Chain();
  original.m_Bones[2].m_Name = "Tip";
  // Copying the pointers as they are would leave the new bones linked to those of the original.
  const Skeleton copy = original;
  for (size_t i = 0; i < 4; ++i)
  {
    const Bone& bone = copy.m_Bones[i];
    if (bone.m_Parent)
    {
      EXPECT_GE(bone.m_Parent, &copy.m_Bones.front());
      EXPECT_LE(bone.m_Parent, &copy.m_Bones.back());
    }
    for (const Bone* child : bone.m_Children)
      EXPECT_EQ(child->m_Parent, &bone);
  }
  EXPECT_EQ(copy.m_Bones[2].m_Parent, &copy.m_Bones[1]);
  // The copy is const, so its bones have const addresses, while the child list holds plain
  // pointers; the cast only makes the two comparable.
  EXPECT_EQ(copy.m_Bones[0].m_Children, (std::vector<Bone*>{const_cast<Bone*>(&copy.m_Bones[1]),
                                                            const_cast<Bone*>(&copy.m_Bones[3])}));

  std::vector<Bone> bones;
  Skeleton::CopyBones(original.m_Bones, bones);
  // Destroys the source bones first, so the update below can work only through links inside the
  // new list.
  original.m_Bones.clear();
  bones[0].m_Position = Math::Point3D(0, 5, 0);
  bones[0].UpdateTransform(Math::Matrix4x4(), Math::Quaternion());
  // Bones 1 and 2 have no offset, so bone 2 reaches y = 5 only if the update passes from 0 through
  // 1 to 2.
  ExpectPoint(Transform(bones[2].m_GlobalMatrix, 0, 0, 0), 0, 5, 0);
  EXPECT_EQ(bones[2].m_Name, "Tip");
}
