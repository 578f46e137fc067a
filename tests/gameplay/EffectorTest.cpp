// The effectors on an emitter's objects: carried along, twirled, pulled in
// and deleted, shrunk at the end of their life.  Each test lets the emitter
// emit, pauses it and then steps the effector by hand, so that the order of
// the emitter's and the effector's handlers within a frame does not matter.
#include "EmitterScene.h"

#include "gameplay/EffectorLockRelative.h"
#include "gameplay/EffectorShrinkOut.h"
#include "gameplay/EffectorTwirl.h"
#include "gameplay/EffectorVortex.h"
#include "math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using GameplayTest::EmitterOf;
using GameplayTest::Scene;
using GameplayTest::TransformOf;

namespace
{
constexpr float kPi = 3.14159265f;

void Step(Effector& effector, float dt)
{
  GenericEvent::LogicUpdate event(dt, 0.0f);
  effector.Update(&event);
}

// An emitter of `count` long-lived objects, emitted in the first tick 10
// units along x from the emitter and then paused; `prepare` adds effectors before the object is initialised.
GameObject* EmitAndPause(
  Scene& scene, unsigned count,
  const std::function<void(GameObject&)>& prepare = [](GameObject&) {},
  const Math::Point3D& at = Math::Point3D())
{
  GameObject* object = scene.AddEmitter(
    [&](GameObject& o, ObjectEmitter& e) {
      e.m_DependentParticleMax = count;
      e.m_eBurst = count;
      e.m_pLifespan = Math::Point2D(100.0f, 100.0f);
      // Away from the emitter, beyond any delete radius here.
      e.m_zOffset = Math::Vector3D(10.0f, 0.0f, 0.0f);
      prepare(o);
    },
    at);
  scene.Tick(1.0f / 64.0f);
  EmitterOf(object).m_eStatus = EmitterStatus::Paused;
  return object;
}

GameObject* DependentObject(Scene& scene, GameObject* emitter, unsigned index)
{
  return scene.GetSpace().GetGameObject(EmitterOf(emitter).GetDependents()[index].m_Id);
}

std::vector<Math::Point3D> Positions(Scene& scene, GameObject* emitter)
{
  std::vector<Math::Point3D> positions;
  for (unsigned i = 0; i < EmitterOf(emitter).GetDependentCount(); ++i)
    positions.push_back(TransformOf(DependentObject(scene, emitter, i)).m_Position);
  return positions;
}

void ExpectNear(const Math::Point3D& a, const Math::Point3D& b, float tolerance = 1e-5f)
{
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}
}

// The first update only records where the emitter stands; then every move
// of the emitter's object moves the dependents the same way; switched off
// nothing moves, and switching it on again causes no jump.
TEST(EffectorLockRelative, CarriesTheDependentsAlongWithTheEmitter)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = EmitAndPause(scene, 3);
  Transform& emitterTransform = TransformOf(object);
  auto* lock = static_cast<EffectorLockRelative*>(
    object->AddComponent(std::make_unique<EffectorLockRelative>()));
  const std::vector<Math::Point3D> start = Positions(scene, object);

  emitterTransform.m_Position = Math::Point3D(5.0f, 0.0f, 0.0f);
  Step(*lock, 0.25f);
  EXPECT_EQ(Positions(scene, object), start) << "the first update moves nothing";

  emitterTransform.m_Position = Math::Point3D(6.0f, 0.0f, 0.0f);
  Step(*lock, 0.25f);
  std::vector<Math::Point3D> moved = Positions(scene, object);
  for (std::size_t i = 0; i < start.size(); ++i)
    ExpectNear(moved[i], start[i] + Math::Vector3D(1.0f, 0.0f, 0.0f));

  lock->m_Active = false;
  emitterTransform.m_Position = Math::Point3D(8.0f, 0.0f, 0.0f);
  Step(*lock, 0.25f);
  EXPECT_EQ(Positions(scene, object), moved);
  lock->m_Active = true;
  Step(*lock, 0.25f);
  EXPECT_EQ(Positions(scene, object), moved) << "no jump when switched on";
}

// Rates (1, 1) about y and (0, 0) about z turn every dependent by exactly dt
// about the world y axis; both ranges (0, 0) turn nothing.  Records beyond
// the rates drawn at Initialize (the cap raised later) stay as they are.
TEST(EffectorTwirl, TurnsTheDependentsAtTheirRates)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = EmitAndPause(scene, 2, [](GameObject& o) {
    auto twirl = std::make_unique<EffectorTwirl>();
    twirl->m_Horizontal = Math::Vector2D(1.0f, 1.0f);
    twirl->m_Vertical = Math::Vector2D(0.0f, 0.0f);
    o.AddComponentUninitialized(std::move(twirl));
  });
  auto& twirl = *object->GetComponent<EffectorTwirl>();
  ASSERT_EQ(twirl.m_Rates.size(), 2u);
  for (unsigned i = 0; i < 2; ++i)
    TransformOf(DependentObject(scene, object, i)).m_Rotation = Math::Quaternion();

  Step(twirl, 0.25f);
  const Math::Quaternion expected = Math::Quaternion::CreateFromEulerRadians(0.0f, 0.25f, 0.0f);
  for (unsigned i = 0; i < 2; ++i)
  {
    const Math::Quaternion q = TransformOf(DependentObject(scene, object, i)).m_Rotation;
    EXPECT_NEAR(q.x, expected.x, 1e-6f);
    EXPECT_NEAR(q.y, expected.y, 1e-6f);
    EXPECT_NEAR(q.z, expected.z, 1e-6f);
    EXPECT_NEAR(q.w, expected.w, 1e-6f);
  }

  // The cap raised: a third record has no rate and is left alone.
  ObjectEmitter& emitter = EmitterOf(object);
  emitter.m_DependentParticleMax = 3;
  emitter.Burst();
  scene.Tick(1.0f / 64.0f);
  ASSERT_EQ(emitter.GetDependentCount(), 3u);
  GameObject* third = DependentObject(scene, object, 2);
  TransformOf(third).m_Rotation = Math::Quaternion();
  twirl.m_Rates.assign(2, Math::Vector2D(0.0f, 0.0f));
  Step(twirl, 0.25f);
  EXPECT_EQ(TransformOf(third).m_Rotation, Math::Quaternion());
}

TEST(EffectorVortex, DeletesWithinTheRadiusAndPullsTheOthersIn)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  const Math::Point3D c(2.0f, 3.0f, 4.0f);
  GameObject* object = EmitAndPause(
    scene, 3,
    [](GameObject& o) {
      auto vortex = std::make_unique<EffectorVortex>();
      vortex->m_Acceleration = 2.0f;
      o.AddComponentUninitialized(std::move(vortex));
    },
    c);
  auto& vortex = *object->GetComponent<EffectorVortex>();
  // At the radius exactly, at the emitter itself, and at distance 3.
  const Math::Vector3D offsets[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}};
  std::vector<unsigned> ids;
  for (unsigned i = 0; i < 3; ++i)
  {
    GameObject* dependent = DependentObject(scene, object, i);
    TransformOf(dependent).m_Position = c + offsets[i];
    dependent->GetComponent<PhysicsBody>()->m_Velocity = Math::Vector3D();
    ids.push_back(dependent->GetId());
  }
  // The first record is deleted and the last moves into its place, to be
  // handled on the next pass; the second (at the emitter) is deleted too.
  Step(vortex, 0.25f);
  Step(vortex, 0.25f);
  scene.GetSpace().GarbageCollectObjects();
  EXPECT_EQ(scene.GetSpace().GetGameObject(ids[0]), nullptr);
  EXPECT_EQ(scene.GetSpace().GetGameObject(ids[1]), nullptr);
  GameObject* kept = scene.GetSpace().GetGameObject(ids[2]);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(EmitterOf(object).GetDependentCount(), 1u);
  const Math::Vector3D v = kept->GetComponent<PhysicsBody>()->m_Velocity;
  EXPECT_NEAR(v.x, -2.0f * 0.25f, 1e-5f) << "pulled towards the emitter on the second pass";
  EXPECT_FALSE(std::isnan(v.y));
  ExpectNear(TransformOf(kept).m_Position, c + offsets[2]);
}

// Orbit speed times dt of pi / 2 turns a dependent at (1, 0, 0) from the
// emitter a quarter turn about the vertical axis, distance and height kept.
TEST(EffectorVortex, OrbitsAQuarterTurnAtHalfPi)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  const Math::Point3D c(2.0f, 3.0f, 4.0f);
  GameObject* object = EmitAndPause(
    scene, 1,
    [](GameObject& o) {
      auto vortex = std::make_unique<EffectorVortex>();
      vortex->m_DeleteRadius = 0.5f;
      vortex->m_Acceleration = 0.0f;
      vortex->m_Vortex = 2.0f * kPi;
      o.AddComponentUninitialized(std::move(vortex));
    },
    c);
  GameObject* dependent = DependentObject(scene, object, 0);
  TransformOf(dependent).m_Position = c + Math::Vector3D(1.0f, 0.0f, 0.0f);
  Step(*object->GetComponent<EffectorVortex>(), 0.25f);
  ExpectNear(TransformOf(dependent).m_Position, c + Math::Vector3D(0.0f, 0.0f, -1.0f));
}

// ShrinkStart 0.5: the scale is kept while more than half the life is left,
// and is half the start scale with a quarter left.
TEST(EffectorShrinkOut, ShrinksOverTheLastPartOfTheLife)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle", true, Math::Vector3D(2.0f, 4.0f, 6.0f));
  GameObject* object = EmitAndPause(scene, 1, [](GameObject& o) {
    auto shrink = std::make_unique<EffectorShrinkOut>();
    shrink->m_ShrinkStart = 0.5f;
    o.AddComponentUninitialized(std::move(shrink));
  });
  auto& shrink = *object->GetComponent<EffectorShrinkOut>();
  EmitterDependent& record = EmitterOf(object).GetDependents()[0];
  Transform& transform = TransformOf(DependentObject(scene, object, 0));
  ASSERT_EQ(record.m_StartScale, Math::Vector3D(2.0f, 4.0f, 6.0f));

  struct Case
  {
    float lifeLeft;
    Math::Vector3D scale;
  };
  const Case cases[] = {
    {75.0f, {2.0f, 4.0f, 6.0f}}, // three quarters left: untouched
    {50.0f, {2.0f, 4.0f, 6.0f}}, // half left: the start scale
    {25.0f, {1.0f, 2.0f, 3.0f}}, // a quarter left: half of it
  };
  for (const Case& c : cases)
  {
    record.m_LifeLeft = c.lifeLeft;
    transform.m_Scale = Math::Vector3D(2.0f, 4.0f, 6.0f);
    Step(shrink, 0.25f);
    EXPECT_EQ(transform.m_Scale, c.scale) << "life left " << c.lifeLeft;
  }
  shrink.m_Active = false;
  record.m_LifeLeft = 10.0f;
  transform.m_Scale = Math::Vector3D(2.0f, 4.0f, 6.0f);
  Step(shrink, 0.25f);
  EXPECT_EQ(transform.m_Scale, Math::Vector3D(2.0f, 4.0f, 6.0f)) << "switched off";
}

// Without an emitter on their object the effectors do nothing.
TEST(Effector, WithoutAnEmitterEveryEffectorDoesNothing)
{
  Scene scene;
  auto object = std::make_unique<GameObject>();
  object->AddComponentUninitialized(std::make_unique<Transform>());
  object->AddComponentUninitialized(std::make_unique<EffectorLockRelative>());
  object->AddComponentUninitialized(std::make_unique<EffectorTwirl>());
  object->AddComponentUninitialized(std::make_unique<EffectorVortex>());
  object->AddComponentUninitialized(std::make_unique<EffectorShrinkOut>());
  GameObject* added = scene.GetSpace().AddObject(std::move(object), true);
  scene.Tick(0.25f, 3);
  EXPECT_TRUE(added->GetComponent<EffectorTwirl>()->m_Rates.empty());
  EXPECT_FALSE(added->GetComponent<EffectorLockRelative>()->m_HasLastPosition);
}
