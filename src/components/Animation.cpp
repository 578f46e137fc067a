/*
 * Plays skeletal clips on the owner's SkinnedMesh and writes the resulting pose into its bones.
 * PostInitialize has to run first, and again after a mesh change: it builds the rest pose and
 * remembers the model id, and Update leaves the bones alone when that id does not match. Each
 * update empties the working pose, lets the blenders change the clips' weights, steps the local
 * clips into the pose, then merges the samples of each bone by weight and adds noise. Blenders are
 * given plain pointers to animations owned here, so a blender has to go before its animation does.
 */
#include "components/Animation.h"

#include "components/PerlinNoise.h"
#include "components/SkinnedMesh.h"
#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsUpdate.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Copies the settings, phases and poses, but not the running clips, the blenders or the detached
// animations, so a copy starts with nothing playing. m_Started is left out as well and takes its
// default.
Animation::Animation(const Animation& other)
  : Component(other), phases(other.phases), perlin_step(other.perlin_step),
    perlin_mult(other.perlin_mult), perlin_rot(other.perlin_rot), m_UsePerlin(other.m_UsePerlin),
    m_UseAnimations(other.m_UseAnimations), graphicsUpdate(other.graphicsUpdate),
    m_BasePose(other.m_BasePose), m_WorkingPose(other.m_WorkingPose),
    m_DefaultAnimation(other.m_DefaultAnimation), m_CachedModelId(other.m_CachedModelId)
{
  // The default animation was copied from the other component and must name this one as its owner,
  // not the source, which may be destroyed first.
  m_DefaultAnimation.m_Owner = this;
}

Animation::~Animation() = default;

std::unique_ptr<Component> Animation::Clone() const
{
  return std::make_unique<Animation>(*this);
}

const Meta::Data* Animation::GetType() const
{
  return &Meta::TypeOf<Animation>();
}

SkinnedMesh* Animation::GetSkinnedMesh() const
{
  GameObject* owner = GetOwner();
  return owner ? owner->GetComponent<SkinnedMesh>() : nullptr;
}

// The index is unsigned, so a -1 from FindBoneIndex arrives as 4294967295, fails the size check
// and gives nullptr. The pointer leads into the mesh's own bone list and lasts no longer than that
// list does.
const Bone* Animation::GetBone(uint32_t index) const
{
  const SkinnedMesh* mesh = GetSkinnedMesh();
  if (!mesh || index >= mesh->GetBones().size())
    return nullptr;
  return &mesh->GetBones()[index];
}

// Searches the bones in order, so the first of several equal names wins; -1 means no mesh or no
// such bone.
int Animation::FindBoneIndex(const std::string& name) const
{
  const SkinnedMesh* mesh = GetSkinnedMesh();
  if (!mesh)
    return -1;
  const auto& bones = mesh->GetBones();
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].m_Name == name)
      return static_cast<int>(i);
  return -1;
}

// Without an owner in a space nothing is connected, and no event then drives the component. The
// phases are drawn in either case, with a scale that grows by index: phase 0 is multiplied by 2,
// phase 24 by 26.
void Animation::Initialize()
{
  if (GameObject* owner = GetOwner())
    if (Engine::Space* space = owner->GetSpace())
    {
      auto& events = space->GetEventManager();
      events.Connect(this, &Animation::OnLogicUpdate, "LogicUpdate");
      events.Connect(this, &Animation::OnGraphicsUpdate, "GraphicsUpdate");
      events.Connect(this, &Animation::OnMeshChanged, "MeshChanged");
    }
  // Out of step between bones and objects.
  for (size_t i = 0; i < kPhaseCount; ++i)
    phases[i] = static_cast<float>(std::rand() / 32767.0 * static_cast<double>(i + 2));
}

// The graphicsUpdate flag lets just one of the two update handlers act, so time is not advanced
// twice when both events arrive. The cast is unchecked: the event name connected in Initialize has
// to carry this type.
void Animation::OnLogicUpdate(Event* event)
{
  if (!graphicsUpdate)
    Update(static_cast<GenericEvent::LogicUpdate*>(event)->m_Dt);
}

void Animation::OnGraphicsUpdate(Event* event)
{
  if (graphicsUpdate)
    Update(static_cast<GraphicsUpdate*>(event)->m_Dt);
}

// The poses and track bindings belong to the former model, so everything is rebuilt; running clips
// are dropped, not carried over.
void Animation::OnMeshChanged(Event*)
{
  PostInitialize();
}

// Blenders go first because they refer to the animations destroyed after them. Pointers handed out
// earlier by Play or PlayGlobal for these animations are invalid afterwards; detached ones are not
// touched.
void Animation::ClearAll()
{
  m_Blenders.clear();
  m_LocalAnimations.clear();
  m_GlobalAnimations.clear();
}

void Animation::PostInitialize()
{
  m_Started = true;
  // Cleared here because a new model without clips binds nothing below, and the old bindings would
  // still point at the former model's keys.
  m_DefaultAnimation.m_Bindings.clear();
  ClearAll();
  m_Detached.clear();
  m_BasePose.clear();
  m_WorkingPose.clear();
  m_DefaultAnimation.m_Owner = this;
  m_DefaultAnimation.m_Clip = nullptr;

  SkinnedMesh* mesh = GetSkinnedMesh();
  if (!mesh)
  {
    // With -1 stored and both poses empty, Update and Uninitialize have nothing they could write
    // to.
    m_CachedModelId = -1;
    return;
  }
  const Graphics::Model* model = mesh->GetModel();
  if (model && !model->GetClips().empty())
  {
    // The first clip of the model serves as the default; the pointer leads into the model's clip
    // list, so the model must outlive it.
    m_DefaultAnimation.m_Clip = &model->GetClips().front();
    m_DefaultAnimation.BindClip(*m_DefaultAnimation.m_Clip);
  }
  m_DefaultAnimation.m_Time = 1.0f;
  m_DefaultAnimation.m_Duration = 1.0f;
  m_DefaultAnimation.Weight = 1.0f;

  const auto& bones = mesh->GetBones();
  m_BasePose.resize(bones.size());
  m_WorkingPose.resize(bones.size());
  for (const TrackBinding& binding : m_DefaultAnimation.m_Bindings)
  {
    // A clip may key a bone this mesh does not have, or carry a track without keys; neither can
    // give a rest value.
    if (binding.bone >= m_BasePose.size() || binding.keys->empty())
      continue;
    // Only the first key of each track counts: the rest pose is the default clip's opening frame,
    // stored with weight 1.
    const Keyframe& key = binding.keys->front();
    m_BasePose[binding.bone].AddSample(1.0f, key.translation, key.rotation);
  }
  // A bone the first clip does not key rests at the model's own values.
  for (size_t i = 0; i < bones.size(); ++i)
    if (m_BasePose[i].samples.empty())
      m_BasePose[i].AddSample(1.0f, bones[i].m_Position, bones[i].m_Rotation);
  // Stored last, once both poses have the size of this model's skeleton; Update compares it to
  // notice that the mesh now shows another model.
  m_CachedModelId = static_cast<int32_t>(mesh->GetModelId());
}

// Drops all running clips and puts the bones back to the default animation, gathered with a step
// of zero seconds. Does nothing before the first PostInitialize, and leaves the bones alone if the
// model has changed since, as the poses would not fit them.
void Animation::Uninitialize()
{
  if (!m_Started)
    return;
  ClearAll();
  for (BonePose& entry : m_WorkingPose)
    entry.Reset();
  SkinnedMesh* mesh = GetSkinnedMesh();
  if (!mesh || static_cast<int32_t>(mesh->GetModelId()) != m_CachedModelId)
    return;
  m_DefaultAnimation.Step(0.0f, m_WorkingPose);
  AssemblePose(m_WorkingPose, m_BasePose, mesh->GetBones(), phases, perlin_rot);
}

// Must be called before an animation is erased: a blender left behind would use a dangling pointer
// in the next Update.
void Animation::RemoveBlendersOf(const PlayableAnimation* animation)
{
  m_Blenders.erase(std::remove_if(m_Blenders.begin(), m_Blenders.end(),
                                  [animation](const std::unique_ptr<AnimationBlender>& blender) {
                                    return blender->RefersTo(animation);
                                  }),
                   m_Blenders.end());
}

// The phases move on even when there is no matching mesh, so the noise does not stand still
// meanwhile. The order below matters: reset, blenders, clips, assembly, bone transforms.
void Animation::Update(float dt)
{
  for (float& phase : phases)
    phase += perlin_step * dt;
  SkinnedMesh* mesh = GetSkinnedMesh();
  if (!mesh || static_cast<int32_t>(mesh->GetModelId()) != m_CachedModelId)
    return;

  // Last frame's samples have to go, or they would be averaged in with the new ones.
  for (BonePose& entry : m_WorkingPose)
    entry.Reset();

  // Blenders run before the clips so that the clips are stepped with this frame's weights. A true
  // result ends the blender; the index then stays, because the next one has moved into its place.
  for (size_t i = 0; i < m_Blenders.size();)
  {
    if (m_Blenders[i]->Update(dt))
      m_Blenders.erase(m_Blenders.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }

  for (size_t i = 0; i < m_LocalAnimations.size();)
  {
    // A true result means that the clip has ended. It is destroyed here, so a caller's pointer
    // from Play is valid only until then.
    if (m_LocalAnimations[i]->Step(dt, m_WorkingPose))
    {
      RemoveBlendersOf(m_LocalAnimations[i].get());
      m_LocalAnimations.erase(m_LocalAnimations.begin() + static_cast<std::ptrdiff_t>(i));
    }
    else
      ++i;
  }

  auto& bones = mesh->GetBones();
  AssemblePose(m_WorkingPose, m_BasePose, bones, phases, perlin_rot);
  if (!bones.empty())
  {
    const Graphics::Model* model = mesh->GetModel();
    // Comes after AssemblePose, which has just written the local positions and rotations. Only the
    // first bone is called, with the model's root transform.
    bones.front().UpdateTransform(model ? model->GetRootTransform() : Math::Matrix4x4(),
                                  Math::Quaternion());
  }
}

// Turns the samples gathered for each bone into one translation and rotation, stored both in the
// pose and in the bone. Touched bones use their samples, untouched ones the rest pose; a bone with
// neither is left as it was. Bones beyond the shorter of the two lists are skipped.
void Animation::AssemblePose(Pose& pose, const Pose& base, std::vector<Bone>& bones,
                             const std::array<float, kPhaseCount>& phases, float perlinRot)
{
  const size_t count = std::min(pose.size(), bones.size());
  // Every bone's noise comes from the same 25 phases: sample each once.
  std::array<float, kPhaseCount> noise{};
  // Bones 0 and 1 get no noise, so a skeleton of two or fewer needs no sampling.
  if (count > 2)
    for (size_t k = 0; k < kPhaseCount; ++k)
      noise[k] = PerlinNoise::Sample(phases[k]) * perlinRot;
  for (size_t i = 0; i < count; ++i)
  {
    BonePose& entry = pose[i];
    const PoseSample* rest =
      (i < base.size() && !base[i].samples.empty()) ? &base[i].samples.front() : nullptr;
    Math::Point3D t(0.0f, 0.0f, 0.0f);
    Math::Quaternion r(0.0f, 0.0f, 0.0f, 1.0f);
    if (entry.touched)
    {
      float total = 0.0f;
      for (const PoseSample& sample : entry.samples)
        total += sample.weight;
      // No weight at all: the bone keeps last frame's values.
      if (total == 0.0f)
        continue;
      // The rest pose fills the missing weight. With one sample of weight 0.25, the translation
      // starts as 0.75 of the rest value, total becomes 1, and the sample then adds its 0.25.
      if (total < 1.0f)
      {
        if (rest)
        {
          t = t + rest->translation * (1.0f - total);
          r = r.Slerp(rest->rotation, 1.0f - total);
        }
        total = 1.0f;
      }
      for (PoseSample& sample : entry.samples)
      {
        // Brings weights that sum to more than 1 back to 1: two clips of weight 1 each count 0.5.
        // A total raised to 1 above leaves the weights unchanged.
        sample.weight = sample.weight / total;
        t = t + sample.translation * sample.weight;
        r = r.Slerp(sample.rotation, sample.weight);
      }
    }
    else if (rest)
    {
      t = rest->translation;
      r = rest->rotation;
    }
    else
      continue;
    if (i >= 2)
    {
      // Each bone reads four neighbouring noise values, wrapping at the end: bone 2 takes 3, 4, 5
      // and 6, bone 23 takes 24, 0, 1 and 2. The rotation is built anew on each call, so the noise
      // does not pile up; Normalize restores the unit length that the additions break.
      r.x += noise[(i + 1) % kPhaseCount];
      r.y += noise[(i + 2) % kPhaseCount];
      r.z += noise[(i + 3) % kPhaseCount];
      r.w += noise[(i + 4) % kPhaseCount];
      r.Normalize();
    }
    entry.translation = t;
    entry.rotation = r;
    bones[i].m_Position = t;
    bones[i].m_Rotation = r;
  }
}

// Starts a clip at full weight beside those already running; a second call with the same name adds
// a second animation. The component keeps ownership. Returns nullptr only when there is no mesh,
// not when the clip is missing.
LocalAnimation* Animation::Play(const std::string& name, float duration)
{
  SkinnedMesh* mesh = GetSkinnedMesh();
  if (!mesh)
    return nullptr;
  const Graphics::Model* model = mesh->GetModel();
  // A named model replaces the mesh's own as the source of clips, with no fallback: if it lacks
  // the clip, the mesh's model is not searched.
  if (!m_UseAnimations.empty() && Graphics::GraphicsEngine::Exists())
    model = Graphics::GraphicsEngine::Get().GetModelManager().GetModel(m_UseAnimations);
  const AnimationClip* clip = nullptr;
  if (model)
    for (const AnimationClip& candidate : model->GetClips())
      if (candidate.name == name)
      {
        clip = &candidate;
        break;
      }
  auto animation = std::make_unique<LocalAnimation>();
  if (!clip)
  {
    std::printf("Could not find animation %s!\n", name.c_str());
    // The caller still gets an object whose setters can be called. It is not in the list that
    // Update steps, so it plays nothing, and it is kept until the next PostInitialize.
    m_Detached.push_back(std::move(animation));
    return m_Detached.back().get();
  }
  animation->m_Clip = clip;
  animation->m_Owner = this;
  animation->m_Duration = duration;
  animation->Weight = 1.0f;
  animation->m_Name = name;
  animation->BindClip(*clip);
  m_LocalAnimations.push_back(std::move(animation));
  return m_LocalAnimations.back().get();
}

// Compares the animation's own m_Name, while Remove compares the name of the clip. Of several
// matches the one started first is returned.
LocalAnimation* Animation::GetAnimation(const std::string& name)
{
  for (const auto& animation : m_LocalAnimations)
    if (animation->m_Name == name)
      return animation.get();
  return nullptr;
}

// Unlike Play, a missing clip gives nullptr here, as does a missing file or graphics engine. The
// clip pointer leads into the set held by the model manager.
GlobalAnimation* Animation::PlayGlobal(const std::string& file, const std::string& clip,
                                       float duration)
{
  if (!Graphics::GraphicsEngine::Exists())
    return nullptr;
  const GlobalAnimationSet* set =
    Graphics::GraphicsEngine::Get().GetModelManager().GetAnimationSet(file);
  if (!set)
    return nullptr;
  for (const GlobalAnimationClip& candidate : set->clips)
    if (candidate.name == clip)
    {
      auto animation = std::make_unique<GlobalAnimation>();
      animation->m_Clip = &candidate;
      animation->m_Owner = this;
      animation->m_Duration = duration;
      animation->Weight = 1.0f;
      m_GlobalAnimations.push_back(std::move(animation));
      return m_GlobalAnimations.back().get();
    }
  return nullptr;
}

// Removes every local animation of that clip, not just the first, along with the blenders that
// refer to it.
void Animation::Remove(const std::string& clip)
{
  for (size_t i = 0; i < m_LocalAnimations.size();)
  {
    const LocalAnimation& animation = *m_LocalAnimations[i];
    if (animation.m_Clip && animation.m_Clip->name == clip)
    {
      RemoveBlendersOf(&animation);
      m_LocalAnimations.erase(m_LocalAnimations.begin() + static_cast<std::ptrdiff_t>(i));
    }
    else
      ++i;
  }
}

void Animation::RemoveGlobalAnimation(const std::string& clip)
{
  for (size_t i = 0; i < m_GlobalAnimations.size();)
  {
    const GlobalAnimation& animation = *m_GlobalAnimations[i];
    if (animation.m_Clip && animation.m_Clip->name == clip)
    {
      RemoveBlendersOf(&animation);
      m_GlobalAnimations.erase(m_GlobalAnimations.begin() + static_cast<std::ptrdiff_t>(i));
    }
    else
      ++i;
  }
}

// Looks among the global animations only and takes the first match. The fade starts from the
// current weight, so a clip already at 0.4 goes from 0.4 to 0 without a jump.
void Animation::BlendOut(const std::string& clip, float duration)
{
  for (const auto& animation : m_GlobalAnimations)
    if (animation->m_Clip && animation->m_Clip->name == clip)
    {
      m_Blenders.push_back(
        std::make_unique<AnimationBlender>(animation.get(), animation->Weight, 0.0f, duration));
      return;
    }
}

void Animation::CrossFade(const std::string& from, const std::string& to, float duration,
                          float fadeTime)
{
  // Looked up before Play, so that nothing is started when there is no source to fade from.
  LocalAnimation* source = GetAnimation(from);
  if (!source)
    return;
  LocalAnimation* target = Play(to, duration);
  if (!target)
    return;
  target->Weight = 0.0f;
  m_Blenders.push_back(std::make_unique<CrossFadeBlend>(source, target, fadeTime));
}

// Fades between two animations that already exist. Both should belong to this component, since
// only its own removals drop the blend before an animation is destroyed.
void Animation::CrossFadeAnimations(PlayableAnimation* from, PlayableAnimation* to, float fadeTime)
{
  if (!from || !to)
    return;
  to->Weight = 0.0f;
  m_Blenders.push_back(std::make_unique<CrossFadeBlend>(from, to, fadeTime));
}

// Gives the origin when the mesh or bone is missing, which a caller cannot tell from a bone that
// really is there.
Math::Point3D Animation::GetBonePosition(const std::string& name)
{
  SkinnedMesh* mesh = GetSkinnedMesh();
  const Bone* bone = mesh ? mesh->GetBone(name) : nullptr;
  if (!bone)
    return Math::Point3D(0.0f, 0.0f, 0.0f);
  Math::Matrix4x4 world;
  // The owner needs no check: a bone was found, and GetSkinnedMesh finds no mesh without an owner.
  if (const Transform* transform = GetOwner()->GetComponent<Transform>())
    world = transform->GetWorldMatrix();
  const Math::Matrix4x4 m = Math::MatrixMultiply(bone->m_GlobalMatrix, world);
  const float w = m.m[3][3];
  // The translation sits in the fourth row and is divided by w: a row of 2, 4, 6, 2 gives the
  // point 1, 2, 3.
  return Math::Point3D(m.m[3][0] / w, m.m[3][1] / w, m.m[3][2] / w);
}

template <>
void Meta::Register<PlayableAnimation>(Meta::Data& record)
{
  // Registered without constructors, so reflection cannot create one; instances come from an
  // Animation component, which owns them.
  Meta::Registrar<PlayableAnimation> r(record, "PlayableAnimation",
                                       Meta::NoConstructors<PlayableAnimation>());
  r.ValueHandler();
  r.Description("A playing skeletal clip; every setter returns the animation");
  r.AddMethod("Mirror", &PlayableAnimation::Mirror).SetExpose();
  r.AddMethod("Oscillate", &PlayableAnimation::Oscillate).SetExpose();
  r.AddMethod("Loop", &PlayableAnimation::Loop).SetExpose();
  r.AddMethod("LoopRange", &PlayableAnimation::LoopRange).SetExpose();
  r.AddMethod("SetDuration", &PlayableAnimation::SetDuration).SetExpose();
  r.AddMethod("SetTime", &PlayableAnimation::SetTime).SetExpose();
  r.AddMethod("Pause", &PlayableAnimation::Pause).SetExpose();
  r.AddMethod("Play", &PlayableAnimation::Play).SetExpose();
  r.AddMember("Weight", &PlayableAnimation::Weight).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<LocalAnimation>(Meta::Data& record)
{
  Meta::Registrar<LocalAnimation> r(record, "LocalAnimation",
                                    Meta::NoConstructors<LocalAnimation>());
  r.ValueHandler();
  r.Description("A playing clip of a model");
  r.Parent<PlayableAnimation>();
  r.AddMethod("SetName", &LocalAnimation::SetName).SetExpose();
  r.AddMethod("Swap", &LocalAnimation::Swap).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<GlobalAnimation>(Meta::Data& record)
{
  Meta::Registrar<GlobalAnimation> r(record, "GlobalAnimation",
                                     Meta::NoConstructors<GlobalAnimation>());
  r.ValueHandler();
  r.Description("A playing clip of an animation file");
  r.Parent<PlayableAnimation>();
  r.AddMethod("Bind", &GlobalAnimation::Bind).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<Animation>(Meta::Data& record)
{
  Meta::Registrar<Animation> r(record, "Animation");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("Plays skeletal clips on the object's SkinnedMesh");
  r.Parent<Component>();
  r.AddMember("m_UseAnimations", &Animation::m_UseAnimations).SetSerialize();
  r.AddMember("perlin_step", &Animation::perlin_step).SetExpose();
  r.AddMember("perlin_mult", &Animation::perlin_mult).SetExpose();
  r.AddMember("perlin_rot", &Animation::perlin_rot).SetExpose();
  r.AddMethod("GetBonePosition", &Animation::GetBonePosition).SetExpose();
  r.AddMethod("Play", &Animation::Play).SetExpose();
  r.AddMethod("GetAnimation", &Animation::GetAnimation).SetExpose();
  r.AddMethod("PlayGlobal", &Animation::PlayGlobal).SetExpose();
  r.AddMethod("RemoveGlobalAnimation", &Animation::RemoveGlobalAnimation).SetExpose();
  r.AddMethod("Remove", &Animation::Remove).SetExpose();
  r.AddMethod("BlendOut", &Animation::BlendOut).SetExpose();
  r.AddMember("graphicsUpdate", &Animation::graphicsUpdate).SetExpose();
  r.AddMember("m_UsePerlin", &Animation::m_UsePerlin).SetSerialize();
  // Both functions share one registered name and differ in their parameters: two names with a
  // duration and fade time, or two animations with a fade time.
  r.AddOverload<0>("CrossFade", &Animation::CrossFade).SetExpose();
  r.AddOverload<0>("CrossFade", &Animation::CrossFadeAnimations).SetExpose();
  Component::AddDependency("Animation", "SkinnedMesh");
  Component::RegisterComponentType<Animation>("Animation", &record);
  // Adds a property to GameObject's record, so that an object's Animation component can be reached
  // by name from the object itself.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Animation*>::Create(
      "Animation", &GameObject::GetComponent<Animation>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
