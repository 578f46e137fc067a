#pragma once

class PlayableAnimation;

// Fades the Weight of one animation from a start to an end value over a
// duration.  The component that owns it also owns the animation.
class AnimationBlender
{
public:
  AnimationBlender(PlayableAnimation* target, float startWeight, float endWeight, float duration)
    : m_Target(target), m_StartWeight(startWeight), m_EndWeight(endWeight), m_Duration(duration)
  {
  }
  virtual ~AnimationBlender() = default;

  // Advances by dt; true once the elapsed time passes the duration, when the
  // weight is set to the end weight.
  virtual bool Update(float dt);
  // Whether the blender acts on the animation.
  virtual bool RefersTo(const PlayableAnimation* animation) const { return m_Target == animation; }

  PlayableAnimation* m_Target;
  float m_StartWeight;
  float m_EndWeight;
  float m_Duration;
  float m_Elapsed = 0.0f;
};

// Moves the weight from one animation (the target) to another linearly;
// when it ends the weights are exactly 0 and 1.
class CrossFadeBlend : public AnimationBlender
{
public:
  CrossFadeBlend(PlayableAnimation* from, PlayableAnimation* to, float duration)
    : AnimationBlender(from, 0.0f, 0.0f, duration), m_To(to)
  {
  }

  bool Update(float dt) override;
  bool RefersTo(const PlayableAnimation* animation) const override
  {
    return m_Target == animation || m_To == animation;
  }

  PlayableAnimation* m_To;
};
