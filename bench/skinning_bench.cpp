// 100 skinned objects of 64 bones, each playing a looping clip that keys
// every bone: one frame is the space's logic update (the clips are stepped,
// blended, given their noise and turned into global matrices) and the
// packing of every object's 523 instance rows (64 skinning and 64 normal
// matrices among them) for upload.  Reported: milliseconds per frame beside
// the goal of 2 ms, and as a ratio to a reference measured in the same run:
// packing the same number of rows from matrices that are already made.
#include "app/TypeList.h"
#include "components/Animation.h"
#include "components/SkinnedMesh.h"
#include "core/Files.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/RenderQueue.h"
#include "input/Window.h"
#include "math/Matrix4x4.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Scales both benchmarks alike, which keeps their ratio a comparison of equal row counts.
constexpr int kObjects = 100;
constexpr uint32_t kBones = 64;
using Rows = std::vector<std::array<float, 4>>;

// Called by both benchmarks, and again for each new Crowd; the two IsInitialized tests make every
// call after a successful first one do nothing. The window comes up before the engine.
void EnsureEngine()
{
  ::Window& window = ::Window::Get();
  if (!window.IsInitialized())
    window.Initialize();
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  if (!engine.IsInitialized())
  {
    // The sample data, so that the engine starts with its textures.
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    engine.SetFullscreenFlag(false);
    engine.Initialize();
  }
}

// A chain of 64 bones whose second clip turns and moves every bone.
void MakeModel()
{
  Graphics::ModelManager& models = Graphics::GraphicsEngine::Get().GetModelManager();
  // The library may call a benchmark function several times while it looks for an iteration count.
  // The model outlives each Crowd in the manager, so it is built only once.
  if (models.FindModel("benchchain"))
    return;
  Vertex vertex{};
  Graphics::Model& model = *models.AddModel("benchchain", {vertex, vertex, vertex}, {0, 1, 2});
  Skeleton& skeleton = model.GetSkeleton();
  // Sized in full before the loop, because m_Parent and m_Children keep the addresses of elements;
  // growing the vector later would leave them dangling.
  skeleton.m_Bones.resize(kBones);
  AnimationClip rest{"rest", {}};
  AnimationClip sway{"sway", {}};
  for (uint32_t i = 0; i < kBones; ++i)
  {
    Bone& bone = skeleton.m_Bones[i];
    bone.m_Name = "bone" + std::to_string(i);
    // The root sits at the origin and every other bone 0.1 above its parent, so bone 63 rests at a
    // height of about 6.3.
    bone.m_Position = Math::Point3D(0.0f, i ? 0.1f : 0.0f, 0.0f);
    if (i > 0)
    {
      bone.m_Parent = &skeleton.m_Bones[i - 1];
      skeleton.m_Bones[i - 1].m_Children.push_back(&bone);
    }
    Keyframe key;
    key.translation = bone.m_Position;
    rest.tracks.push_back(AnimationTrack{i, {key}});
    AnimationTrack track{i, {}};
    // Five keys at 0, 0.25, 0.5, 0.75 and 1 second. The angle runs 0, 0.2, 0, -0.2, 0 radians, so
    // the rotation ends where it began and loops without a jump.
    for (int k = 0; k <= 4; ++k)
    {
      Keyframe sample = key;
      sample.time = k * 0.25f;
      const float angle = std::sin(k * 1.5707963f) * 0.2f;
      // A turn about z, built from the half angle: 0.2 radians gives about (0, 0, 0.0998, 0.995).
      sample.rotation = Math::Quaternion(0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2));
      sample.translation.x = 0.01f * static_cast<float>(k);
      track.keys.push_back(sample);
    }
    sway.tracks.push_back(track);
  }
  skeleton.m_Clips = {rest, sway};
  // Has to come before the loop below, which inverts the global matrices of the bind pose.
  skeleton.PoseBindPose();
  for (Bone& bone : skeleton.m_Bones)
    bone.m_InverseBindMatrix = Math::MatrixInverse(bone.m_GlobalMatrix);
}

// The scene of the benchmark. The space owns the objects, and the pointers in objects are only
// borrowed from it, valid as long as the space lives.
struct Crowd
{
  Graphics::RenderQueue queue;
  std::unique_ptr<Engine::Space> space;
  std::vector<GameObject*> objects;

  Crowd()
  {
    // The engine comes first, since MakeModel takes the model manager from it.
    EnsureEngine();
    MakeModel();
    space = std::make_unique<Engine::Space>(0);
    space->AddSystem(std::make_unique<Graphics::GraphicsSpace>(queue),
                     &Meta::TypeOf<Graphics::GraphicsSpace>());
    for (int i = 0; i < kObjects; ++i)
    {
      auto object = std::make_unique<GameObject>();
      object->AddComponent(std::make_unique<Transform>());
      auto mesh = std::make_unique<SkinnedMesh>();
      mesh->SetModel("benchchain");
      object->AddComponent(std::move(mesh));
      object->AddComponent(std::make_unique<Animation>());
      objects.push_back(space->AddObject(std::move(object), true));
    }
    // An update of zero length, so the new objects have been through one update before Play is
    // called and no clip time has passed.
    space->Update(0.0f);
    // The second argument of Play goes from 1.00 for the first object to 1.99 for the last, so no
    // two objects are given the same value.
    for (size_t i = 0; i < objects.size(); ++i)
      objects[i]
        ->GetComponent<Animation>()
        ->Play("sway", 1.0f + 0.01f * static_cast<float>(i))
        ->Loop(true);
  }
  // Ends the space while the queue, which its graphics system was given by reference, still
  // exists.
  ~Crowd() { space.reset(); }
};

void Reference_PackReadyRows(benchmark::State& state)
{
  EnsureEngine();
  // 130 matrices for each object: 64 skinning, 64 normal and 2 more, which make 520 rows of four
  // floats.
  std::vector<Math::Matrix4x4> matrices(kObjects * (2 + 2 * kBones));
  for (size_t i = 0; i < matrices.size(); ++i)
    matrices[i] = Math::MatrixTranslation({static_cast<float>(i), 0.0f, 0.0f});
  Rows rows;
  // Room for all rows is taken once; clear() keeps the capacity, so the loop measures copying and
  // not allocation.
  rows.reserve(kObjects * SkinnedMesh::kSkinnedRowCount);
  for (auto _ : state)
  {
    rows.clear();
    for (const Math::Matrix4x4& m : matrices)
      for (int r = 0; r < 4; ++r)
        rows.push_back({m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]});
    // Three plain rows for each object bring 520 up to 523, or 52,300 rows per iteration for the
    // 100 objects.
    for (int i = 0; i < kObjects * 3; ++i)
      rows.push_back({0.0f, 0.0f, 0.0f, 0.0f});
    // Together these two calls make the compiler treat the rows as read, so the writes can't be
    // dropped.
    benchmark::DoNotOptimize(rows.data());
    benchmark::ClobberMemory();
  }
}

void Skinning_AnimateAndPack(benchmark::State& state)
{
  // Built before the loop, so loading and the first update aren't timed.
  Crowd crowd;
  Rows rows;
  rows.reserve(kObjects * SkinnedMesh::kSkinnedRowCount);
  const Math::Matrix4x4 world;
  for (auto _ : state)
  {
    // A fixed step, whatever the real time taken, gives every run the same sequence of poses. It
    // goes before the packing so that the rows belong to this frame.
    crowd.space->Update(1.0f / 60.0f);
    rows.clear();
    for (GameObject* object : crowd.objects)
      object->GetComponent<SkinnedMesh>()->AppendRows(world, rows);
    benchmark::DoNotOptimize(rows.data());
    benchmark::ClobberMemory();
  }
}

// RatioReporter looks both results up by these function names, so a rename here has to be made
// there too.
BENCHMARK(Reference_PackReadyRows)->Unit(benchmark::kMillisecond);
BENCHMARK(Skinning_AnimateAndPack)->Unit(benchmark::kMillisecond);

// Prints the usual console table and gathers the times on the side, so that one closing line can
// compare the two benchmarks.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    // Stores seconds per iteration: 0.6 s over 300 iterations becomes 0.002, printed later as
    // 2.000 ms. Runs without iterations are passed over, which avoids a division by zero.
    for (const Run& run : runs)
      if (run.iterations > 0)
        m_Seconds[run.benchmark_name()] =
          run.real_accumulated_time / static_cast<double>(run.iterations);
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    const auto frame = m_Seconds.find("Skinning_AnimateAndPack");
    const auto reference = m_Seconds.find("Reference_PackReadyRows");
    // A command-line filter can leave one benchmark out; there is then no ratio to print.
    if (frame == m_Seconds.end() || reference == m_Seconds.end() || reference->second <= 0.0)
      return;
    std::printf(
      "%d skinned objects of %u bones: %.3f ms per frame (goal 2 ms); reference, packing the "
      "same rows ready-made: %.3f ms; ratio %.2f\n",
      kObjects, kBones, frame->second * 1e3, reference->second * 1e3,
      frame->second / reference->second);
  }

private:
  std::map<std::string, double> m_Seconds;
};
}

int main(int argc, char** argv)
{
  // Both variables are set before any benchmark opens the window, and values already in the
  // environment win.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Has to precede the benchmarks, as Crowd registers its graphics system by its Meta type.
  Meta::InitializeTypes();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
