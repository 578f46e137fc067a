/*
 * Moves playing clips through time and turns their keys into weighted samples for the bones of a
 * pose. Step advances the time, handles the end of a pass (finish, loop, turn round or enter the
 * loop range), converts the time to a clip position and samples each binding there. Time divided
 * by duration is the position within the current pass, so code that changes the duration must also
 * adjust the time. The derived classes differ in how they fill the bindings.
 */
#include "components/PlayableAnimation.h"

#include "components/Animation.h"
#include "graphics/Bone.h"
#include "reflection/Registrar.h"

#include <algorithm>

PlayableAnimation* PlayableAnimation::Play()
{
  m_Paused = false;
  return this;
}

PlayableAnimation* PlayableAnimation::Pause()
{
  m_Paused = true;
  return this;
}

PlayableAnimation* PlayableAnimation::SetTime(float t)
{
  m_Time = t;
  if (m_Time > m_Duration)
    m_Time = m_Duration;
  if (m_Time < 0.0f)
    m_Time = 0.0f;
  return this;
}

PlayableAnimation* PlayableAnimation::SetDuration(float d)
{
  // Without a duration there is no relative position to keep.
  m_Time = m_Duration > 0.0f ? m_Time / m_Duration * d : 0.0f;
  // Stored after the time, which is rescaled with the old duration: 1 of 4 becomes 2 of 8.
  m_Duration = d;
  return this;
}

PlayableAnimation* PlayableAnimation::Loop(bool loop)
{
  m_Loop = loop;
  if (loop || !HasRange())
    return this;
  if (m_RangeApplied)
  {
    // Back to the whole clip at the same clip position.
    const float length = m_RangeEnd - m_RangeStart;
    // Entering the range cut the duration to the range's share, and this undoes it. With range
    // 0.25 to 0.75 of a clip of 4, the duration is 2, and time 1 becomes 4 * (0.5 * 0.5 + 0.25) =
    // 2. A range of no length left the duration alone, so only the time is placed.
    if (length != 0.0f)
    {
      const float relative = m_Duration > 0.0f ? m_Time / m_Duration : 0.0f;
      m_Duration = m_Duration / length;
      m_Time = m_Duration * (relative * length + m_RangeStart);
    }
    else
      m_Time = m_Duration * m_RangeStart;
    m_RangeApplied = false;
  }
  m_Oscillate = false;
  m_Forward = true;
  m_RangeStart = m_RangeEnd = kNoRange;
  return this;
}

PlayableAnimation* PlayableAnimation::LoopRange(float start, float end)
{
  m_RangeStart = start;
  m_RangeEnd = end;
  m_Loop = true;
  return this;
}

PlayableAnimation* PlayableAnimation::Oscillate()
{
  m_Loop = true;
  m_Oscillate = true;
  m_Forward = true;
  return this;
}

PlayableAnimation* PlayableAnimation::Mirror(int x, int y, int z)
{
  m_MirrorX = x != 0;
  m_MirrorY = y != 0;
  m_MirrorZ = z != 0;
  return this;
}

float PlayableAnimation::GetClipPosition() const
{
  float u = m_Duration > 0.0f ? m_Time / m_Duration : 0.0f;
  if (m_RangeApplied)
    u = m_RangeStart + (m_RangeEnd - m_RangeStart) * u;
  return u;
}

void PlayableAnimation::Sample(const std::vector<Keyframe>& keys, float u,
                               Math::Point3D& translation, Math::Quaternion& rotation)
{
  const size_t n = keys.size();
  // With keys in ascending time, k ends as the last key at or before u. If u lies before the first
  // key, k stays 0 and s below is negative, which extrapolates.
  size_t k = 0;
  for (size_t i = 0; i < n; ++i)
    if (keys[i].time <= u)
      k = i;
  const size_t next = std::min(k + 1, n - 1);
  const float span = keys[next].time - keys[k].time;
  // The last key, a one-key track, or a segment of no length (equal key
  // times): the later key holds.
  if (k == next || !(span > 0.0f))
  {
    translation = keys[next].translation;
    rotation = keys[next].rotation;
    return;
  }
  const float s = (u - keys[k].time) / span;
  // At either end of the track the end key stands in for the missing neighbour.
  const Math::Point3D& p0 = keys[k > 0 ? k - 1 : 0].translation;
  const Math::Point3D& p1 = keys[k].translation;
  const Math::Point3D& p2 = keys[next].translation;
  const Math::Point3D& p3 = keys[std::min(k + 2, n - 1)].translation;
  auto spline = [s](float a, float b, float c, float d) {
    return b + s * (c - a) * 0.5f + s * s * (a - 2.5f * b + 2.0f * c - 0.5f * d) +
           s * s * s * (-0.5f * a + 1.5f * b - 1.5f * c + 0.5f * d);
  };
  translation = Math::Point3D(spline(p0.x, p1.x, p2.x, p3.x), spline(p0.y, p1.y, p2.y, p3.y),
                              spline(p0.z, p1.z, p2.z, p3.z));
  rotation = keys[k].rotation.Slerp(keys[next].rotation, s);
}

bool PlayableAnimation::Step(float dt, Pose& pose)
{
  // Nothing to divide the clip by: done at once.
  if (!(m_Duration > 0.0f))
    return true;

  // A paused animation still samples below, so it keeps contributing its held pose.
  if (!m_Paused)
    m_Time += Backwards() ? -dt : dt;

  // The first pass runs from the clip's start to the range's end: for range 0.25 to 0.75 and
  // duration 4 it stops at 3. Later passes cover the shortened duration of 2.
  float limit = (HasRange() && !m_RangeApplied) ? m_Duration * m_RangeEnd : m_Duration;
  if (Backwards())
    limit = 0.0f;
  const bool over = Backwards() ? m_Time < limit : m_Time > limit;
  if (over)
  {
    if (m_Oscillate)
      m_Forward = !m_Forward;
    if (!m_Loop)
      return true;
    if (HasRange() && !m_RangeApplied)
    {
      m_RangeApplied = true;
      if (m_RangeEnd != m_RangeStart)
        m_Duration = (m_RangeEnd - m_RangeStart) * m_Duration;
      if (!(m_Duration > 0.0f))
        return true;
    }
    // The direction was already flipped above, so an oscillating clip restarts at the end it has
    // just reached. The overshoot is dropped.
    m_Time = (m_Oscillate && !m_Forward) ? m_Duration : 0.0f;
  }

  const float u = GetClipPosition();
  for (const TrackBinding& binding : m_Bindings)
  {
    if (!binding.keys || binding.keys->empty() || binding.bone >= pose.size())
      continue;
    Math::Point3D t;
    Math::Quaternion r;
    Sample(*binding.keys, u, t, r);
    // A quaternion and its negative are the same rotation, so negating x and w equals negating y
    // and z: turns about the x axis stay and the others reverse, as in a mirror. The y and z cases
    // work alike.
    if (m_MirrorX)
    {
      t.x = -t.x;
      r.x = -r.x;
      r.w = -r.w;
    }
    if (m_MirrorY)
    {
      t.y = -t.y;
      r.y = -r.y;
      r.w = -r.w;
    }
    if (m_MirrorZ)
    {
      t.z = -t.z;
      r.z = -r.z;
      r.w = -r.w;
    }
    pose[binding.bone].AddSample(Weight, t, r);
  }
  return false;
}

const Meta::Data* PlayableAnimation::GetType() const
{
  return &Meta::TypeOf<PlayableAnimation>();
}

const Meta::Data* LocalAnimation::GetType() const
{
  return &Meta::TypeOf<LocalAnimation>();
}

const Meta::Data* GlobalAnimation::GetType() const
{
  return &Meta::TypeOf<GlobalAnimation>();
}

LocalAnimation* LocalAnimation::SetName(const std::string& name)
{
  m_Name = name;
  return this;
}

void LocalAnimation::BindClip(const AnimationClip& clip)
{
  // Bindings keep pointers to the keys, so the clip's tracks must stay in place while the
  // animation uses them.
  for (const AnimationTrack& track : clip.tracks)
    m_Bindings.push_back(TrackBinding{&track.keys, track.boneIndex, track.boneIndex});
}

LocalAnimation* LocalAnimation::Swap(const std::string& boneA, const std::string& boneB)
{
  if (!m_Owner)
    return this;
  TrackBinding* a = nullptr;
  TrackBinding* b = nullptr;
  for (TrackBinding& binding : m_Bindings)
  {
    // Matching goes by trackBone, which the exchange below leaves unchanged, so a later Swap finds
    // the same two bindings.
    const Bone* bone = m_Owner->GetBone(binding.trackBone);
    if (!bone)
      continue;
    if (bone->m_Name == boneA)
      a = &binding;
    if (bone->m_Name == boneB)
      b = &binding;
  }
  if (a && b)
    std::swap(a->bone, b->bone);
  return this;
}

GlobalAnimation* GlobalAnimation::Bind(const std::string& bone, const std::string& track)
{
  if (!m_Owner || !m_Clip)
    return this;
  const int index = m_Owner->FindBoneIndex(bone);
  if (index < 0)
    return this;
  // A repeated call appends the bindings again, and the bone then receives a further sample in
  // each step.
  for (const GlobalAnimationTrack& candidate : m_Clip->tracks)
    if (candidate.boneName == track)
      m_Bindings.push_back(TrackBinding{&candidate.keys, static_cast<uint32_t>(index)});
  return this;
}
