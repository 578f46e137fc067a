// Spawners: the timing of delays, spawning periods and loops, the shapes'
// positions, the bone spawner's missing pieces and script writes by name;
// and the life of a system from Destroy to its deletion.
#include "ParticleTestSupport.h"

#include "engine/Space.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/ParticleManager.h"
#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleSpawnerShapes.h"
#include "support/EngineHelpers.h"

#include "reflection/TypeOf.h"

#include <lua.hpp>

namespace
{
using ParticleTest::RecordingEmitter;

// A spawner bound to a recording emitter of a system at `position`.
template <class Spawner>
struct Rig
{
  explicit Rig(const Math::Point3D& position = Math::Point3D())
  {
    system.m_Transform.m_Position = position;
    emitter.SetSystem(&system);
    spawner.m_Emitter = &emitter;
  }
  // Particles made by each step of dt.
  std::vector<size_t> Steps(int count, float dt)
  {
    std::vector<size_t> made;
    for (int i = 0; i < count; ++i)
    {
      const size_t before = emitter.particles.size();
      spawner.Update(dt);
      made.push_back(emitter.particles.size() - before);
    }
    return made;
  }

  ParticleSystem system;
  RecordingEmitter emitter;
  Spawner spawner;
};
}

TEST(ParticleSpawnerTiming, RateDelayAndDuration)
{
  Rig<ParticleSpawner> rate;
  rate.spawner.m_EmitRate = 2.0f;
  // The first step enters spawning with exactly 1.0 owed: nothing yet.
  EXPECT_EQ(rate.Steps(4, 0.5f), (std::vector<size_t>{0, 1, 1, 1}));
  EXPECT_FLOAT_EQ(rate.spawner.m_SpawnAccumulator, 1.0f);
  EXPECT_FALSE(rate.emitter.m_SpawningDone);

  Rig<ParticleSpawner> delayed;
  delayed.spawner.m_EmitRate = 4.0f;
  delayed.spawner.m_Delay = Math::Vector2D(0.5f, 0.0f);
  EXPECT_EQ(delayed.Steps(4, 0.25f), (std::vector<size_t>{0, 0, 0, 1}));

  // A duration of 2 s ends spawning for good with the first-loop flag set.
  Rig<ParticleSpawner> once;
  once.spawner.m_EmitRate = 4.0f;
  once.spawner.m_Duration = Math::Vector2D(2.0f, 0.0f);
  // Entering spawning restarts the clock: just over 2 s is the sixth step.
  once.Steps(5, 0.5f);
  EXPECT_FALSE(once.emitter.m_SpawningDone);
  once.Steps(1, 0.5f);
  EXPECT_EQ(once.spawner.m_State, ParticleSpawner::kFinished);
  EXPECT_TRUE(once.emitter.m_SpawningDone);
  const size_t total = once.emitter.particles.size();
  once.Steps(4, 0.5f);
  EXPECT_EQ(once.emitter.particles.size(), total);

  // With the flag clear it waits and spawns again, for ever.
  Rig<ParticleSpawner> looping;
  looping.spawner.m_EmitRate = 4.0f;
  looping.spawner.m_Duration = Math::Vector2D(2.0f, 0.0f);
  looping.spawner.m_DelayOnlyFirstLoop = false;
  looping.Steps(6, 0.5f);
  EXPECT_EQ(looping.spawner.m_State, ParticleSpawner::kStart);
  const size_t firstLoop = looping.emitter.particles.size();
  looping.Steps(8, 0.5f);
  EXPECT_GT(looping.emitter.particles.size(), firstLoop);
  EXPECT_FALSE(looping.emitter.m_SpawningDone);

  // A rate no frame can hold makes at most the emitter's capacity and ends.
  Rig<ParticleSpawner> flood;
  flood.emitter.m_MaxParticles = 50;
  flood.spawner.m_EmitRate = 1e30f;
  EXPECT_EQ(flood.Steps(2, 1.0f), (std::vector<size_t>{50, 50}));
}

TEST(ParticleSpawnerShapes, SphereCubeAndBasePositions)
{
  const Math::Point3D centre(1.0f, 2.0f, 3.0f);
  Rig<ParticleSpawner_Sphere> sphere(centre);
  sphere.spawner.m_Radius = 1.0f;
  sphere.spawner.m_SurfaceOnly = true;
  sphere.spawner.m_Positive_X = sphere.spawner.m_Positive_Z = false;
  sphere.spawner.m_Negative_X = sphere.spawner.m_Negative_Y = sphere.spawner.m_Negative_Z = false;
  sphere.spawner.m_Lifetime = Math::Vector2D(2.0f, 3.0f);
  for (int i = 0; i < 50; ++i)
    sphere.spawner.Spawn();
  for (const auto& p : sphere.emitter.particles)
  {
    EXPECT_FLOAT_EQ(p.position.x, 1.0f);
    EXPECT_TRUE(p.position.y == 3.0f || p.position.y == 2.0f) << p.position.y;
    EXPECT_FLOAT_EQ(p.position.z, 3.0f);
    EXPECT_GE(p.life, 2.0f);
    EXPECT_LT(p.life, 3.0f);
  }

  Rig<ParticleSpawner_Cube> cube(centre);
  cube.spawner.m_Width = 1.0f;
  cube.spawner.m_CubeVelocity = true;
  for (int i = 0; i < 50; ++i)
    cube.spawner.Spawn();
  for (const auto& p : cube.emitter.particles)
  {
    EXPECT_GE(p.position.x, 0.0f);
    EXPECT_LE(p.position.x, 2.0f);
    EXPECT_FLOAT_EQ(p.position.y, 2.0f);
    EXPECT_FLOAT_EQ(p.position.z, 3.0f);
    EXPECT_NEAR(p.velocity.x, p.position.x - 1.0f, 1e-5f) << "the offset becomes the velocity";
  }

  Rig<ParticleSpawner> base(centre);
  base.spawner.m_VelocityBegin = Math::Vector3D(1.0f, 1.0f, 1.0f);
  base.spawner.Spawn();
  ASSERT_EQ(base.emitter.particles.size(), 1u);
  EXPECT_EQ(base.emitter.particles[0].position, Math::Point3D());
  EXPECT_FLOAT_EQ(base.emitter.particles[0].velocity.x, 0.0f);
}

TEST(ParticleSpawnerShapes, ABoneSpawnerWithoutItsObjectOrSpaceMakesNothing)
{
  // No graphics space (an archetype's system).
  Rig<ParticleSpawner_Bone> loose;
  loose.spawner.m_ObjectId = 1;
  loose.spawner.m_BoneName = "Head";
  loose.spawner.Spawn();
  EXPECT_TRUE(loose.emitter.particles.empty());

  // A space without that object.
  TestSupport::StartGraphicsEngine();
  Engine::Space space(0);
  space.AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                  &Meta::TypeOf<Graphics::GraphicsSpace>());
  Rig<ParticleSpawner_Bone> missing;
  missing.system.SetGraphicsSpace(space.GetSystem<Graphics::GraphicsSpace>());
  missing.spawner.m_ObjectId = 123456;
  missing.spawner.m_EmitRate = 10.0f;
  missing.Steps(3, 0.5f);
  EXPECT_TRUE(missing.emitter.particles.empty());
}

namespace
{
// SetProperty as the binding calls it, inside a protected call: the
// spawner, the member's name, then the value.
int CallSetProperty(lua_State* L)
{
  auto* spawner = static_cast<ParticleSpawner*>(lua_touserdata(L, 1));
  spawner->SetProperty(lua_tostring(L, 2), L);
  return 0;
}
}

TEST(ParticleSpawnerScript, WritesByNameConvertOrAreRefusedWithALuaError)
{
  lua_State* L = luaL_newstate();
  ParticleSpawner_Sphere spawner;
  // The error the write raised; "" when it raised none.
  const auto write = [&](const char* name, auto push) {
    lua_pushcfunction(L, &CallSetProperty);
    lua_pushlightuserdata(L, &spawner);
    lua_pushstring(L, name);
    push();
    std::string error;
    if (lua_pcall(L, 3, 0, 0) != 0)
      error = lua_tostring(L, -1);
    lua_settop(L, 0);
    return error;
  };
  const auto number = [&](double value) { return [=] { lua_pushnumber(L, value); }; };

  EXPECT_EQ(write("Radius", number(2.75)), "");
  EXPECT_FLOAT_EQ(spawner.m_Radius, 2.75f);
  EXPECT_EQ(write("SurfaceOnly", [&] { lua_pushboolean(L, 1); }), "");
  EXPECT_TRUE(spawner.m_SurfaceOnly);
  EXPECT_EQ(write("EmitRate", number(12.0)), "");
  EXPECT_FLOAT_EQ(spawner.m_EmitRate, 12.0f);

  // A number for a vector, a string or a bool for a float: refused, unchanged.
  EXPECT_NE(write("VelocityBegin", number(3.0))
              .find("the spawner's VelocityBegin cannot take a "
                    "number value"),
            std::string::npos);
  EXPECT_FLOAT_EQ(spawner.m_VelocityBegin.x, 0.0f);
  spawner.m_Radius = 1.5f;
  EXPECT_NE(write("Radius", [&] { lua_pushstring(L, "wide"); }), "");
  EXPECT_NE(write("Radius", [&] { lua_pushboolean(L, 1); }), "");
  EXPECT_FLOAT_EQ(spawner.m_Radius, 1.5f);
  // An unknown name does nothing; reading it gives nothing.
  EXPECT_EQ(write("Nothing", number(1.0)), "");
  EXPECT_EQ(spawner.GetProperty(L, "Nothing"), 0);
  // Reading a member of the shape pushes its value.
  ASSERT_EQ(spawner.GetProperty(L, "Radius"), 1);
  EXPECT_DOUBLE_EQ(lua_tonumber(L, -1), 1.5);
  lua_close(L);
}

namespace
{
// Systems of plain emitters (no GPU) in a graphics space of their own.
class SystemLife : public ParticleTest::ScratchFolder
{
protected:
  void SetUp() override
  {
    ScratchFolder::SetUp();
    TestSupport::StartGraphicsEngine();
    ParticleSystem::SetEmitterFactory([] { return std::make_unique<ParticleEmitter>(); });
    Write("LifeTest.txt", "One { MaxParticles 1 ParticleSpawner { } }\n"
                          "Two { MaxParticles 1 ParticleSpawner { } }\n");
    Write("EmptyTest.txt", "}");
    Manager().LoadParticleSystems(Folder());
    GpuParticleEmitter::InstallFactory();
    m_Space.AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                      &Meta::TypeOf<Graphics::GraphicsSpace>());
  }
  static Graphics::ParticleManager& Manager()
  {
    return Graphics::GraphicsEngine::Get().GetParticleManager();
  }
  Graphics::GraphicsSpace& Graphics() { return *m_Space.GetSystem<Graphics::GraphicsSpace>(); }

  Engine::Space m_Space{0};
};
}

TEST_F(SystemLife, DestroyedSystemsGoOnceTheirEmittersFinishAndAreDeletedOnce)
{
  const uint32_t id = Graphics().CreateParticleSystem("LifeTest");
  ParticleSystem* system = Graphics().GetParticleSystem(id);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->GetEmitters().size(), 2u);
  system->GetEmitters()[0]->m_LifeLeft = 1.0f;
  Graphics().Update(0.5f);
  EXPECT_FALSE(system->IsDestroyed()) << "spawning goes on";

  const size_t live = Manager().GetInstances().size();
  system->Destroy();
  system->Destroy();
  EXPECT_TRUE(system->GetEmitters()[0]->m_SpawningDone);
  // The second emitter never spawned and finishes at once; the first has
  // particles for another 0.5 s.
  Graphics().Update(0.25f);
  EXPECT_EQ(Graphics().GetParticleSystem(id), system);
  EXPECT_FALSE(system->IsDestroyed());
  // The update in which the last emitter finishes queues the system and
  // deletes it at its end: from then on only its id is left to ask with.
  Graphics().Update(0.5f);
  EXPECT_EQ(Graphics().GetParticleSystem(id), nullptr);
  EXPECT_EQ(Manager().GetInstances().size(), live - 1);

  // ForceDestroy twice, then Destroy: dead at once, still there until the
  // next update, which deletes it once.
  const uint32_t forced = Graphics().CreateParticleSystem("LifeTest");
  ParticleSystem* doomed = Graphics().GetParticleSystem(forced);
  doomed->ForceDestroy();
  doomed->ForceDestroy();
  doomed->Destroy();
  EXPECT_TRUE(doomed->IsDestroyed());
  EXPECT_EQ(Graphics().GetParticleSystem(forced), doomed);
  Graphics().Update(0.1f);
  EXPECT_EQ(Graphics().GetParticleSystem(forced), nullptr);
  EXPECT_EQ(Manager().GetInstances().size(), live - 1);

  // A system without emitters goes at its first update.
  const uint32_t empty = Graphics().CreateParticleSystem("EmptyTest");
  ASSERT_NE(Graphics().GetParticleSystem(empty), nullptr);
  Graphics().Update(0.1f);
  Graphics().Update(0.1f);
  EXPECT_EQ(Graphics().GetParticleSystem(empty), nullptr);
}
