// Generating the geometry of a 100 x 100 room: the padded tile grid, the
// classified and jittered corner grid, and both passes of every chunk of
// 10 x 10 cells (cut, mapped and turned into triangles), as the wall mesh
// generator and its wall meshes do it.
//
// The reference, measured in the same run, writes the same number of
// vertices one by one into a list made large enough at once: what any
// generator of that geometry has to do at least.  "ms_per_room" is the time per room, "vertices" the
// vertices made, and "x_reference" the ratio of the generation to the
// reference.
#include "components/WallGeometry.h"
#include "components/WallGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
  const WallGrid::JitterBounds bounds{Math::Vector3D(-0.1f, -0.1f, -0.1f), Math::Vector3D(0.1f, 0.1f, 0.1f)};
  const Math::Vector3D extent(static_cast<float>(room[0].size()), 20.0f, static_cast<float>(room.size()));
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
BENCHMARK(WriteTheSameVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(GenerateRoomGeometry)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
