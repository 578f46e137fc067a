#pragma once
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <string>
#include <vector>

// One pose of one bone at a time.  Parts a key record of a file leaves out
// keep these defaults.
struct Keyframe
{
  float time = 0.0f;
  Math::Point3D translation;
  Math::Vector3D scale = Math::Vector3D(1.0f, 1.0f, 1.0f);
  Math::Quaternion rotation;
};

// The keys of one bone of a mesh file's clip, in ascending time as stored.
struct AnimationTrack
{
  // Index into the skeleton's bone list.
  uint32_t boneIndex = 0;
  std::vector<Keyframe> keys;
};

// A clip a mesh file carries; animation players find it by exact name.
struct AnimationClip
{
  std::string name;
  std::vector<AnimationTrack> tracks;
};
