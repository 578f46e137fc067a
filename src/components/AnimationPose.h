#pragma once
#include "math/Point3D.h"
#include "math/Quaternion.h"

#include <vector>

// What one playing animation contributes to one bone in one frame.
struct PoseSample
{
  float weight = 0.0f;
  Math::Point3D translation;
  Math::Quaternion rotation;
};

// One bone's record of a pose: the assembled local values and this frame's
// samples, in the order the animations were stepped.
struct BonePose
{
  Math::Point3D translation;
  Math::Quaternion rotation;
  std::vector<PoseSample> samples;
  bool touched = false;

  void Reset()
  {
    samples.clear();
    touched = false;
  }
  void AddSample(float weight, const Math::Point3D& t, const Math::Quaternion& r)
  {
    samples.push_back(PoseSample{weight, t, r});
    touched = true;
  }
};

using Pose = std::vector<BonePose>;
