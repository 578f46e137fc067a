// Generating the geometry of a 100 x 100 room: the padded tile grid, the
// classified and jittered corner grid, and both passes of every chunk of
// 10 x 10 cells (cut, mapped and turned into triangles), as the wall mesh
// generator and its wall meshes do it.
//
// The same room is also built the way the game builds it: a wall mesh
// generator in a space with a graphics space, making the chunks' objects
// and registering their models with the model manager ("objects").
//
// The reference, measured in the same run, writes the same number of
// vertices one by one into a list made large enough at once: what any
// generator of that geometry has to do at least.  "ms_per_room" is the time per room, "vertices" the
// vertices made, and "x_reference" the ratio of the generation to the
// reference.
#include "app/TypeList.h"
#include "components/WallGeometry.h"
#include "components/WallGrid.h"
#include "components/WallMesh.h"
#include "components/WallMeshGenerator.h"
#include "core/Files.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "reflection/TypeRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kSize = 100;
constexpr int kChunk = 10;

// Floor with a scatter of pits and pillars, in its ring of solid ground.
WallGrid::TileGrid Room()
{
  WallGrid::TileGrid grid(kSize + 2, std::vector<int32_t>(kSize + 2, 0));
  for (int r = 1; r <= kSize; ++r)
    for (int c = 1; c <= kSize; ++c)
      grid[r][c] = (r * 7 + c * 3) % 23 == 0 ? 0 : (r / 9 + c / 13) % 5 == 0 ? 2 : 1;
  return grid;
}

size_t GenerateRoom(const WallGrid::TileGrid& room, std::mt19937& generator)
{
  const int32_t wallPoints = 10;
  CornerGrid corners = WallGrid::Classify(WallGrid::Pad(room), wallPoints);
  const WallGrid::JitterBounds bounds{Math::Vector3D(-0.1f, -0.1f, -0.1f),
                                      Math::Vector3D(0.1f, 0.1f, 0.1f)};
  const Math::Vector3D extent(static_cast<float>(room[0].size()), 20.0f,
                              static_cast<float>(room.size()));
  WallGrid::Jitter(corners, bounds, bounds, bounds, wallPoints, extent, 1.0f, generator);

  size_t vertices = 0;
  const int rows = static_cast<int>(corners.size());
  const int columns = static_cast<int>(corners[0].size());
  CornerGrid chunk;
  std::vector<Vertex> built;
  for (int j = 0; j < rows - 1; j += kChunk)
    for (int i = 0; i < columns - 1; i += kChunk)
      for (bool upper : {true, false})
      {
        built.clear();
        if (WallGeometry::CutChunk(corners, i, j, i + kChunk + 1, j + kChunk + 1, chunk))
          WallGeometry::BuildChunk(chunk, upper, built);
        vertices += built.size();
      }
  return vertices;
}

size_t g_Vertices = 0;
double g_ReferenceMs = 0.0;

double MsPerRoom(const benchmark::State& state, double seconds)
{
  return seconds * 1000.0 / static_cast<double>(state.iterations());
}

void GenerateRoomGeometry(benchmark::State& state)
{
  const WallGrid::TileGrid room = Room();
  std::mt19937 generator(5489u);
  double seconds = 0.0;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    g_Vertices = GenerateRoom(room, generator);
    benchmark::DoNotOptimize(g_Vertices);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double ms = MsPerRoom(state, seconds);
  state.counters["ms_per_room"] = ms;
  state.counters["vertices"] = static_cast<double>(g_Vertices);
  if (g_ReferenceMs > 0.0)
    state.counters["x_reference"] = ms / g_ReferenceMs;
}

void WriteTheSameVertices(benchmark::State& state)
{
  if (g_Vertices == 0)
  {
    std::mt19937 generator(5489u);
    g_Vertices = GenerateRoom(Room(), generator);
  }
  double seconds = 0.0;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    std::vector<Vertex> vertices;
    vertices.reserve(g_Vertices);
    for (size_t i = 0; i < g_Vertices; ++i)
    {
      Vertex vertex;
      vertex.position[0] = static_cast<float>(i);
      vertex.normal[1] = 1.0f;
      vertices.push_back(vertex);
    }
    benchmark::DoNotOptimize(vertices.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  g_ReferenceMs = MsPerRoom(state, seconds);
  state.counters["ms_per_room"] = g_ReferenceMs;
}

// The engine on a hidden window, and the wall-mesh archetype.
bool StartEngine()
{
  static bool started = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    Meta::InitializeTypes();
    Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
    engine.SetFullscreenFlag(false);
    engine.SetUseWindowSize(false);
    engine.SetResolution(0u);
    engine.Initialize();
    auto archetype = std::make_unique<GameObject>();
    archetype->SetName("WallMesh");
    archetype->AddComponentUninitialized(std::make_unique<Transform>());
    archetype->AddComponentUninitialized(std::make_unique<WallMesh>());
    Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
    return engine.IsInitialized();
  }();
  return started;
}

void BuildRoomObjects(benchmark::State& state)
{
  if (!StartEngine())
  {
    state.SkipWithError("the graphics engine did not start");
    return;
  }
  const WallGrid::TileGrid room = Room();
  auto space = std::make_unique<Engine::Space>(0);
  space->AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                   &Meta::TypeOf<Graphics::GraphicsSpace>());
  double seconds = 0.0;
  size_t objects = 0;
  for (auto _ : state)
  {
    auto holder = std::make_unique<GameObject>();
    holder->AddComponent(std::make_unique<Transform>());
    holder->AddComponent(std::make_unique<WallMeshGenerator>());
    GameObject* object = space->AddObject(std::move(holder), true);
    WallMeshGenerator& generator = *object->GetComponent<WallMeshGenerator>();
    generator.GetGenerator().seed(5489u);

    const auto start = std::chrono::steady_clock::now();
    generator.BuildGrid(room, Math::Vector2D(1.0f, 1.0f), 10.0f, 10.0f);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    state.PauseTiming();
    objects = generator.GetCreatedObjects().size();
    space->DestroyAllGameObjects();
    space->GarbageCollectObjects();
    state.ResumeTiming();
  }
  const double ms = MsPerRoom(state, seconds);
  state.counters["ms_per_room"] = ms;
  state.counters["objects"] = static_cast<double>(objects);
  if (g_ReferenceMs > 0.0)
    state.counters["x_reference"] = ms / g_ReferenceMs;
  space.reset();
}

BENCHMARK(WriteTheSameVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(GenerateRoomGeometry)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildRoomObjects)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
