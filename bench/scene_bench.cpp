// One frame of scene collection for a room of 10,000 drawables on a 32 x 32
// grid of 4-unit cells, seen by a camera that looks at one corner of it (an
// eighth of the room in view): the quad tree's per-frame placement plus the
// render queue's Collect.  Reported: microseconds per frame, objects drawn,
// and beside them the reference measured in the same run: testing every
// object's box against the frustum by brute force, as a ratio of the
// frame's time to the brute-force time.
#include "engine/GameObject.h"
#include "graphics/Drawable.h"
#include "graphics/RenderQueue.h"
#include "math/Frustum.h"
#include "math/Matrix4x4.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace
{
class BenchDrawable : public Graphics::Drawable
{
public:
  BenchDrawable(unsigned id, uint32_t model) : m_Model(model)
  {
    m_Owner.SetId(id);
    m_Selection.Changed = false;
  }
  GameObject* GetDrawableOwner() const override { return const_cast<GameObject*>(&m_Owner); }
  uint32_t GetModelId() const override { return m_Model; }
  Graphics::ShaderSelection& GetShaderSelection() override { return m_Selection; }
  bool RayTest(float&, float, const Math::Point3D&, const Math::Vector3D&) override
  {
    return false;
  }

private:
  GameObject m_Owner;
  uint32_t m_Model;
  Graphics::ShaderSelection m_Selection;
};

constexpr int kObjects = 10000;
constexpr int kCells = 32;
constexpr float kCell = 4.0f;

struct Scene
{
  Graphics::RenderQueue queue;
  Graphics::SpaceRenderData* record = nullptr;
  std::vector<std::unique_ptr<BenchDrawable>> drawables;
  std::vector<Math::Point3D> positions;
  Math::Matrix4x4 viewProjection;
};

std::unique_ptr<Scene> MakeScene()
{
  auto scene = std::make_unique<Scene>();
  scene->record = scene->queue.AddSpace(nullptr);
  Graphics::QuadTree& tree = scene->record->Tree;
  tree.m_GridOrigin = Math::Point3D(0.0f, 0.0f, 0.0f);
  tree.m_CellSize = Math::Vector3D(kCell, 8.0f, kCell);
  tree.m_Rows = kCells;
  tree.m_Columns = kCells;
  tree.Build();
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(0.5f, kCells * kCell - 0.5f);
  for (int i = 0; i < kObjects; ++i)
  {
    scene->drawables.push_back(
      std::make_unique<BenchDrawable>(i + 1, static_cast<uint32_t>(i % 8)));
    const Math::Point3D at(place(random), 0.0f, place(random));
    scene->positions.push_back(at);
    tree.Insert(at, Math::Vector3D(0.5f, 0.5f, 0.5f), Math::Quaternion(),
                scene->drawables.back().get());
  }
  tree.Update();
  const float size = kCells * kCell;
  const Math::Matrix4x4 view = Math::MatrixLookAt(Math::Point3D(-5.0f, 20.0f, -5.0f),
                                                  Math::Point3D(size * 0.25f, 0.0f, size * 0.25f),
                                                  Math::Vector3D(0.0f, 1.0f, 0.0f));
  const Math::Matrix4x4 projection =
    Math::MatrixPerspectiveFov(45.0f * 0.017453292f, 16.0f / 9.0f, 0.1f, 60.0f);
  scene->viewProjection = Math::MatrixMultiply(view, projection);
  return scene;
}

// Every entry moves (as the graphics space moves them each frame), then the
// tree places them and the queue collects what is in view.
void Frame(Scene& scene)
{
  Graphics::QuadTree& tree = scene.record->Tree;
  for (uint32_t slot = 0; slot < scene.positions.size(); ++slot)
    tree.Move(slot, scene.positions[slot], Math::Vector3D(0.5f, 0.5f, 0.5f), Math::Quaternion());
  tree.Update();
  scene.queue.Collect(scene.viewProjection, Math::Point3D(-5.0f, 20.0f, -5.0f));
}

size_t BruteForce(const Scene& scene, const Math::Frustum& frustum)
{
  size_t inView = 0;
  for (const Math::Point3D& at : scene.positions)
    if (frustum.IntersectsBox(at, Math::Vector3D(0.25f, 0.25f, 0.25f)))
      ++inView;
  return inView;
}

void BM_SceneCollect(benchmark::State& state)
{
  std::unique_ptr<Scene> scene = MakeScene();
  const Math::Frustum frustum(scene->viewProjection);
  using Clock = std::chrono::steady_clock;
  double frameSeconds = 0.0;
  double bruteSeconds = 0.0;
  size_t drawn = 0;
  size_t inView = 0;
  for (auto _ : state)
  {
    const auto start = Clock::now();
    Frame(*scene);
    const auto middle = Clock::now();
    inView = BruteForce(*scene, frustum);
    benchmark::DoNotOptimize(inView);
    const auto end = Clock::now();
    frameSeconds += std::chrono::duration<double>(middle - start).count();
    bruteSeconds += std::chrono::duration<double>(end - middle).count();
    drawn = 0;
    for (const auto& batch : scene->queue.GetBatches())
      drawn += batch.second.Instances.size();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["frame_us"] = frameSeconds / iterations * 1e6;
  state.counters["brute_us"] = bruteSeconds / iterations * 1e6;
  state.counters["frame_to_brute"] = bruteSeconds > 0.0 ? frameSeconds / bruteSeconds : 0.0;
  state.counters["drawn"] = static_cast<double>(drawn);
  state.counters["in_view"] = static_cast<double>(inView);
}
BENCHMARK(BM_SceneCollect)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
