// Building a 30 x 30 room into the level as play does: the biome, the wall
// and floor meshes of the generator, the boxes over walls and pits, the
// border walls, the floor plane and the placed objects, with the sample
// archetypes of Data/.
//
// The reference, measured in the same run, makes the same number of objects
// from the "Pit" archetype and initialises them: what any build that makes
// that many objects has to do at least.  "ms_per_room" is the time per
// Room::Create, "objects" the objects it made and "x_reference" the ratio
// of the build to the reference.
#include "app/TypeList.h"
#include "core/Files.h"
#include "engine/ArchetypeManager.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "reflection/TypeOf.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "script/LuaSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kSize = 30;

// Floor with walls, pillars and a band of pits.
std::unique_ptr<Room> MakeRoom()
{
  RoomData floor;
  floor.m_RoomVec.assign(kSize, std::vector<int>(kSize, 1));
  for (int r = 0; r < kSize; ++r)
    for (int c = 0; c < kSize; ++c)
    {
      if (r == 0 || c == 0 || r == kSize - 1 || c == kSize - 1 || (r % 7 == 3 && c % 5 == 2))
        floor.m_RoomVec[r][c] = 0;
      else if (r >= 12 && r < 15 && c % 9 != 4)
        floor.m_RoomVec[r][c] = 2;
    }
  auto room = std::make_unique<Room>();
  room->SetRoomFloor(floor);
  room->m_GridSize = Math::Vector2D(2.0f, 2.0f);
  return room;
}

// The engine on a hidden window, the sample archetypes, and the level space
// with a graphics space.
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
    // The script component types first, as the program registers them
    // before it reads the archetypes that use them.
    LuaSystem::Get().RegisterLuaComponents();
    Engine::ArchetypeManager::Get().LoadArchetypes();
    Engine::Space* level = Engine::SpaceManager::Get().GetSpace(0);
    level->AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                     &Meta::TypeOf<Graphics::GraphicsSpace>());
    RoomManager::Get().LoadBiomes(Util::File::GetDataDirectory() + "Biomes.txt");
    return engine.IsInitialized();
  }();
  return started;
}

size_t g_Objects = 0;
double g_ReferenceMs = 0.0;

double MsPerRoom(const benchmark::State& state, double seconds)
{
  return seconds * 1000.0 / static_cast<double>(state.iterations());
}

void ClearLevel(Engine::Space& level)
{
  level.DestroyAllGameObjects();
  level.GarbageCollectObjects();
}

void CreateRoom(benchmark::State& state)
{
  if (!StartEngine())
  {
    state.SkipWithError("the graphics engine did not start");
    return;
  }
  Engine::Space& level = *Engine::Space::Level();
  std::unique_ptr<Room> room = MakeRoom();
  double seconds = 0.0;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    room->Create();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    g_Objects = level.GetObjects().size();
    ClearLevel(level);
    state.ResumeTiming();
  }
  const double ms = MsPerRoom(state, seconds);
  state.counters["ms_per_room"] = ms;
  state.counters["objects"] = static_cast<double>(g_Objects);
  if (g_ReferenceMs > 0.0)
    state.counters["x_reference"] = ms / g_ReferenceMs;
}

void MakeTheSameObjects(benchmark::State& state)
{
  if (!StartEngine())
  {
    state.SkipWithError("the graphics engine did not start");
    return;
  }
  Engine::Space& level = *Engine::Space::Level();
  if (g_Objects == 0)
  {
    MakeRoom()->Create();
    g_Objects = level.GetObjects().size();
    ClearLevel(level);
  }
  const unsigned pit = Engine::ArchetypeManager::Find("Pit");
  double seconds = 0.0;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < g_Objects; ++i)
      level.CreateObject(pit);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    ClearLevel(level);
    state.ResumeTiming();
  }
  g_ReferenceMs = MsPerRoom(state, seconds);
  state.counters["ms_per_room"] = g_ReferenceMs;
}

BENCHMARK(MakeTheSameObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(CreateRoom)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
