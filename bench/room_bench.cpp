// Loading room files: 500 rooms of a 16 x 16 grid and six placed objects
// each (clones of archetypes with their own changes), read by the room
// manager's start-up as the game does it (every file also watched).
//
// The reference, measured in the same run, reads the same files and splits
// them into words: what any reader of these files has to do at least.
// "ms_per_room" is the time per room file and "x_reference" the ratio of
// the room loading to that reference.
#include "BenchDataFolder.h"
#include "app/TypeList.h"
#include "core/Files.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "reflection/TypeRegistry.h"
#include "rooms/RoomManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kRooms = 500;

std::string RoomText(int i)
{
  std::ostringstream text;
  text << "\n{\n  Difficulty " << (i % 6 + 1) << "\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
       << "  PitDepth 10\n  BossRoom false\n  RoomFloor \n  {\n";
  for (int y = 0; y < 16; ++y)
  {
    text << "    ";
    for (int x = 0; x < 16; ++x)
    {
      const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
      text << (x ? " " : "") << (edge ? 0 : (x * y + i) % 9 == 0 ? 2 : 1);
    }
    text << "\n";
  }
  text << "  }\n  Objects \n  {";
  for (int k = 0; k < 6; ++k)
  {
    text << "\n    " << (k % 2 ? "Crate" : "Lamp") << "\n    {\n"
         << "      Transform \n      {\n        Position { " << k << " 0 " << (i % 7) << " }\n"
         << "      }\n    }";
  }
  text << "\n  }\n}";
  return text.str();
}

// A temporary data folder with two archetypes and kRooms rooms; removed at
// the end of the run.
class DataFolder
{
public:
  DataFolder() : m_Folder("room-bench")
  {
    m_Folder.Write("Archetypes/Crate.txt", "Transform\n{\n  Scale { 2 1 2 }\n}\n");
    m_Folder.Write("Archetypes/Lamp.txt",
                   "Transform\n{\n  Offset { 0 0.5 0 }\n}\nHierarchy\n{\n}\n");
    m_Folder.Write("Biomes.txt", "Cave\n{\n  RoomColor { 127 127 127 255 }\n}\n");
    for (int i = 0; i < kRooms; ++i)
      m_Files.push_back(m_Folder.Write("Rooms/Room" + std::to_string(i) + ".txt", RoomText(i)));
  }
  const std::string& Path() const { return m_Folder.Path(); }
  const std::vector<std::string>& Files() const { return m_Files; }

private:
  BenchDataFolder m_Folder;
  std::vector<std::string> m_Files;
};

DataFolder& Data()
{
  static DataFolder data;
  return data;
}

double g_ReferenceMsPerRoom = 0.0;

double MsPerRoom(const benchmark::State& state, double seconds)
{
  return seconds * 1000.0 / static_cast<double>(state.iterations() * kRooms);
}

void ReadAndSplitRoomFiles(benchmark::State& state)
{
  double seconds = 0.0;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    std::size_t words = 0;
    for (const std::string& path : Data().Files())
    {
      std::ifstream in(path);
      std::string word;
      while (in >> word)
        ++words;
    }
    benchmark::DoNotOptimize(words);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  g_ReferenceMsPerRoom = MsPerRoom(state, seconds);
  state.counters["ms_per_room"] = g_ReferenceMsPerRoom;
}
BENCHMARK(ReadAndSplitRoomFiles)->Unit(benchmark::kMillisecond);

void LoadRoomFiles(benchmark::State& state)
{
  Util::File::SetDataDirectory(Data().Path());
  Engine::ArchetypeManager::Get().LoadArchetypes();
  double seconds = 0.0;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    RoomManager::Get().Initialize();
    benchmark::DoNotOptimize(RoomManager::Get().GetRooms().size());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    RoomManager::Destroy();
    FileWatcher::Get().Update(0.0f);
    state.ResumeTiming();
  }
  const double msPerRoom = MsPerRoom(state, seconds);
  state.counters["ms_per_room"] = msPerRoom;
  if (g_ReferenceMsPerRoom > 0.0)
    state.counters["x_reference"] = msPerRoom / g_ReferenceMsPerRoom;
  Engine::ArchetypeManager::Destroy();
}
BENCHMARK(LoadRoomFiles)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  FileWatcher::Shutdown();
  return 0;
}
