// One physics step of a room-sized scene of boxes and spheres, some resting
// on the floor and some flying about, with 1,000 and 10,000 bodies (the room
// grows with the count, so the crowd stays as dense).  Reported: milliseconds
// per step, candidate pairs per step, and beside them the reference measured
// in the same run: testing every pair of bounds by brute force, as a ratio
// of step time to brute-force time.
#include "app/TypeList.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "physics/Collider.h"
#include "physics/ColliderAxisCube.h"
#include "physics/ColliderCube.h"
#include "physics/ColliderPlane.h"
#include "physics/ColliderSphere.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSystem.h"
#include "reflection/TypeRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr float kDt = 1.0f / 60.0f;

struct Scene
{
  std::unique_ptr<Engine::Space> space = std::make_unique<Engine::Space>(0);
  PhysicsSystem* physics = nullptr;
  std::vector<Collider*> colliders;
};

GameObject* AddBody(Scene& scene, const Math::Point3D& position, std::unique_ptr<Component> shape,
                    float density)
{
  auto object = std::make_unique<GameObject>();
  auto transform = std::make_unique<Transform>();
  transform->m_Position = position;
  object->AddComponent(std::move(transform));
  auto body = std::make_unique<PhysicsBody>();
  body->m_Material = Material(0.3f, 0.4f, density);
  body->SetGroup(1);
  body->AddToList(1);
  if (density > 0.0f)
    body->SetGravity({0, -10, 0});
  object->AddComponent(std::move(body));
  Collider* collider = static_cast<Collider*>(shape.get());
  object->AddComponent(std::move(shape));
  GameObject* placed = scene.space->AddObject(std::move(object), true);
  if (collider->GetKind() != Collider::kPlane)
    scene.colliders.push_back(collider);
  return placed;
}

std::unique_ptr<Component> Plane(const Math::Vector3D& normal)
{
  auto plane = std::make_unique<ColliderPlane>();
  plane->SetNormal(normal);
  return plane;
}

// A square room with about 4 square units of floor per body, walled by
// planes; a third of the bodies rest on the floor, the rest fly about.
// `workers` < 0 keeps the system's own number of pair workers.
std::unique_ptr<Scene> MakeScene(int bodies, int workers)
{
  auto scene = std::make_unique<Scene>();
  auto physics = std::make_unique<PhysicsSystem>();
  if (workers >= 0)
    physics->SetPairWorkers(static_cast<unsigned>(workers));
  scene->physics = physics.get();
  scene->space->AddSystem(std::move(physics), &Meta::TypeOf<PhysicsSystem>());

  const float half = std::sqrt(4.0f * static_cast<float>(bodies)) / 2.0f;
  AddBody(*scene, {0, 0, 0}, Plane({0, 1, 0}), 0.0f);
  AddBody(*scene, {-half, 0, 0}, Plane({1, 0, 0}), 0.0f);
  AddBody(*scene, {half, 0, 0}, Plane({-1, 0, 0}), 0.0f);
  AddBody(*scene, {0, 0, -half}, Plane({0, 0, 1}), 0.0f);
  AddBody(*scene, {0, 0, half}, Plane({0, 0, -1}), 0.0f);

  std::mt19937 random(5489);
  std::uniform_real_distribution<float> across(-half + 1.0f, half - 1.0f);
  std::uniform_real_distribution<float> speed(-4.0f, 4.0f);
  for (int i = 0; i < bodies; ++i)
  {
    const bool resting = i % 3 == 0;
    const Math::Point3D where(across(random), resting ? 0.5f : 2.0f + (i % 7), across(random));
    std::unique_ptr<Component> shape;
    if (i % 10 == 9)
      shape = std::make_unique<ColliderCube>();
    else if (i % 2 == 0)
      shape = std::make_unique<ColliderAxisCube>();
    else
    {
      auto sphere = std::make_unique<ColliderSphere>();
      sphere->SetRadius(0.5f);
      shape = std::move(sphere);
    }
    GameObject* object = AddBody(*scene, where, std::move(shape), 1.0f);
    if (!resting)
      object->GetComponent<PhysicsBody>()->m_Velocity = {speed(random), speed(random),
                                                         speed(random)};
  }
  // Let the first fall settle a little.
  for (int i = 0; i < 30; ++i)
    scene->physics->Update(kDt);
  return scene;
}

// The reference: every pair of current bounds tested once.
std::size_t BruteForcePairs(const std::vector<Collider*>& colliders)
{
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < colliders.size(); ++i)
  {
    const Math::Point3D& amin = colliders[i]->GetMin();
    const Math::Point3D& amax = colliders[i]->GetMax();
    for (std::size_t j = i + 1; j < colliders.size(); ++j)
    {
      const Math::Point3D& bmin = colliders[j]->GetMin();
      const Math::Point3D& bmax = colliders[j]->GetMax();
      pairs += !(amin.x > bmax.x || bmin.x > amax.x || amin.y > bmax.y || bmin.y > amax.y ||
                 amin.z > bmax.z || bmin.z > amax.z);
    }
  }
  return pairs;
}

// The mean depth of the tree's leaves (a lone root is at depth 1): about
// the number of levels a re-inserted leaf descends.
double MeanLeafDepth(const CubeTree& tree)
{
  if (tree.IsEmpty())
    return 0.0;
  double total = 0.0;
  std::size_t leaves = 0;
  std::vector<std::pair<int, int>> stack{{tree.GetRoot(), 1}};
  while (!stack.empty())
  {
    const auto [index, depth] = stack.back();
    stack.pop_back();
    const CubeTree::Node node = tree.GetNode(index);
    if (node.IsLeaf())
    {
      total += depth;
      ++leaves;
      continue;
    }
    stack.emplace_back(node.child1, depth + 1);
    stack.emplace_back(node.child2, depth + 1);
  }
  return total / static_cast<double>(leaves);
}

// A digest of every body's position and velocity, bit for bit, after a
// fixed number of steps of a fresh scene: any change to the step's results
// shows as a different number, whatever the speed.
double StateDigest(int bodies, int workers)
{
  std::unique_ptr<Scene> scene = MakeScene(bodies, workers);
  for (int i = 0; i < 30; ++i)
    scene->physics->Update(kDt);
  std::uint32_t hash = 2166136261u;
  const auto mix = [&hash](float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    hash = (hash ^ bits) * 16777619u;
  };
  for (const PhysicsBody* body : scene->physics->GetBodies())
  {
    const Math::Point3D p = body->GetPosition();
    mix(p.x);
    mix(p.y);
    mix(p.z);
    mix(body->m_Velocity.x);
    mix(body->m_Velocity.y);
    mix(body->m_Velocity.z);
  }
  // Six digits, which the counter's print shows in full.
  return static_cast<double>(hash % 1000000u);
}

double Seconds(std::chrono::steady_clock::duration d)
{
  return std::chrono::duration<double>(d).count();
}

// With the given number of pair workers; < 0 keeps the system's own.
void RunPhysicsStep(benchmark::State& state, int workers)
{
  const int bodies = static_cast<int>(state.range(0));
  std::unique_ptr<Scene> scene = MakeScene(bodies, workers);
  std::size_t pairs = 0;
  std::size_t steps = 0;
  const auto loopStart = std::chrono::steady_clock::now();
  for (auto _ : state)
  {
    scene->physics->Update(kDt);
    pairs += scene->physics->GetPairsTested();
    ++steps;
  }
  const double stepMs =
    Seconds(std::chrono::steady_clock::now() - loopStart) * 1000.0 / static_cast<double>(steps);

  const auto start = std::chrono::steady_clock::now();
  std::size_t brute = 0;
  int rounds = 0;
  do
  {
    brute += BruteForcePairs(scene->colliders);
    ++rounds;
  } while (Seconds(std::chrono::steady_clock::now() - start) < 0.2);
  benchmark::DoNotOptimize(brute);
  const double bruteMs = Seconds(std::chrono::steady_clock::now() - start) * 1000.0 / rounds;

  state.counters["ms/step"] = stepMs;
  // The goal each size is held to: 10,000 bodies in 5 ms, 1,000 in 1 ms.
  state.counters["goal ms"] = bodies >= 10000 ? 5.0 : 1.0;
  state.counters["pairs/step"] = static_cast<double>(pairs) / static_cast<double>(steps);
  state.counters["tree height"] = scene->physics->GetTree().GetHeight();
  state.counters["leaf depth"] = MeanLeafDepth(scene->physics->GetTree());
  state.counters["digest"] = StateDigest(bodies, workers);
  state.counters["pair workers"] = scene->physics->GetPlanePairs().GetWorkers();
  // The reference: brute-force bounds tests of the same colliders alone.
  state.counters["brute ms"] = bruteMs;
  state.counters["step/brute"] = stepMs / bruteMs;

  // Where a step's time goes: its parts run one by one over a few steps.
  using Clock = std::chrono::steady_clock;
  Clock::duration parts[4] = {};
  constexpr int kPartSteps = 20;
  for (int i = 0; i < kPartSteps; ++i)
  {
    Clock::time_point t0 = Clock::now();
    scene->physics->Integrate(kDt);
    Clock::time_point t1 = Clock::now();
    const CubeTree::PairList& list = scene->physics->CollectPairs();
    Clock::time_point t2 = Clock::now();
    scene->physics->ResolvePairs(list);
    Clock::time_point t3 = Clock::now();
    scene->physics->DeliverEvents();
    Clock::time_point t4 = Clock::now();
    parts[0] += t1 - t0;
    parts[1] += t2 - t1;
    parts[2] += t3 - t2;
    parts[3] += t4 - t3;
  }
  const char* names[4] = {"integrate ms", "broad ms", "pairs ms", "events ms"};
  for (int i = 0; i < 4; ++i)
    state.counters[names[i]] = Seconds(parts[i]) * 1000.0 / kPartSteps;
}
void PhysicsStep(benchmark::State& state)
{
  RunPhysicsStep(state, -1);
}
BENCHMARK(PhysicsStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The plane pairs shared out to the workers this machine can spare.
void PhysicsStepWithPairWorkers(benchmark::State& state)
{
  RunPhysicsStep(state, static_cast<int>(PlanePairs::SpareWorkers()));
}
BENCHMARK(PhysicsStepWithPairWorkers)->Arg(10000)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
