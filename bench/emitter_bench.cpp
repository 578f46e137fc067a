// One "LogicUpdate" of an emitter with 10,000 live dependents (mesh colour
// fade on) under its four effectors: carried along with the emitter's move,
// twirled, pulled in and orbited, shrunk.  Reported: microseconds per
// update, and beside it the reference measured in the same run: the same
// emitter and dependents without effectors, as a ratio.
#include "app/TypeList.h"
#include "components/Mesh.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/GenericEvents.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "gameplay/EffectorLockRelative.h"
#include "gameplay/EffectorShrinkOut.h"
#include "gameplay/EffectorTwirl.h"
#include "gameplay/EffectorVortex.h"
#include "gameplay/ObjectEmitter.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/RenderQueue.h"
#include "physics/PhysicsBody.h"
#include "reflection/TypeRegistry.h"

#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// Used for the cap, the burst and the check in Run alike, so the three cannot drift apart.
constexpr unsigned kDependents = 10000;
constexpr float kDt = 1.0f / 60.0f;

// Members are destroyed in reverse order, so the queue outlives the space whose GraphicsSpace was
// built on it.
struct Scene
{
  Graphics::RenderQueue queue;
  Engine::Space space{0};
  GameObject* emitter = nullptr;

  explicit Scene(bool effectors)
  {
    space.AddSystem(std::make_unique<Graphics::GraphicsSpace>(queue),
                    &Meta::TypeOf<Graphics::GraphicsSpace>());
    auto object = std::make_unique<GameObject>();
    object->AddComponentUninitialized(std::make_unique<Transform>());
    auto emitted = std::make_unique<ObjectEmitter>();
    emitted->m_DependentParticleMax = kDependents;
    emitted->m_eBurst = kDependents;
    // Far longer than the time a run adds up at 1/60 per update, so that the number of dependents
    // holds while the loop is timed.
    emitted->m_pLifespan = Math::Point2D(1.0e9f, 1.0e9f);
    emitted->m_zZone = EmitterZone::Sphere;
    emitted->m_zWidth = Math::Point2D(2.0f, 6.0f);
    emitted->m_OverrideMeshColor = true;
    emitted->m_MeshColorEnd = Math::Color(1.0f, 0.5f, 0.0f, 1.0f);
    object->AddComponentUninitialized(std::move(emitted));
    // The effectors are the one difference between the two benchmarks, so the ratio of their times
    // shows what the effectors cost.
    if (effectors)
    {
      object->AddComponentUninitialized(std::make_unique<EffectorLockRelative>());
      object->AddComponentUninitialized(std::make_unique<EffectorTwirl>());
      auto vortex = std::make_unique<EffectorVortex>();
      vortex->m_DeleteRadius = 0.0f;
      vortex->m_Vortex = 0.5f;
      object->AddComponentUninitialized(std::move(vortex));
      object->AddComponentUninitialized(std::make_unique<EffectorShrinkOut>());
    }
    // The space takes the object over; the raw pointer kept here is for use until the destructor
    // destroys the objects.
    emitter = space.AddObject(std::move(object), true);
    Update(); // emits every dependent at once
    // Paused after the burst, so that the timed updates work on the dependents already there and
    // do not measure emission.
    emitter->GetComponent<ObjectEmitter>()->m_eStatus = EmitterStatus::Paused;
  }
  // The body runs before the members go, so the objects are destroyed and collected while the
  // space and the queue still exist.
  ~Scene()
  {
    space.DestroyAllGameObjects();
    space.GarbageCollectObjects();
  }

  void Update()
  {
    GenericEvent::LogicUpdate event(kDt, 0.0f);
    space.BroadcastEvent(&event);
  }
};

// The library may call a benchmark function several times while it looks for an iteration count,
// so the manager is reset first and each call adds the archetype anew. It has to come before
// Scene, whose constructor already emits.
void AddParticleArchetype()
{
  Engine::ArchetypeManager::Destroy();
  auto archetype = std::make_unique<GameObject>();
  archetype->SetName("DefaultParticle");
  archetype->AddComponentUninitialized(std::make_unique<Transform>());
  archetype->AddComponentUninitialized(std::make_unique<Mesh>());
  archetype->AddComponentUninitialized(std::make_unique<PhysicsBody>());
  Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
}

// The setup stands before the loop and is not timed. If the burst fell short, SkipWithError keeps
// the loop from running, and no time is reported for a smaller load.
void Run(benchmark::State& state, bool effectors)
{
  AddParticleArchetype();
  Scene scene(effectors);
  Transform& moved = *scene.emitter->GetComponent<Transform>();
  if (scene.emitter->GetComponent<ObjectEmitter>()->GetDependentCount() != kDependents)
    state.SkipWithError("the emitter did not emit every dependent");
  for (auto _ : state)
  {
    // A new position before each update gives the effectors a move to follow. The run without
    // effectors makes it too, so both sides of the ratio carry the same cost.
    moved.m_Position.x += 0.001f;
    scene.Update();
  }
  state.counters["dependents"] =
    static_cast<double>(scene.emitter->GetComponent<ObjectEmitter>()->GetDependentCount());
}

void EmitterAndEffectors(benchmark::State& state)
{
  Run(state, true);
}
BENCHMARK(EmitterAndEffectors)->Unit(benchmark::kMicrosecond);

void EmitterAlone(benchmark::State& state)
{
  Run(state, false);
}
BENCHMARK(EmitterAlone)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
  // The last argument 0 leaves a driver already set in the environment in place.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Meta::InitializeTypes();
  // The two names must match the functions registered with BENCHMARK above.
  const int result = BenchRatios::Run(argc, argv, {{"EmitterAndEffectors", "EmitterAlone", 0.0}});
  // Releases the archetype that the last call of Run left in the manager.
  Engine::ArchetypeManager::Destroy();
  return result;
}
