// The emitter: bursts and their timing, the cap, the finite supply, manual
// bursts, the choice of archetypes, the zones, the colour fade, the storage
// when the cap is raised later, and the faults it survives.
#include "EmitterScene.h"

#include "core/GameLog.h"
#include "core/Random.h"
#include "math/Quaternion.h"
#include "support/EngineHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using GameplayTest::CounterOf;
using GameplayTest::EmitterOf;
using GameplayTest::Scene;
using GameplayTest::TransformOf;

namespace
{
// Exact binary fractions, so that countdowns reach 0 exactly.
constexpr float kQuarter = 0.25f;
constexpr float kFrame = 1.0f / 60.0f;

std::size_t Alive(Scene& scene)
{
  return scene.ObjectsOf("DefaultParticle").size();
}

// A tracking emitter of cap `cap` with long-lived objects.
void LongLived(ObjectEmitter& emitter, unsigned cap)
{
  emitter.m_DependentParticleMax = cap;
  emitter.m_pLifespan = Math::Point2D(100.0f, 100.0f);
}
}

TEST(Emitter, ADefaultEmitterEmitsNothing)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter&) {});
  scene.Tick(kQuarter, 20);
  EXPECT_EQ(Alive(scene), 0u);
  EXPECT_EQ(EmitterOf(object).GetDependentCount(), 0u);
  EXPECT_TRUE(CounterOf(object).counts.empty());
}

// Cap 10, one object a burst, a burst a second: the first on the first
// Active frame (delay 0), then one a second, never more than ten alive.
TEST(Emitter, OneABurstEverySecondUpToTheCap)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) { LongLived(e, 10); });
  std::vector<std::size_t> alive;
  for (int frame = 0; frame < 15 * 4; ++frame)
  {
    scene.Tick(kQuarter);
    alive.push_back(Alive(scene));
  }
  EXPECT_EQ(alive[0], 1u);
  EXPECT_EQ(alive[3], 1u);
  EXPECT_EQ(alive[4], 2u);
  EXPECT_EQ(alive[8], 3u);
  for (std::size_t count : alive)
    EXPECT_LE(count, 10u);
  EXPECT_EQ(alive.back(), 10u);
  EXPECT_EQ(EmitterOf(object).GetDependentCount(), 10u);
  EXPECT_EQ(CounterOf(object).counts, std::vector<unsigned>(10, 1u));
}

TEST(Emitter, ABurstWithoutLengthEmitsAllInOneFrameAndOneEvent)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
    LongLived(e, 100);
    e.m_eBurst = 5;
    e.m_eTimeStep = 10.0f;
  });
  scene.Tick(kFrame);
  EXPECT_EQ(Alive(scene), 5u);
  EXPECT_EQ(CounterOf(object).counts, std::vector<unsigned>{5u});
}

// Four objects over one second at 60 frames a second: one about every
// quarter second, at most one a frame, one event of 1 per emitting frame.
TEST(Emitter, ABurstWithALengthSpreadsItsObjects)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
    LongLived(e, 100);
    e.m_eBurst = 4;
    e.m_eBurstLength = 1.0f;
    e.m_eTimeStep = 100.0f;
  });
  std::vector<int> emittingFrames;
  std::size_t before = 0;
  for (int frame = 0; frame < 90; ++frame)
  {
    scene.Tick(kFrame);
    const std::size_t now = Alive(scene);
    ASSERT_LE(now - before, 1u) << "frame " << frame;
    if (now > before)
      emittingFrames.push_back(frame);
    before = now;
  }
  // A quarter second is 15 frames; the time a step overshoots the interval
  // is dropped, so the gaps may be a frame longer.
  ASSERT_EQ(emittingFrames.size(), 4u);
  int previous = -1;
  for (int frame : emittingFrames)
  {
    EXPECT_NEAR(frame - previous, 15.5, 1.5);
    previous = frame;
  }
  EXPECT_EQ(CounterOf(object).counts, std::vector<unsigned>(4, 1u));
  EXPECT_FALSE(EmitterOf(object).IsBursting());
}

TEST(Emitter, AFiniteSupplyEmitsExactlyItsCount)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
    LongLived(e, 100);
    e.m_eFinite = true;
    e.m_eFiniteCount = 3;
    e.m_eBurst = 2;
  });
  scene.Tick(kQuarter, 40);
  EXPECT_EQ(Alive(scene), 3u);
  EXPECT_TRUE(EmitterOf(object).IsFinite());
  EXPECT_EQ(EmitterOf(object).FiniteCount(), 0u);
}

TEST(Emitter, AManualBurstOnAPausedEmitterEmitsOneBurstAndStaysPaused)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
    LongLived(e, 4);
    e.m_eBurst = 3;
    e.m_eStatus = EmitterStatus::Paused;
  });
  ObjectEmitter& emitter = EmitterOf(object);
  scene.Tick(kQuarter, 4);
  EXPECT_EQ(Alive(scene), 0u);

  emitter.Burst();
  EXPECT_EQ(emitter.m_eStatus, EmitterStatus::ManualBurst);
  scene.Tick(kQuarter);
  EXPECT_EQ(Alive(scene), 3u);
  EXPECT_EQ(emitter.m_eStatus, EmitterStatus::Paused);
  scene.Tick(kQuarter, 8);
  EXPECT_EQ(Alive(scene), 3u);

  // A second burst stops at the cap (4); a third finds the cap reached and
  // leaves the status alone.
  emitter.Burst();
  scene.Tick(kQuarter);
  EXPECT_EQ(Alive(scene), 4u);
  const EmitterStatus atTheCap = emitter.m_eStatus;
  emitter.Burst();
  EXPECT_EQ(emitter.m_eStatus, atTheCap);

  emitter.m_eStatus = EmitterStatus::Terminating;
  emitter.ToggleStatus();
  EXPECT_EQ(emitter.m_eStatus, EmitterStatus::Active);
}

TEST(Emitter, TerminatingEmitsNothingAndClearNowDestroysEveryDependent)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
    e.m_DependentParticleMax = 10;
    e.m_pLifespan = Math::Point2D(1.0f, 1.0f);
    e.m_eBurst = 2;
  });
  ObjectEmitter& emitter = EmitterOf(object);
  scene.Tick(kQuarter);
  ASSERT_EQ(Alive(scene), 2u);
  emitter.m_eStatus = EmitterStatus::Terminating;
  scene.Tick(kQuarter, 8);
  EXPECT_EQ(Alive(scene), 0u);
  EXPECT_EQ(emitter.GetDependentCount(), 0u);

  emitter.m_eStatus = EmitterStatus::Active;
  emitter.m_pLifespan = Math::Point2D(100.0f, 100.0f);
  scene.Tick(kQuarter, 4);
  ASSERT_GT(Alive(scene), 0u);
  emitter.m_eStatus = EmitterStatus::ClearNow;
  scene.Tick(kQuarter);
  EXPECT_EQ(Alive(scene), 0u);
  EXPECT_EQ(emitter.GetDependentCount(), 0u);
}

TEST(Emitter, SequenceCyclesThroughTheNamesAcrossBursts)
{
  Scene scene;
  for (const char* name : {"DefaultParticle", "A", "B", "C"})
    scene.AddParticleArchetype(name);
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
    LongLived(e, 100);
    e.m_eBurst = 2;
    e.m_pSelectionMode = EmitterSelection::Sequence;
    e.m_pArchetypes = {{"A", 1.0f}, {"B", 1.0f}, {"C", 1.0f}};
  });
  std::vector<std::string> names;
  std::size_t seen = 0;
  for (int burst = 0; burst < 4; ++burst)
  {
    scene.Tick(1.0f);
    const auto& dependents = EmitterOf(object).GetDependents();
    for (; seen < EmitterOf(object).GetDependentCount(); ++seen)
      names.push_back(scene.GetSpace().GetGameObject(dependents[seen].m_Id)->GetName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "A", "B", "C", "A", "B"}));
}

// Weights 1 and 0 always give the first; a name that is no archetype, and
// an empty list, give "DefaultParticle".
TEST(Emitter, TheChoiceOfArchetypes)
{
  struct Case
  {
    const char* what;
    std::vector<std::pair<std::string, float>> archetypes;
    const char* expected;
  };
  const Case cases[] = {
    {"weights 1 and 0", {{"A", 1.0f}, {"B", 0.0f}}, "A"},
    {"an unknown name", {{"Nothing", 1.0f}}, "DefaultParticle"},
    {"an empty list", {}, "DefaultParticle"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Scene scene;
    for (const char* name : {"DefaultParticle", "A", "B"})
      scene.AddParticleArchetype(name);
    scene.AddEmitter([&](GameObject&, ObjectEmitter& e) {
      LongLived(e, 100);
      e.m_eBurst = 50;
      e.m_pSelectionMode = EmitterSelection::Weighted_Random;
      e.m_pArchetypes = c.archetypes;
    });
    scene.Tick(kFrame);
    EXPECT_EQ(scene.ObjectsOf(c.expected).size(), 50u);
  }
}

// The box is laid along the world axes: dimensions (2, 0, 0) place objects
// on a segment of world x of length 2 around the zone centre, however the
// emitter is turned.
TEST(Emitter, ABoxZoneIsAlongTheWorldAxesAtAnyRotation)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter(
    [](GameObject& o, ObjectEmitter& e) {
      LongLived(e, 200);
      e.m_eBurst = 200;
      e.m_zZone = EmitterZone::Box;
      e.m_zBoxDimensions = Math::Vector3D(2.0f, 0.0f, 0.0f);
      o.GetComponent<Transform>()->m_Rotation =
        Math::Quaternion::CreateFromEuler(30.0f, 70.0f, 10.0f);
    },
    Math::Point3D(5.0f, 1.0f, -2.0f));
  scene.Tick(kFrame);
  float low = 10.0f, high = -10.0f;
  for (GameObject* particle : scene.ObjectsOf("DefaultParticle"))
  {
    const Math::Point3D p = TransformOf(particle).m_Position;
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(p.z, -2.0f);
    EXPECT_GE(p.x, 4.0f);
    EXPECT_LT(p.x, 6.0f);
    low = std::min(low, p.x);
    high = std::max(high, p.x);
  }
  EXPECT_GT(high - low, 1.8f);
  (void)object;
}

// The thrown velocity is the direction (not normalised) times the speed,
// turned with the emitter.
TEST(Emitter, ObjectsAreThrownAlongTheTurnedDirection)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  scene.AddEmitter([](GameObject& o, ObjectEmitter& e) {
    LongLived(e, 10);
    e.m_pSpeed = Math::Point2D(2.0f, 2.0f);
    e.m_pDirection = Math::Vector3D(1.0f, 0.0f, 0.0f);
    o.GetComponent<Transform>()->m_Rotation = Math::Quaternion::CreateFromEuler(0.0f, 90.0f, 0.0f);
  });
  scene.Tick(kFrame);
  const auto particles = scene.ObjectsOf("DefaultParticle");
  ASSERT_EQ(particles.size(), 1u);
  const Math::Vector3D expected =
    Math::Quaternion::CreateFromEuler(0.0f, 90.0f, 0.0f) * Math::Vector3D(2.0f, 0.0f, 0.0f);
  const Math::Vector3D v = particles[0]->GetComponent<PhysicsBody>()->m_Velocity;
  EXPECT_NEAR(v.x, expected.x, 1e-5f);
  EXPECT_NEAR(v.y, expected.y, 1e-5f);
  EXPECT_NEAR(v.z, expected.z, 1e-5f);
}

// Red to blue over the life: half way the colour is half of each; equal
// colours leave the start colour for the whole life.
TEST(Emitter, TheMeshColourFadesOverTheLife)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
    e.m_DependentParticleMax = 1;
    e.m_pLifespan = Math::Point2D(1.0f, 1.0f);
    e.m_OverrideMeshColor = true;
    e.m_MeshColorStart = Math::Color(1.0f, 0.0f, 0.0f, 1.0f);
    e.m_MeshColorEnd = Math::Color(0.0f, 0.0f, 1.0f, 1.0f);
  });
  scene.Tick(kQuarter);
  const auto particles = scene.ObjectsOf("DefaultParticle");
  ASSERT_EQ(particles.size(), 1u);
  const Math::Color& diffuse = particles[0]->GetComponent<Mesh>()->GetMaterial().Diffuse;
  EXPECT_EQ(diffuse, Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
  scene.Tick(kQuarter, 2); // half the life gone
  EXPECT_FLOAT_EQ(diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(diffuse.g, 0.0f);
  EXPECT_FLOAT_EQ(diffuse.b, 0.5f);
  EXPECT_FLOAT_EQ(diffuse.a, 1.0f);

  EmitterOf(object).m_MeshColorEnd = EmitterOf(object).m_MeshColorStart;
  particles[0]->GetComponent<Mesh>()->GetMaterial().Diffuse = Math::Color(0.0f, 1.0f, 0.0f, 1.0f);
  scene.Tick(kQuarter);
  EXPECT_EQ(diffuse, Math::Color(0.0f, 1.0f, 0.0f, 1.0f)) << "equal colours fade nothing";
}

// The cap raised after Initialize grows the storage: the live count follows
// the new cap and every live record lies inside the storage.
TEST(Emitter, RaisingTheCapLaterGrowsTheStorage)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
    LongLived(e, 2);
    e.m_eBurst = 5;
  });
  ObjectEmitter& emitter = EmitterOf(object);
  scene.Tick(kQuarter);
  EXPECT_EQ(emitter.GetDependentCount(), 2u);
  emitter.m_DependentParticleMax = 40;
  scene.Tick(1.0f, 12);
  EXPECT_EQ(emitter.GetDependentCount(), 40u);
  EXPECT_GE(emitter.GetDependents().size(), 40u);
  EXPECT_EQ(Alive(scene), 40u);
  // A manual burst right after raising it again grows the storage first.
  emitter.m_DependentParticleMax = 43;
  emitter.Burst();
  scene.Tick(kQuarter);
  EXPECT_EQ(emitter.GetDependentCount(), 43u);
  EXPECT_GE(emitter.GetDependents().size(), 43u);
}

// Objects destroyed by someone else stay recorded until their life is over;
// the records then go without effect.
TEST(Emitter, ARecordWhoseObjectIsGoneExpiresQuietly)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  GameObject* object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
    e.m_DependentParticleMax = 3;
    e.m_eBurst = 3;
    e.m_pLifespan = Math::Point2D(1.0f, 1.0f);
    e.m_OverrideMeshColor = true;
    e.m_MeshColorEnd = Math::Color(1.0f, 1.0f, 1.0f, 1.0f);
  });
  scene.Tick(kQuarter);
  for (GameObject* particle : scene.ObjectsOf("DefaultParticle"))
    particle->Destroy();
  scene.Tick(kQuarter);
  EXPECT_EQ(EmitterOf(object).GetDependentCount(), 3u);
  scene.Tick(kQuarter, 3);
  EXPECT_EQ(EmitterOf(object).GetDependentCount(), 0u);
}

// Neither the chosen name nor "DefaultParticle" is an archetype: nothing
// is created and one ERROR names the emitter's object.
TEST(Emitter, WithoutAnyArchetypeNothingIsCreatedAndOneErrorIsLogged)
{
  // After its first report the site only counts (the answer Ignore), what
  // other tests of the program answered before.
  const TestSupport::ScopedReportAnswer answer("ignore");
  Scene scene;
  scene.AddParticleArchetype("Other");
  GameObject* object = nullptr;
  const std::string log = TestSupport::CaptureLog([&] {
    object = scene.AddEmitter([](GameObject&, ObjectEmitter& e) {
      LongLived(e, 10);
      e.m_eBurst = 3;
      e.m_pArchetypes = {{"Missing", 1.0f}};
    });
    scene.Tick(kQuarter, 8);
  });
  EXPECT_EQ(scene.GetSpace().GetObjects().size(), 1u);
  EXPECT_EQ(EmitterOf(object).GetDependentCount(), 0u);
  EXPECT_TRUE(CounterOf(object).counts.empty());
  std::size_t errors = 0;
  for (std::size_t at = log.find("[ERROR]"); at != std::string::npos;
       at = log.find("[ERROR]", at + 1))
    ++errors;
  EXPECT_EQ(errors, 1u) << log;
  EXPECT_NE(log.find("\"Missing\" nor \"DefaultParticle\""), std::string::npos) << log;
}

// An emitter whose object has no Transform is reported (an error, not a
// fatal report that ended the game) at Initialize; it then emits nothing and
// does not fail.
TEST(Emitter, WithoutATransformTheEmitterIsReportedAndEmitsNothing)
{
  Scene scene;
  scene.AddParticleArchetype("DefaultParticle");
  const std::string log = TestSupport::CaptureLog([&] {
    auto object = std::make_unique<GameObject>();
    auto emitter = std::make_unique<ObjectEmitter>();
    LongLived(*emitter, 10);
    object->AddComponentUninitialized(std::move(emitter));
    scene.GetSpace().AddObject(std::move(object), true);
    scene.Tick(kQuarter, 8);
  });
  EXPECT_NE(log.find("[ERROR] Emitters require parents with Transform component! This one emits "
                     "nothing."),
            std::string::npos)
    << log;
  EXPECT_EQ(Alive(scene), 0u);
}

TEST(Emitter, TheScriptMethods)
{
  ObjectEmitter emitter;
  emitter.SetDirection(Math::Vector3D(0.0f, 3.0f, 4.0f));
  EXPECT_FLOAT_EQ(emitter.m_pDirection.y, 0.6f);
  EXPECT_FLOAT_EQ(emitter.m_pDirection.z, 0.8f);
  emitter.Active(false);
  EXPECT_EQ(emitter.m_eStatus, EmitterStatus::Paused);
  emitter.ToggleStatus();
  EXPECT_EQ(emitter.m_eStatus, EmitterStatus::Active);
  emitter.ToggleStatus();
  EXPECT_EQ(emitter.m_eStatus, EmitterStatus::Paused);
}
