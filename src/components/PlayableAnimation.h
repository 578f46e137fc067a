#pragma once
#include "components/AnimationPose.h"
#include "core/ObjectLife.h"
#include "graphics/AnimationClip.h"
#include "graphics/AnimationSet.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class Animation;
namespace Meta
{
class Data;
}

// A track and the bone of the skinned mesh's skeleton that its keys drive.
struct TrackBinding
{
  const std::vector<Keyframe>* keys = nullptr;
  uint32_t bone = 0;
  // The bone index the track itself names (for Swap); UINT32_MAX for
  // tracks of animation files, which name their bone.
  uint32_t trackBone = std::numeric_limits<uint32_t>::max();
};

// One playing clip: its position, duration, blend weight, looping,
// oscillation, loop range, mirroring and bindings.  Every setter returns the
// animation itself so that script calls can be chained.
class PlayableAnimation
{
public:
  // A loop range bound at this value means "no range".
  static constexpr float kNoRange = std::numeric_limits<float>::max();

  PlayableAnimation() = default;
  PlayableAnimation(const PlayableAnimation&) = default;
  PlayableAnimation& operator=(const PlayableAnimation&) = default;
  virtual ~PlayableAnimation() = default;
  virtual const Meta::Data* GetType() const;

  PlayableAnimation* Play();
  PlayableAnimation* Pause();
  // time = t, clamped to [0, duration].
  PlayableAnimation* SetTime(float t);
  // Keeps the relative position in the clip.
  PlayableAnimation* SetDuration(float d);
  // Clearing the loop also leaves a loop range, keeping the clip position.
  PlayableAnimation* Loop(bool loop);
  // Fractions of the clip; sets the loop.  The range is entered when the
  // first pass reaches its end.
  PlayableAnimation* LoopRange(float start, float end);
  // Loops forwards and backwards in turn.
  PlayableAnimation* Oscillate();
  // Non-zero mirrors across the plane normal to that axis.
  PlayableAnimation* Mirror(int x, int y, int z);

  // Advances by dt and appends one sample per keyed binding to the pose
  // entry of its bone (bindings past the pose are skipped).  True when the
  // animation has finished; it then adds nothing.  An animation without a
  // positive duration finishes at its first step.
  bool Step(float dt, Pose& pose);

  // The values of a track at clip position u: Catmull-Rom through the
  // translations of the keys around u, Slerp between the rotations.  Before
  // the first key the first segment is extrapolated; after the last key the
  // last key holds; a segment of no length gives its later key.  Keys must
  // not be empty.
  static void Sample(const std::vector<Keyframe>& keys, float u, Math::Point3D& translation,
                     Math::Quaternion& rotation);

  // The current clip position (0 to 1; within the range once it is entered).
  float GetClipPosition() const;

  // The animation's life, which the references scripts hold of it ask: it
  // ends when the animation is deleted (by its Animation component or with
  // it), so that a script that kept one gets an error, not freed memory.
  const Util::ObjectLife& GetObjectLife() const { return m_ObjectLife; }

  Animation* m_Owner = nullptr;
  float m_Time = 0.0f;
  float m_Duration = 0.0f;
  float Weight = 1.0f;
  bool m_Loop = false;
  bool m_Oscillate = false;
  bool m_Forward = true;
  bool m_RangeApplied = false;
  float m_RangeStart = kNoRange;
  float m_RangeEnd = kNoRange;
  bool m_MirrorX = false;
  bool m_MirrorY = false;
  bool m_MirrorZ = false;
  bool m_Paused = false;
  std::vector<TrackBinding> m_Bindings;

private:
  Util::ObjectLife m_ObjectLife;

  bool HasRange() const { return m_RangeEnd < kNoRange; }
  bool Backwards() const { return m_Oscillate && !m_Forward; }
};

// A clip of a model, played by bone index.
class LocalAnimation : public PlayableAnimation
{
public:
  const Meta::Data* GetType() const override;

  LocalAnimation* SetName(const std::string& name);
  // Exchanges the bones driven by the last binding whose track names boneA
  // and the last whose track names boneB (names looked up in the owner's
  // skinned mesh skeleton); a second Swap exchanges them back.
  LocalAnimation* Swap(const std::string& boneA, const std::string& boneB);

  // Appends one binding per track of the clip.
  void BindClip(const AnimationClip& clip);

  const AnimationClip* m_Clip = nullptr;
  std::string m_Name;
};

// A clip of an animation file; its tracks name their bones, and Bind says
// which bone each drives.
class GlobalAnimation : public PlayableAnimation
{
public:
  const Meta::Data* GetType() const override;

  // Binds every track named `track` to the first bone named `bone`.
  GlobalAnimation* Bind(const std::string& bone, const std::string& track);

  const GlobalAnimationClip* m_Clip = nullptr;
};
