// Stepping one playing clip: time, looping, oscillation, loop ranges, key
// search and interpolation, mirroring and the degenerate clips.
#include "components/PlayableAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
Keyframe Key(float time, float x, const Math::Quaternion& rotation = Math::Quaternion())
{
  Keyframe key;
  key.time = time;
  key.translation = Math::Point3D(x, 0.0f, 0.0f);
  key.rotation = rotation;
  return key;
}

// Keys at 0, 0.5 and 1 whose translation x is 0, 10 and 20.
const std::vector<Keyframe>& ThreeKeys()
{
  // Static because bindings store the address of the key vector; a temporary would leave every
  // animation built on it with a dangling pointer.
  static const std::vector<Keyframe> keys{Key(0.0f, 0.0f), Key(0.5f, 10.0f), Key(1.0f, 20.0f)};
  return keys;
}

// The single track drives bone 0. The binding points at the caller's `keys`, so that vector must
// outlive the returned animation.
LocalAnimation Playing(const std::vector<Keyframe>& keys, float duration)
{
  LocalAnimation animation;
  animation.m_Duration = duration;
  animation.m_Bindings.push_back(TrackBinding{&keys, 0});
  return animation;
}

// Steps with each dt in turn; the result of the last step.
bool StepAll(PlayableAnimation& animation, Pose& pose, const std::vector<float>& steps)
{
  bool finished = false;
  for (float dt : steps)
  {
    // Step adds its sample to whatever the pose already holds, so the entries are emptied before
    // each step. Without this the table's check for exactly one sample would fail after two steps.
    for (BonePose& entry : pose)
      entry.Reset();
    finished = animation.Step(dt, pose);
  }
  return finished;
}
}

// One row of the step table: a clip over ThreeKeys, the settings made before the first step, and
// the state expected after the last one.
struct StepCase
{
  std::string name;
  float duration;
  std::function<void(PlayableAnimation&)> setUp;
  std::vector<float> steps;
  bool finished;
  float time;      // after the steps
  float duration2; // the duration after the steps
  float sampleX;   // the sampled translation x (when not finished)
};

TEST(ClipStep, TheStepTable)
{
  const auto none = [](PlayableAnimation&) {};
  // Loop range 0.25 to 0.75 of 4 s, traced: three 1 s steps reach 3.0, which is 0.75 of the clip
  // and samples 15.625. The next 0.5 s passes that end, so the time returns to 0 and the duration
  // becomes (0.75 - 0.25) * 4 = 2. One more second is halfway through the range, position 0.25 +
  // 0.5 * 0.5 = 0.5, which is the middle key's 10.
  const std::vector<StepCase> cases{
    // clang-format off
    {"duration 2 reaches the middle key after 1 s", 2.0f, none, {0.5f, 0.5f}, false, 1.0f, 2.0f, 10.0f},
    {"not looping: finishes when the time passes the duration", 1.0f, none, {0.6f, 0.6f}, true, 1.2f, 1.0f, 0.0f},
    {"exactly at the duration still plays the last key", 1.0f, none, {0.5f, 0.5f}, false, 1.0f, 1.0f, 20.0f},
    {"looping restarts at 0, the overshoot dropped", 1.0f, [](PlayableAnimation& a) { a.Loop(true); },
     {0.6f, 0.6f}, false, 0.0f, 1.0f, 0.0f},
    {"oscillating jumps to the end and runs back", 1.0f, [](PlayableAnimation& a) { a.Oscillate(); },
     {0.6f, 0.6f}, false, 1.0f, 1.0f, 20.0f},
    {"oscillating runs back", 1.0f, [](PlayableAnimation& a) { a.Oscillate(); }, {0.6f, 0.6f, 0.5f},
     false, 0.5f, 1.0f, 10.0f},
    {"oscillating turns forward again at 0", 1.0f, [](PlayableAnimation& a) { a.Oscillate(); },
     {0.6f, 0.6f, 0.5f, 0.6f}, false, 0.0f, 1.0f, 0.0f},
    {"paused keeps its time", 2.0f, [](PlayableAnimation& a) { a.Pause(); }, {0.5f, 0.5f}, false, 0.0f, 2.0f, 0.0f},
    {"loop range: the first pass plays to the range's end", 4.0f,
     [](PlayableAnimation& a) { a.LoopRange(0.25f, 0.75f); }, {1.0f, 1.0f, 1.0f}, false, 3.0f, 4.0f, 15.625f},
    {"loop range: then the range's duration from its start", 4.0f,
     [](PlayableAnimation& a) { a.LoopRange(0.25f, 0.75f); }, {1.0f, 1.0f, 1.0f, 0.5f}, false, 0.0f, 2.0f, 4.375f},
    {"loop range: and only the range", 4.0f, [](PlayableAnimation& a) { a.LoopRange(0.25f, 0.75f); },
     {1.0f, 1.0f, 1.0f, 0.5f, 1.0f}, false, 1.0f, 2.0f, 10.0f},
    {"an empty loop range keeps the duration and holds its point", 4.0f,
     [](PlayableAnimation& a) { a.LoopRange(0.5f, 0.5f); }, {1.0f, 1.0f, 0.5f, 1.5f}, false, 1.5f, 4.0f, 10.0f},
    {"zero duration finishes at once", 0.0f, [](PlayableAnimation& a) { a.Loop(true); }, {0.0f}, true, 0.0f, 0.0f,
     0.0f},
    // clang-format on
  };
  for (const StepCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    LocalAnimation animation = Playing(ThreeKeys(), c.duration);
    c.setUp(animation);
    Pose pose(1);
    EXPECT_EQ(StepAll(animation, pose, c.steps), c.finished);
    EXPECT_NEAR(animation.m_Time, c.time, 1e-5f);
    EXPECT_NEAR(animation.m_Duration, c.duration2, 1e-5f);
    // The step that finishes a clip must not write to the pose, so there is no sample to compare
    // and the row's sampleX is not read.
    if (c.finished)
    {
      EXPECT_FALSE(pose[0].touched);
      EXPECT_TRUE(pose[0].samples.empty());
      continue;
    }
    ASSERT_EQ(pose[0].samples.size(), 1u);
    EXPECT_NEAR(pose[0].samples[0].translation.x, c.sampleX, 1e-4f);
    EXPECT_TRUE(pose[0].touched);
  }
}

TEST(ClipStep, LeavingALoopRangeKeepsTheClipPosition)
{
  LocalAnimation animation = Playing(ThreeKeys(), 4.0f);
  animation.LoopRange(0.25f, 0.75f);
  Pose pose(1);
  // Ends 1 s into the applied range of 2 s, so the clip position is 0.25 + 0.5 * 0.5 = 0.5.
  StepAll(animation, pose, {1.0f, 1.0f, 1.0f, 0.5f, 1.0f});
  ASSERT_TRUE(animation.m_RangeApplied);
  EXPECT_NEAR(animation.GetClipPosition(), 0.5f, 1e-6f);
  // Ending the loop also drops the range and converts both values back to the whole clip: the
  // duration 2 / (0.75 - 0.25) = 4 and the time 0.5 * 4 = 2, so the pose does not jump.
  animation.Loop(false);
  EXPECT_NEAR(animation.m_Duration, 4.0f, 1e-5f);
  EXPECT_NEAR(animation.m_Time, 2.0f, 1e-5f);
  EXPECT_FALSE(animation.m_RangeApplied);
  EXPECT_FALSE(animation.m_Loop);
  EXPECT_EQ(animation.m_RangeStart, PlayableAnimation::kNoRange);
  // The whole clip again: it finishes after its end.
  EXPECT_FALSE(StepAll(animation, pose, {1.5f}));
  // The time went from 2 to 3.5 in the step before, still within 4; this one takes it to 4.5 and
  // past the end.
  EXPECT_TRUE(StepAll(animation, pose, {1.0f}));
}

TEST(ClipStep, SettersClampAndKeepTheRelativePosition)
{
  LocalAnimation animation = Playing(ThreeKeys(), 2.0f);
  // The setters return the animation itself so that calls can be chained. SetTime clamps to the
  // range from 0 to the duration, here 0 to 2.
  EXPECT_EQ(animation.SetTime(-1.0f), &animation);
  EXPECT_EQ(animation.m_Time, 0.0f);
  animation.SetTime(5.0f);
  EXPECT_EQ(animation.m_Time, 2.0f);
  // Time 1 of 2 is halfway, so the new duration of 4 moves the time to 2.
  animation.SetTime(1.0f)->SetDuration(4.0f);
  EXPECT_EQ(animation.m_Time, 2.0f);
  EXPECT_EQ(animation.m_Duration, 4.0f);
  // From no duration there is no position to keep: no NaN.
  animation.m_Duration = 0.0f;
  animation.SetDuration(3.0f);
  EXPECT_EQ(animation.m_Time, 0.0f);
  animation.Oscillate()->Loop(false);
  EXPECT_TRUE(animation.m_Oscillate) << "without a range only the loop is cleared";
  EXPECT_FALSE(animation.m_Loop);
}

TEST(ClipStep, InterpolationIsCatmullRomForTranslationsAndSlerpForRotations)
{
  // A turn of 1 radian about y, since a quaternion holds the half angle. Halfway from the identity
  // is a turn of 0.5, hence the sin(0.25) and cos(0.25) expected at the end.
  const Math::Quaternion turned(0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f));
  const std::vector<Keyframe> keys{Key(0.0f, 0.0f), Key(0.5f, 10.0f, turned), Key(1.0f, 20.0f)};
  struct Case
  {
    float u;
    float x;
  };
  // At u = 0.25 the spline runs through P0 = P1 = 0, P2 = 10, P3 = 20 at s = 0.5.
  for (const Case& c :
       {Case{0.0f, 0.0f}, Case{0.25f, 4.375f}, Case{0.5f, 10.0f}, Case{0.75f, 15.625f},
        Case{1.0f, 20.0f}, Case{1.5f, 20.0f}, Case{-0.25f, 0.625f}})
  {
    SCOPED_TRACE(c.u);
    Math::Point3D t;
    Math::Quaternion r;
    // With s = 0.5 the spline gives 0.5 * (10 * 0.5 + 20 * 0.25 - 10 * 0.125) = 4.375, not the 5
    // of a straight line. Past the last key the value holds at 20, but before the first key the
    // first segment is carried on: u = -0.25 is s = -0.5 and gives 0.625.
    PlayableAnimation::Sample(keys, c.u, t, r);
    EXPECT_NEAR(t.x, c.x, 1e-4f);
  }
  Math::Point3D t;
  Math::Quaternion r;
  PlayableAnimation::Sample(keys, 0.25f, t, r);
  const Math::Quaternion half = Math::Quaternion().Slerp(turned, 0.5f);
  EXPECT_NEAR(r.y, half.y, 1e-5f);
  EXPECT_NEAR(r.y, std::sin(0.25f), 1e-5f);
  EXPECT_NEAR(r.w, std::cos(0.25f), 1e-5f);
}

TEST(ClipStep, DegenerateTracksHoldAKeyOrDriveNothing)
{
  const std::vector<Keyframe> one{Key(0.3f, 7.0f)};
  const std::vector<Keyframe> none;
  const std::vector<Keyframe> sameTimes{Key(0.5f, 1.0f), Key(0.5f, 2.0f), Key(0.5f, 3.0f)};
  LocalAnimation animation;
  animation.m_Duration = 1.0f;
  // Besides the three tracks under test, the last binding names bone 7, which lies past the pose
  // of three entries made below and has to be skipped.
  animation.m_Bindings = {TrackBinding{&one, 0}, TrackBinding{&none, 1},
                          TrackBinding{&sameTimes, 2}, TrackBinding{&one, 7}};
  // The steps add up to times 0, 0.2 and 0.7, so the single key at 0.3 and the equal keys at 0.5
  // are sampled from both sides.
  for (float dt : {0.0f, 0.2f, 0.5f})
  {
    Pose pose(3);
    ASSERT_FALSE(animation.Step(dt, pose));
    ASSERT_EQ(pose[0].samples.size(), 1u);
    EXPECT_EQ(pose[0].samples[0].translation.x, 7.0f) << "one key holds";
    EXPECT_FALSE(pose[1].touched) << "no keys drive nothing";
    ASSERT_EQ(pose[2].samples.size(), 1u);
    const PoseSample& s = pose[2].samples[0];
    // Equal key times make a segment of length 0; dividing by it would give NaN or infinity in the
    // pose.
    EXPECT_TRUE(std::isfinite(s.translation.x) && std::isfinite(s.rotation.x) &&
                std::isfinite(s.rotation.w));
  }
  // Before the equal times the segment of no length gives its later key.
  Math::Point3D t;
  Math::Quaternion r;
  PlayableAnimation::Sample(sameTimes, 0.0f, t, r);
  EXPECT_EQ(t.x, 2.0f);
}

TEST(ClipStep, MirroringNegatesTheAxisAndW)
{
  Keyframe key = Key(0.0f, 0.0f, Math::Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
  key.translation = Math::Point3D(1.0f, 2.0f, 3.0f);
  const std::vector<Keyframe> keys{key};
  struct Case
  {
    int x, y, z;
    Math::Point3D t;
    Math::Quaternion r;
  };
  // Each mirrored axis negates its translation and rotation components and flips w once, so two
  // axes leave w positive and three make it negative. The 5 shows that a nonzero value other than
  // 1 also switches an axis on.
  const std::vector<Case> cases{
    {1, 0, 0, {-1, 2, 3}, {-0.1f, 0.2f, 0.3f, -0.9f}},
    {0, 1, 0, {1, -2, 3}, {0.1f, -0.2f, 0.3f, -0.9f}},
    {0, 0, 5, {1, 2, -3}, {0.1f, 0.2f, -0.3f, -0.9f}},
    {1, 1, 0, {-1, -2, 3}, {-0.1f, -0.2f, 0.3f, 0.9f}},
    {1, 1, 1, {-1, -2, -3}, {-0.1f, -0.2f, -0.3f, -0.9f}},
  };
  for (const Case& c : cases)
  {
    LocalAnimation animation = Playing(keys, 1.0f);
    EXPECT_EQ(animation.Mirror(c.x, c.y, c.z), &animation);
    Pose pose(1);
    animation.Step(0.1f, pose);
    ASSERT_EQ(pose[0].samples.size(), 1u);
    // The track has one key, so the sample is that key with only signs changed. The rotation is
    // not of unit length (its squares add up to 0.95), and the checks below expect it back without
    // normalisation.
    const PoseSample& s = pose[0].samples[0];
    EXPECT_EQ(s.translation, c.t);
    EXPECT_FLOAT_EQ(s.rotation.x, c.r.x);
    EXPECT_FLOAT_EQ(s.rotation.y, c.r.y);
    EXPECT_FLOAT_EQ(s.rotation.z, c.r.z);
    EXPECT_FLOAT_EQ(s.rotation.w, c.r.w);
  }
}
