// Blending samples into the bones, the weight fades and the Perlin noise.
#include "components/Animation.h"
#include "components/AnimationBlender.h"
#include "components/PerlinNoise.h"
#include "graphics/Bone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// A rotation by `angle` radians about y. Because all turns here share that axis, blending them can
// be followed on the angles alone.
Math::Quaternion Turn(float angle)
{
  return Math::Quaternion(0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2));
}

// A base pose of `count` bones resting at translation (1, 0, 0) and Turn(0.4).
Pose Rest(size_t count)
{
  Pose base(count);
  for (BonePose& entry : base)
    entry.AddSample(1.0f, Math::Point3D(1.0f, 0.0f, 0.0f), Turn(0.4f));
  return base;
}

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation.
void ExpectNear(const Math::Quaternion& a, const Math::Quaternion& b)
{
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
  EXPECT_NEAR(a.w, b.w, 1e-5f);
}

// The noise formula written out again in double precision.
double ReferenceNoise(int32_t n)
{
  // Unsigned, because the products below are meant to wrap around and signed overflow is undefined
  // in C++.
  const uint32_t u = static_cast<uint32_t>(n);
  const uint32_t m = u ^ (u << 13);
  // The mask keeps 31 bits, so the result lies above -1 and at most at 1. For n = 0 only the
  // subtraction remains: q is 1376312589, and 1 - q / 1073741824 is -0.28179098, the first value
  // in the table of MatchesTheFormula.
  const uint32_t q = (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0 - q / 1073741824.0;
}
double ReferenceSmoothed(double v)
{
  const int32_t n = static_cast<int32_t>(std::trunc(v));
  return ReferenceNoise(n - 1) / 4 + ReferenceNoise(n) / 2 + ReferenceNoise(n + 1) / 4;
}
double ReferencePerlin(double x)
{
  double total = 0;
  for (int o = 0; o < 4; ++o)
  {
    // Each octave doubles the frequency and halves the amplitude, so the sum stays within 1 + 0.5
    // + 0.25 + 0.125 = 1.875, the bound tested below.
    const double v = x * std::pow(2.0, o);
    const double g = (1 - std::cos((v - std::trunc(v)) * 3.141592653589793)) * 0.5;
    const double b = std::floor(v);
    total += (ReferenceSmoothed(b) * (1 - g) + ReferenceSmoothed(b + 1) * g) * std::pow(0.5, o);
  }
  return total;
}
}

TEST(PoseAssembly, WeightsShareTheBoneWithTheRestPose)
{
  const std::array<float, Animation::kPhaseCount> phases{};
  struct Case
  {
    const char* name;
    std::vector<PoseSample> samples;
    Math::Point3D t;
    Math::Quaternion r;
  };
  const Math::Quaternion rest = Turn(0.4f);
  const Math::Quaternion animated = Turn(1.2f);
  // Weights that sum to less than 1 leave the remainder to the rest pose: 0.5 * 1 + 0.5 * 5 = 3.
  // Larger sums are divided out, so 2 and 2 give (5 - 1) / 2 = 2 and the rest pose gets no share.
  // Rotations are folded in one after another from the identity, rest pose first: the angle goes
  // from 0 to 0.2, then halfway to 1.2, which is 0.7. Changing that order changes the result.
  const std::vector<Case> cases{
    {"weight 1 drives the bone exactly", {{1.0f, {5, 0, 0}, animated}}, {5, 0, 0}, animated},
    {"weight 0.5 averages with the rest pose",
     {{0.5f, {5, 0, 0}, animated}},
     {3, 0, 0},
     Math::Quaternion().Slerp(rest, 0.5f).Slerp(animated, 0.5f)},
    {"2 and 2 count as halves",
     {{2.0f, {5, 0, 0}, animated}, {2.0f, {-1, 4, 0}, rest}},
     {2, 2, 0},
     Math::Quaternion().Slerp(animated, 0.5f).Slerp(rest, 0.5f)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Pose pose(2);
    for (const PoseSample& s : c.samples)
      pose[1].AddSample(s.weight, s.translation, s.rotation);
    std::vector<Bone> bones(2);
    // The noise amount of 0.1 does not disturb these exact checks, since noise starts at bone 2
    // and there are only bones 0 and 1.
    Animation::AssemblePose(pose, Rest(2), bones, phases, 0.1f);
    EXPECT_EQ(bones[1].m_Position, c.t);
    ExpectNear(bones[1].m_Rotation, c.r);
    EXPECT_EQ(bones[0].m_Position, Math::Point3D(1, 0, 0)) << "an undriven bone rests";
    ExpectNear(bones[0].m_Rotation, rest);
  }
}

TEST(PoseAssembly, ZeroWeightKeepsTheBoneAndNoiseStartsAtBoneTwo)
{
  std::array<float, Animation::kPhaseCount> phases{};
  // Every phase differs, so a bone that reads its noise from the wrong place gives a wrong
  // rotation.
  for (size_t i = 0; i < phases.size(); ++i)
    phases[i] = 0.37f * static_cast<float>(i + 1);
  Pose pose(4);
  pose[3].AddSample(0.0f, Math::Point3D(9, 9, 9), Turn(1.0f));
  // One bone more than the pose has entries, to show that assembly stops at the end of the pose.
  std::vector<Bone> bones(5);
  bones[3].m_Position = Math::Point3D(7, 7, 7);
  bones[4].m_Position = Math::Point3D(6, 6, 6);
  Pose base = Rest(4);
  Animation::AssemblePose(pose, base, bones, phases, 0.1f);
  EXPECT_EQ(bones[3].m_Position, Math::Point3D(7, 7, 7)) << "weight 0 keeps last frame's values";
  EXPECT_EQ(bones[3].m_Rotation, Math::Quaternion());
  EXPECT_EQ(bones[4].m_Position, Math::Point3D(6, 6, 6)) << "a bone past the pose is left alone";
  ExpectNear(bones[1].m_Rotation, Turn(0.4f));
  // Bone 2: the rest rotation plus the noise of phases 3, 4, 5 and 6, normalised.
  Math::Quaternion expected = Turn(0.4f);
  // The rest rotation applies in full because bone 2 has no samples; the noise is added to the raw
  // components, which is why a normalisation has to follow.
  expected.x += static_cast<float>(ReferencePerlin(phases[3])) * 0.1f;
  expected.y += static_cast<float>(ReferencePerlin(phases[4])) * 0.1f;
  expected.z += static_cast<float>(ReferencePerlin(phases[5])) * 0.1f;
  expected.w += static_cast<float>(ReferencePerlin(phases[6])) * 0.1f;
  expected.Normalize();
  ExpectNear(bones[2].m_Rotation, expected);
  EXPECT_NEAR(bones[2].m_Rotation.Length(), 1.0f, 1e-5f);
}

TEST(PerlinNoise, MatchesTheFormula)
{
  struct Case
  {
    int32_t n;
    float value;
  };
  for (const Case& c : {Case{0, -0.28179098f}, Case{1, -0.22637305f}, Case{-1, 0.90012629f},
                        Case{7, 0.12306252f}, Case{100000, -0.14795164f}})
    EXPECT_NEAR(PerlinNoise::Noise(c.n), c.value, 1e-6f) << c.n;
  for (float x : {0.0f, 0.3f, 1.0f, 2.75f, 10.01f, 123.456f, -0.6f, -3.2f})
  {
    const float value = PerlinNoise::Sample(x);
    EXPECT_NEAR(value, ReferencePerlin(x), 1e-4) << x;
    EXPECT_LT(std::fabs(value), 1.875f);
  }
}

TEST(Blenders, EveryFadeEndsWithItsEndWeightWritten)
{
  LocalAnimation a;
  // Fades the weight from 1 to 0 over 1 s. The updates reach 0.5, 0.99 and 1.01, so only the third
  // ends the fade, and it must write exactly 0 rather than the overshot -0.01.
  AnimationBlender out(&a, 1.0f, 0.0f, 1.0f);
  EXPECT_FALSE(out.Update(0.5f));
  EXPECT_FLOAT_EQ(a.Weight, 0.5f);
  EXPECT_FALSE(out.Update(0.49f));
  EXPECT_GT(a.Weight, 0.0f);
  EXPECT_TRUE(out.Update(0.02f));
  EXPECT_EQ(a.Weight, 0.0f) << "a blend-out ends at weight 0";
  // A fade to another weight ends there too, from a frame that overshoots.
  LocalAnimation half;
  AnimationBlender toHalf(&half, 1.0f, 0.5f, 0.3f);
  EXPECT_TRUE(toHalf.Update(0.7f));
  EXPECT_EQ(half.Weight, 0.5f);

  LocalAnimation from;
  LocalAnimation to;
  to.Weight = 0.0f;
  CrossFadeBlend fade(&from, &to, 1.0f);
  EXPECT_FALSE(fade.Update(0.25f));
  EXPECT_FLOAT_EQ(from.Weight, 0.75f);
  EXPECT_FLOAT_EQ(to.Weight, 0.25f);
  EXPECT_TRUE(fade.Update(0.8f));
  EXPECT_EQ(from.Weight, 0.0f);
  EXPECT_EQ(to.Weight, 1.0f);
  EXPECT_TRUE(fade.RefersTo(&from) && fade.RefersTo(&to) && !out.RefersTo(&to));

  // No duration: over at once with the end weight set, no division by zero.
  LocalAnimation b;
  AnimationBlender instant(&b, 1.0f, 0.0f, 0.0f);
  EXPECT_TRUE(instant.Update(0.0f));
  EXPECT_EQ(b.Weight, 0.0f);
  // The fade before left the weights at 0 and 1, the very values expected below, so they are put
  // back to make sure the instant fade writes them.
  from.Weight = 1.0f;
  to.Weight = 0.0f;
  CrossFadeBlend instantFade(&from, &to, 0.0f);
  EXPECT_TRUE(instantFade.Update(0.0f));
  EXPECT_EQ(from.Weight, 0.0f);
  EXPECT_EQ(to.Weight, 1.0f);
}
