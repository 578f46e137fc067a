#pragma once
#include "components/AnimationBlender.h"
#include "components/AnimationPose.h"
#include "components/PlayableAnimation.h"
#include "engine/Component.h"
#include "math/Point3D.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bone;
class Event;
class SkinnedMesh;

// Plays skeletal clips on the SkinnedMesh of its object.  Every frame it
// steps the playing clips, blends their samples per bone with the rest pose,
// adds a slow Perlin-noise sway, writes the bones' local values into the
// skinned mesh's skeleton copy and recomputes their global matrices.
class Animation : public Component
{
public:
  static constexpr size_t kPhaseCount = 25;

  Animation() = default;
  // Copies the settings, the default animation and the poses; no playing
  // animations or blenders.
  Animation(const Animation& other);
  Animation& operator=(const Animation&) = delete;
  ~Animation() override;

  // Connects the update ("LogicUpdate" or "GraphicsUpdate") and the restart
  // on "MeshChanged"; gives the noise phases random starts.
  void Initialize() override;
  // Drops every playing animation and blender and rebuilds the default
  // animation and the poses for the skinned mesh's model.  An object
  // without a skinned mesh, or a model without clips, gets an empty
  // animation (bones keep their model values).
  void PostInitialize() override;
  // Drops everything and leaves the bones at the end of the first clip.
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // One frame: phases, blenders, the local animations, the pose, the
  // global matrices.
  void Update(float dt);

  // Starts a clip of the searched model by exact name.  Null without a
  // skinned mesh; a detached animation (plays nothing) for a missing clip.
  LocalAnimation* Play(const std::string& name, float duration);
  LocalAnimation* GetAnimation(const std::string& name);
  GlobalAnimation* PlayGlobal(const std::string& file, const std::string& clip, float duration);
  // Deletes the animations of the clip name, with their blenders.
  void Remove(const std::string& clip);
  void RemoveGlobalAnimation(const std::string& clip);
  // Fades the first global animation of the clip to weight 0.
  void BlendOut(const std::string& clip, float duration);
  void CrossFade(const std::string& from, const std::string& to, float duration, float fadeTime);
  void CrossFadeAnimations(PlayableAnimation* from, PlayableAnimation* to, float fadeTime);
  // World position of the named bone; (0, 0, 0) without it.
  Math::Point3D GetBonePosition(const std::string& bone);

  // The skinned mesh's bone by index (null past the bones or without a mesh).
  const Bone* GetBone(uint32_t index) const;
  // Index of the first bone named so; -1 without it.
  int FindBoneIndex(const std::string& name) const;
  SkinnedMesh* GetSkinnedMesh() const;

  // Assembles the pose into the bones: per bone the weighted samples
  // (missing weight to the rest pose of `base`), the noise from bone 2 on.
  // Bones past the poses are left alone.
  static void AssemblePose(Pose& pose, const Pose& base, std::vector<Bone>& bones,
                           const std::array<float, kPhaseCount>& phases, float perlinRot);

  const std::vector<std::unique_ptr<LocalAnimation>>& GetLocalAnimations() const
  {
    return m_LocalAnimations;
  }
  const std::vector<std::unique_ptr<GlobalAnimation>>& GetGlobalAnimations() const
  {
    return m_GlobalAnimations;
  }
  const std::vector<std::unique_ptr<AnimationBlender>>& GetBlenders() const { return m_Blenders; }
  const Pose& GetBasePose() const { return m_BasePose; }
  const LocalAnimation& GetDefaultAnimation() const { return m_DefaultAnimation; }

  std::array<float, kPhaseCount> phases{};
  float perlin_step = 0.1f;
  float perlin_mult = 1.0f;
  float perlin_rot = 0.1f;
  bool m_UsePerlin = false;
  std::string m_UseAnimations;
  bool graphicsUpdate = false;

private:
  void OnLogicUpdate(Event* event);
  void OnGraphicsUpdate(Event* event);
  void OnMeshChanged(Event* event);
  void ClearAll();
  void RemoveBlendersOf(const PlayableAnimation* animation);

  std::vector<std::unique_ptr<LocalAnimation>> m_LocalAnimations;
  std::vector<std::unique_ptr<GlobalAnimation>> m_GlobalAnimations;
  std::vector<std::unique_ptr<AnimationBlender>> m_Blenders;
  // Animations Play returned for missing clips: kept until the restart so
  // that the handles stay valid and nothing leaks.
  std::vector<std::unique_ptr<LocalAnimation>> m_Detached;
  Pose m_BasePose;
  Pose m_WorkingPose;
  LocalAnimation m_DefaultAnimation;
  int32_t m_CachedModelId = -1;
  bool m_Started = false;
};
