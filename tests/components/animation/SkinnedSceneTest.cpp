// Skinned meshes, the Animation component and bone attachment in a space.
#include "components/Animation.h"
#include "components/BindToBone.h"
#include "components/SkinnedMesh.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/GraphicsUpdate.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/RenderQueue.h"
#include "input/Window.h"
#include "math/Matrix4x4.h"
#include "support/EngineHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
void EnsureEngine()
{
  TestSupport::StartGraphicsEngine();
}

Keyframe Key(float time, const Math::Point3D& t)
{
  Keyframe key;
  key.time = time;
  key.translation = t;
  return key;
}

// A chain of `count` bones one unit apart along y, named "b0", "b1", ...,
// with the bind pose's inverse as inverse bind matrices.  The first clip
// "idle" rests every bone at (0, 1, 0); "walk" moves bone 1 along x (0, 10,
// 20 at 0, 0.5, 1) and has a track for a bone past the skeleton.
Graphics::Model& ChainModel(const std::string& name, size_t count)
{
  EnsureEngine();
  Graphics::ModelManager& models = Graphics::GraphicsEngine::Get().GetModelManager();
  // Models stay in the engine's manager from one test to the next, so a chain of the same name and
  // bone count is shared. Tests must therefore change the bones of a mesh, never those of the
  // model.
  if (Graphics::Model* existing = models.FindModel(name))
    if (existing->GetBones().size() == count)
      return *existing;
  Vertex vertex{};
  Graphics::Model& model = *models.AddModel(name, {vertex, vertex, vertex}, {0, 1, 2});
  Skeleton& skeleton = model.GetSkeleton();
  // Sized once before the loop, because m_Parent and m_Children store addresses of elements in
  // this vector; growing it later would leave them dangling.
  skeleton.m_Bones.resize(count);
  for (size_t i = 0; i < count; ++i)
  {
    Bone& bone = skeleton.m_Bones[i];
    bone.m_Name = "b" + std::to_string(i);
    bone.m_Position = Math::Point3D(0.0f, i == 0 ? 0.0f : 1.0f, 0.0f);
    if (i > 0)
    {
      bone.m_Parent = &skeleton.m_Bones[i - 1];
      skeleton.m_Bones[i - 1].m_Children.push_back(&bone);
    }
  }
  AnimationClip idle{"idle", {}};
  for (uint32_t i = 0; i < count; ++i)
    idle.tracks.push_back(AnimationTrack{i, {Key(0.0f, {0.0f, i == 0 ? 0.0f : 1.0f, 0.0f})}});
  // Key times are fractions of the clip. The duration given to Play stretches them, so with 2 s
  // the middle key is reached after 1 s.
  AnimationClip walk{"walk", {}};
  walk.tracks.push_back(
    AnimationTrack{1, {Key(0.0f, {0, 0, 0}), Key(0.5f, {10, 0, 0}), Key(1.0f, {20, 0, 0})}});
  walk.tracks.push_back(AnimationTrack{static_cast<uint32_t>(count + 3), {Key(0.0f, {5, 5, 5})}});
  skeleton.m_Clips = {idle, walk};
  // The global matrices come from this call and have to exist before they are inverted. Bone i
  // ends up at y = i, so its inverse moves by -i and the two cancel for a bone in its bind
  // placement.
  skeleton.PoseBindPose();
  for (Bone& bone : skeleton.m_Bones)
    bone.m_InverseBindMatrix = Math::MatrixInverse(bone.m_GlobalMatrix);
  return model;
}

// A space with a graphics space on a queue of its own, holding skinned objects instead of the
// single components of the mesh tests.
class Scene
{
public:
  Scene()
  {
    EnsureEngine();
    m_Space = std::make_unique<Engine::Space>(0);
    m_Space->AddSystem(std::make_unique<Graphics::GraphicsSpace>(m_Queue),
                       &Meta::TypeOf<Graphics::GraphicsSpace>());
  }
  ~Scene() { m_Space.reset(); }

  // An object with a Transform at `position` and the given components.
  GameObject* Add(const Math::Point3D& position, std::vector<std::unique_ptr<Component>> components)
  {
    auto object = std::make_unique<GameObject>();
    auto transform = std::make_unique<Transform>();
    transform->m_Position = position;
    object->AddComponent(std::move(transform));
    for (auto& component : components)
      object->AddComponent(std::move(component));
    return m_Space->AddObject(std::move(object), true);
  }
  GameObject* AddSkinned(const std::string& model, bool animated = true,
                         const Math::Point3D& position = {})
  {
    std::vector<std::unique_ptr<Component>> components;
    auto mesh = std::make_unique<SkinnedMesh>();
    mesh->SetModel(model);
    components.push_back(std::move(mesh));
    if (animated)
    {
      auto animation = std::make_unique<Animation>();
      // Rotation noise would shake the bones from bone 2 on, and with them the positions of their
      // children, so it is turned off for the exact checks.
      animation->perlin_rot = 0.0f;
      components.push_back(std::move(animation));
    }
    return Add(position, std::move(components));
  }
  Engine::Space& GetSpace() { return *m_Space; }

private:
  // Declared before m_Space: members are destroyed in reverse order, so the queue outlives the
  // graphics space built on it.
  Graphics::RenderQueue m_Queue;
  std::unique_ptr<Engine::Space> m_Space;
};

// Gives a reference without a check, so the object must have a SkinnedMesh; the same holds for
// AnimationOf and its Animation.
SkinnedMesh& MeshOf(GameObject* object)
{
  return *object->GetComponent<SkinnedMesh>();
}
Animation& AnimationOf(GameObject* object)
{
  return *object->GetComponent<Animation>();
}

bool IsIdentity(const Math::Matrix4x4& m)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(m.m[r][c] - (r == c ? 1.0f : 0.0f)) > 1e-5f)
        return false;
  return true;
}
}

TEST(SkinnedMesh, ATenBoneModelFills523RowsWithIdentitiesPastItsBones)
{
  ChainModel("chain10", 10);
  Scene scene;
  GameObject* object = scene.AddSkinned("chain10", false);
  SkinnedMesh& mesh = MeshOf(object);
  ASSERT_EQ(mesh.GetBones().size(), 10u);
  EXPECT_EQ(mesh.GetShader().GetSelection().Vertex, "SkinnedVertex");
  EXPECT_EQ(mesh.GetBone("b3"), &mesh.GetBones()[3]);
  // The mesh works on its own copy of the model's bones. A parent link still pointing into the
  // model would make one object's bones follow the shared skeleton instead of its own.
  EXPECT_EQ(mesh.GetBones()[3].m_Parent, &mesh.GetBones()[2]) << "links point into the copy";
  EXPECT_EQ(mesh.GetBone("nope"), nullptr);

  // Bone 4 moved 2 along x from its bind placement.
  Bone& moved = mesh.GetBones()[4];
  // Matrices here act on row vectors, so the factor on the right is applied last and shifts the
  // placed bone by 2 in model space. The inverse bind matrix cancels the old placement, which
  // leaves exactly that 2 in the bone's skinning matrix.
  moved.m_GlobalMatrix =
    Math::MatrixMultiply(moved.m_GlobalMatrix, Math::MatrixTranslation({2, 0, 0}));
  std::vector<std::array<float, 4>> rows;
  // The world matrix comes first, with its translation (1, 2, 3) in row 3. Each bone's skinning
  // matrix then takes four rows from row 8 on, so bone 4 starts at row 24 and its translation is
  // in row 27, the one checked last.
  ASSERT_EQ(mesh.AppendRows(Math::MatrixTranslation({1, 2, 3}), rows), 523u);
  ASSERT_EQ(rows.size(), 523u);
  EXPECT_EQ(rows[3][0], 1.0f);
  EXPECT_EQ(rows[3][2], 3.0f);
  const SkinnedMesh::SkinnedRows built = mesh.BuildSkinnedRows(Math::Matrix4x4());
  for (size_t j = 0; j < SkinnedMesh::kMaxBones; ++j)
  {
    SCOPED_TRACE(j);
    if (j == 4)
    {
      EXPECT_NEAR(built.Skinning[j].m[3][0], 2.0f, 1e-5f);
      EXPECT_NEAR(built.Skinning[j].m[3][1], 0.0f, 1e-5f);
      continue;
    }
    // Bones in their bind placement leave their vertices unmoved; past the
    // bones the matrices are identities.
    EXPECT_TRUE(IsIdentity(built.Skinning[j]));
    EXPECT_TRUE(IsIdentity(built.Normal[j]));
  }
  // The skinning rows start after the two world matrices.
  EXPECT_NEAR(rows[8 + 4 * 4 + 3][0], 2.0f, 1e-5f);
}

TEST(SkinnedMesh, ModelsWithoutBonesAndPastSixtyFourBones)
{
  ChainModel("chain70", 70);
  Scene scene;
  SkinnedMesh& big = MeshOf(scene.AddSkinned("chain70", false));
  // The mesh keeps all 70 bones for posing, while the appended block stays at 523 rows, the same
  // size as for ten bones.
  EXPECT_EQ(big.GetBones().size(), 70u);
  std::vector<std::array<float, 4>> rows;
  EXPECT_EQ(big.AppendRows(Math::Matrix4x4(), rows), 523u);
  // A skinned mesh on a model without a skeleton still gets its matrices, filled with identities
  // so that its vertices stay in place.
  SkinnedMesh& box = MeshOf(scene.AddSkinned("box", false));
  EXPECT_TRUE(box.GetBones().empty());
  const SkinnedMesh::SkinnedRows built = box.BuildSkinnedRows(Math::Matrix4x4());
  EXPECT_TRUE(IsIdentity(built.Skinning[0]) && IsIdentity(built.Skinning[63]));
}

TEST(Animation, TwoObjectsOnOneModelAnimateIndependently)
{
  ChainModel("chain10", 10);
  Scene scene;
  GameObject* a = scene.AddSkinned("chain10");
  GameObject* b = scene.AddSkinned("chain10");
  scene.GetSpace().Update(0.0f);
  LocalAnimation* walk = AnimationOf(a).Play("walk", 2.0f);
  ASSERT_NE(walk, nullptr);
  // Play also binds the track for bone 13, which this skeleton of ten does not have. Such a
  // binding is passed over when the clip steps, not when it is made.
  EXPECT_EQ(walk->m_Bindings.size(), 2u);
  for (int i = 0; i < 4; ++i)
    scene.GetSpace().Update(0.25f);
  // The middle key after 1 s of a 2 s clip.
  EXPECT_NEAR(MeshOf(a).GetBones()[1].m_Position.x, 10.0f, 1e-4f);
  EXPECT_NEAR(MeshOf(b).GetBones()[1].m_Position.x, 0.0f, 1e-6f);
  // Bone 3 has no key of its own in the walk; it gets the 10 through its parents, from bone 1 by
  // way of bone 2.
  EXPECT_NEAR(MeshOf(a).GetBones()[3].m_GlobalMatrix.m[3][0], 10.0f, 1e-4f) << "children follow";
  EXPECT_NEAR(MeshOf(b).GetBones()[3].m_GlobalMatrix.m[3][0], 0.0f, 1e-6f);
  // The model's own bones are untouched.
  const Graphics::Model& model = *MeshOf(a).GetModel();
  EXPECT_EQ(model.GetBones()[1].m_Position.x, 0.0f);
  EXPECT_NEAR(AnimationOf(a).GetBonePosition("b1").x, 10.0f, 1e-4f);
  EXPECT_EQ(AnimationOf(a).GetBonePosition("nope"), Math::Point3D(0, 0, 0));

  // It finishes in the frame its time passes the duration and leaves.
  for (int i = 0; i < 5; ++i)
    scene.GetSpace().Update(0.25f);
  // Five more quarter seconds take the time from 1 to 2.25. At exactly 2 the clip still plays its
  // last key, so it is the fifth update that ends it and returns the bone to the rest pose.
  EXPECT_EQ(AnimationOf(a).GetAnimation("walk"), nullptr);
  EXPECT_NEAR(MeshOf(a).GetBones()[1].m_Position.x, 0.0f, 1e-6f) << "back at rest";
}

TEST(Animation, PlayRemoveAndCrossFadeByName)
{
  ChainModel("chain10", 10);
  Scene scene;
  GameObject* object = scene.AddSkinned("chain10");
  scene.GetSpace().Update(0.0f);
  Animation& animation = AnimationOf(object);
  testing::internal::CaptureStdout();
  // An unknown clip name prints a message and yields an animation that is not in the component's
  // list, so a script's chained calls work on something instead of on null.
  LocalAnimation* missing = animation.Play("fly", 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not find animation fly!\n");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->Loop(true)->SetTime(0.5f), missing)
    << "a detached animation takes chained calls";
  EXPECT_TRUE(animation.GetLocalAnimations().empty());

  LocalAnimation* walk = animation.Play("walk", 1.0f);
  // Renaming changes what GetAnimation looks for, but not the clip the animation plays. That lets
  // two walks run side by side under different names.
  walk->SetName("stroll");
  EXPECT_EQ(animation.GetAnimation("walk"), nullptr);
  EXPECT_EQ(animation.GetAnimation("stroll"), walk);
  animation.Play("walk", 1.0f)->Loop(true);
  testing::internal::CaptureStdout();
  animation.CrossFade("stroll", "idle", 2.0f, 1.0f);
  scene.GetSpace().Update(0.5f);
  testing::internal::GetCapturedStdout();
  // The renamed walk, the second walk and the idle, which CrossFade itself started as the target
  // of the fade.
  ASSERT_EQ(animation.GetLocalAnimations().size(), 3u);
  EXPECT_EQ(animation.GetBlenders().size(), 1u);
  // Removing by the clip's name takes both walks and the fade with them.
  animation.Remove("walk");
  // Remove goes by the clip's name as well, so it also finds the walk renamed to stroll. The fade
  // refers to that animation and must go with it, or it would keep writing the weight of one that
  // has left.
  ASSERT_EQ(animation.GetLocalAnimations().size(), 1u);
  EXPECT_EQ(animation.GetLocalAnimations()[0]->m_Name, "idle");
  EXPECT_TRUE(animation.GetBlenders().empty());
  animation.Remove("nothing");
  EXPECT_EQ(animation.GetLocalAnimations().size(), 1u);
}

TEST(Animation, ChangingTheModelRestartsTheAnimation)
{
  ChainModel("chain10", 10);
  ChainModel("chain5", 5);
  Scene scene;
  GameObject* object = scene.AddSkinned("chain10");
  GameObject* other = scene.AddSkinned("chain10");
  scene.GetSpace().Update(0.0f);
  AnimationOf(object).Play("walk", 4.0f);
  AnimationOf(other).Play("walk", 4.0f);
  MeshOf(object).SetModel("chain5");
  // The animation takes up the new model by this update: the clips bound to the old skeleton are
  // dropped and the base pose is rebuilt for five bones. Pointers returned by Play before the
  // change must not be used afterwards.
  scene.GetSpace().Update(0.1f);
  EXPECT_EQ(MeshOf(object).GetBones().size(), 5u);
  EXPECT_TRUE(AnimationOf(object).GetLocalAnimations().empty())
    << "handles are gone after MeshChanged";
  EXPECT_EQ(AnimationOf(object).GetBasePose().size(), 5u);
  EXPECT_EQ(AnimationOf(other).GetLocalAnimations().size(), 1u) << "other objects hear nothing";
  // Bindings past the skeleton (the walk's extra track) are skipped.
  AnimationOf(object).Play("walk", 1.0f);
  scene.GetSpace().Update(0.1f);
  EXPECT_TRUE(std::isfinite(MeshOf(object).GetBones()[1].m_Position.x));
  // At 0.1 of the clip the walk's spline runs at s = 0.2 between 0 and 10 and gives about 1.36, so
  // the new skeleton is really driven.
  EXPECT_GT(MeshOf(object).GetBones()[1].m_Position.x, 0.0f);
}

TEST(Animation, ObjectsWithoutClipsOrSkinnedMeshGetAnEmptyAnimation)
{
  Scene scene;
  GameObject* box = scene.AddSkinned("box");
  std::vector<std::unique_ptr<Component>> only;
  only.push_back(std::make_unique<Animation>());
  GameObject* bare = scene.Add({}, std::move(only));
  scene.GetSpace().Update(0.1f);
  scene.GetSpace().Update(0.1f);
  Animation& boxAnimation = AnimationOf(box);
  // The box model has no clips, so the default animation has nothing to play; the updates above
  // must cope with that.
  EXPECT_EQ(boxAnimation.GetDefaultAnimation().m_Clip, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_NE(boxAnimation.Play("walk", 1.0f), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(boxAnimation.GetLocalAnimations().empty());
  // Without a skinned mesh Play returns null, unlike on the box, where an unknown clip still gives
  // a detached animation. Code that chains calls on the result needs the mesh to be there.
  if (bare->GetComponent<SkinnedMesh>() == nullptr)
  {
    EXPECT_EQ(AnimationOf(bare).Play("walk", 1.0f), nullptr);
  }
  EXPECT_EQ(AnimationOf(bare).PlayGlobal("nofile", "walk", 1.0f), nullptr);
  scene.GetSpace().Update(0.1f);
}

TEST(BindToBone, FollowsItsBoneWithOffsetRotationAndGrip)
{
  ChainModel("chain10", 10);
  Scene scene;
  GameObject* target = scene.AddSkinned("chain10", false, {10, 0, 0});
  // The scale of 2 shows that bone positions and offsets go through the target's transform and are
  // not merely added to its position.
  target->GetComponent<Transform>()->m_Scale = Math::Vector3D(2, 2, 2);
  std::vector<std::unique_ptr<Component>> parts;
  auto bind = std::make_unique<BindToBone>();
  bind->m_BoneName = "b2";
  parts.push_back(std::move(bind));
  GameObject* sword = scene.Add({0, 0, 0}, std::move(parts));
  scene.GetSpace().Update(0.0f);
  BindToBone& attach = *sword->GetComponent<BindToBone>();
  Transform& placed = *sword->GetComponent<Transform>();

  attach.Attach();
  EXPECT_EQ(placed.m_Position, Math::Point3D(0, 0, 0)) << "no target: nothing moves";

  // The target is named by its id, not by a pointer, and is looked up from there when attaching.
  attach.m_Object = target->GetId();
  attach.Attach();
  // Bone 2 sits at y = 2 in the model, scaled by 2, moved by 10 along x.
  EXPECT_NEAR(placed.m_Position.x, 10.0f, 1e-4f);
  EXPECT_NEAR(placed.m_Position.y, 4.0f, 1e-4f);

  // The offset turns and scales with the bone and the target.
  attach.m_Offset = Math::Vector3D(0, 1, 0);
  attach.Attach();
  // The offset is added in the bone's space before the target's scale applies: (2 + 1) * 2 = 6.
  EXPECT_NEAR(placed.m_Position.y, 6.0f, 1e-4f);

  // A turning bone turns the object only with m_ChangeRotation.
  const Math::Quaternion quarter(0.0f, 0.0f, std::sin(0.7853982f), std::cos(0.7853982f));
  // Set directly on the global rotation, with Attach called straight after it, so no update comes
  // between the change and the check. The target itself is not turned, so the attached object gets
  // the bone's rotation unchanged.
  MeshOf(target).GetBones()[2].m_GlobalRotation = quarter;
  attach.Attach();
  EXPECT_NEAR(placed.m_Rotation.z, quarter.z, 1e-5f);
  attach.m_ChangeRotation = false;
  attach.Attach();
  EXPECT_NEAR(placed.m_Rotation.z, 0.0f, 1e-6f);

  // A grip bone of the attached object's own skinned mesh at (0, 0.5, 0)
  // in its scaled model space lands on the target bone.
  std::vector<std::unique_ptr<Component>> heldParts;
  auto heldMesh = std::make_unique<SkinnedMesh>();
  heldMesh->SetModel("chain10");
  heldParts.push_back(std::move(heldMesh));
  auto grip = std::make_unique<BindToBone>();
  // m_BoneName is looked up on the target's mesh and m_BoneBind on the attached object's own mesh.
  grip->m_BoneName = "b2";
  grip->m_BoneBind = "b1";
  grip->m_ChangeRotation = false;
  // Taken before the unique_ptr is moved away; the component keeps its address when its ownership
  // passes to the object.
  BindToBone& gripBind = *grip;
  heldParts.push_back(std::move(grip));
  GameObject* held = scene.Add({0, 0, 0}, std::move(heldParts));
  held->GetComponent<Transform>()->m_Scale = Math::Vector3D(0.5f, 0.5f, 0.5f);
  scene.GetSpace().Update(0.0f);
  gripBind.m_Object = target->GetId();
  gripBind.Attach();
  // The target bone is at y = 4. The held mesh's b1 sits at y = 1, which its scale of 0.5 makes
  // 0.5, so the object is placed that much lower for the grip to meet the bone.
  EXPECT_NEAR(held->GetComponent<Transform>()->m_Position.y, 4.0f - 0.5f, 1e-4f);
}

TEST(Animation, SwapBindCloneAndTheGraphicsUpdate)
{
  ChainModel("chain10", 10);
  Scene scene;
  GameObject* object = scene.AddSkinned("chain10");
  scene.GetSpace().Update(0.0f);
  Animation& animation = AnimationOf(object);

  // Swap exchanges the bones the tracks of b1 and b0 drive, and back again.
  LocalAnimation* idle = animation.Play("idle", 1.0f);
  // The idle has one track for each bone in order, so binding i drives bone i until Swap exchanges
  // them.
  ASSERT_EQ(idle->m_Bindings[0].bone, 0u);
  EXPECT_EQ(idle->Swap("b0", "b1"), idle);
  EXPECT_EQ(idle->m_Bindings[0].bone, 1u);
  EXPECT_EQ(idle->m_Bindings[1].bone, 0u);
  idle->Swap("b0", "b1");
  EXPECT_EQ(idle->m_Bindings[0].bone, 0u);
  // With one name unknown, Swap changes nothing at all, rather than moving the known bone's track
  // to nowhere.
  idle->Swap("b0", "nope");
  EXPECT_EQ(idle->m_Bindings[0].bone, 0u);

  // A global animation binds the named tracks of its file's clip.
  GlobalAnimationClip clip{"sway", {{"Arm", {Key(0, {1, 2, 3})}}, {"Leg", {}}, {"Arm", {}}}};
  GlobalAnimation global;
  // The owner supplies the skeleton in which Bind looks up the bone name.
  global.m_Owner = &animation;
  global.m_Clip = &clip;
  EXPECT_EQ(global.Bind("b4", "Arm"), &global);
  // Both tracks named Arm are bound to b4, the one without keys included. The bindings point at
  // the key lists inside `clip`, so the clip must outlive the animation.
  ASSERT_EQ(global.m_Bindings.size(), 2u);
  EXPECT_EQ(global.m_Bindings[0].bone, 4u);
  EXPECT_EQ(global.m_Bindings[0].keys, &clip.tracks[0].keys);
  global.Bind("nope", "Leg");
  // A bone name the skeleton lacks adds no binding, even though the track Leg exists.
  EXPECT_EQ(global.m_Bindings.size(), 2u);

  // A clone keeps the settings and plays nothing.
  animation.perlin_step = 0.5f;
  animation.m_UseAnimations = "chain5";
  const std::unique_ptr<Component> copy = animation.Clone();
  const Animation& clone = static_cast<const Animation&>(*copy);
  EXPECT_EQ(clone.perlin_step, 0.5f);
  EXPECT_EQ(clone.m_UseAnimations, "chain5");
  EXPECT_EQ(clone.phases, animation.phases);
  EXPECT_TRUE(clone.GetLocalAnimations().empty());
  // The copy brings the base pose of the ten bones along, but not the idle that is still playing
  // on the original.
  EXPECT_EQ(clone.GetBasePose().size(), 10u);
  animation.m_UseAnimations.clear();

  // With graphicsUpdate the clips step on the graphics space's update only
  // (once a frame), else on the logic update only.
  animation.graphicsUpdate = true;
  LocalAnimation* walk = animation.Play("walk", 10.0f);
  scene.GetSpace().Update(0.5f);
  // Space::Update runs both the logic update and the graphics space's update, so a time of 0.5 and
  // not 1.0 shows that only one of them stepped the clip.
  EXPECT_EQ(walk->m_Time, 0.5f);
  GraphicsUpdate frame(0.25f);
  scene.GetSpace().GetEventManager().SendEvent("GraphicsUpdate", &frame);
  // The event is handled before SendEvent returns, which adds its 0.25 at once; with
  // graphicsUpdate off, the same event below leaves the time at 0.75.
  EXPECT_EQ(walk->m_Time, 0.75f);
  animation.graphicsUpdate = false;
  scene.GetSpace().GetEventManager().SendEvent("GraphicsUpdate", &frame);
  EXPECT_EQ(walk->m_Time, 0.75f);
  scene.GetSpace().Update(0.5f);
  EXPECT_EQ(walk->m_Time, 1.25f);
}

TEST(Animation, FinishingTakesItsBlendersAndUninitializeLeavesTheFirstClipsEnd)
{
  ChainModel("chain10", 10);
  Scene scene;
  GameObject* object = scene.AddSkinned("chain10");
  scene.GetSpace().Update(0.0f);
  Animation& animation = AnimationOf(object);
  LocalAnimation* shortWalk = animation.Play("walk", 0.5f);
  LocalAnimation* longWalk = animation.Play("walk", 5.0f);
  testing::internal::CaptureStdout();
  animation.CrossFadeAnimations(shortWalk, longWalk, 3.0f);
  animation.CrossFadeAnimations(nullptr, longWalk, 3.0f);
  // The call with a null source added no fade, so only the first one counts.
  ASSERT_EQ(animation.GetBlenders().size(), 1u);
  // The target's weight drops to the start of the fade at once, without waiting for an update;
  // otherwise it would show at full weight for a frame.
  EXPECT_EQ(longWalk->Weight, 0.0f);
  scene.GetSpace().Update(0.3f);
  // The two updates take the short walk to 0.6, past its 0.5 s, while its fade of 3 s has barely
  // begun. A fade left behind would go on referring to an animation that has finished.
  scene.GetSpace().Update(0.3f);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(animation.GetLocalAnimations().size(), 1u);
  EXPECT_TRUE(animation.GetBlenders().empty()) << "the finished animation took its fade along";

  // Moved away from the rest pose, then uninitialised: the bones hold the
  // first clip's last keys.
  MeshOf(object).GetBones()[5].m_Position = Math::Point3D(3, 3, 3);
  animation.Uninitialize();
  EXPECT_TRUE(animation.GetLocalAnimations().empty());
  // The model's first clip is the idle, whose only key for bone 5 is (0, 1, 0); that replaces the
  // (3, 3, 3) set by hand.
  EXPECT_EQ(MeshOf(object).GetBones()[5].m_Position, Math::Point3D(0, 1, 0));
}
