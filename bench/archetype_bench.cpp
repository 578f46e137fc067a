// Loading archetype files: 1,000 files of a few components each, in a
// folder tree like the game's, read by the archetype manager (every file is
// also entered in the file watcher, as at start-up); and stopping the
// file watcher.
#include "BenchDataFolder.h"
#include "app/TypeList.h"
#include "core/Files.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "reflection/TypeRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

namespace
{
constexpr int kFiles = 1000;

// A temporary data folder with kFiles archetypes spread over ten folders;
// removed at the end of the run.
class DataFolder
{
public:
  DataFolder() : m_Folder("archetype-bench")
  {
    for (int i = 0; i < kFiles; ++i)
    {
      const std::string folder =
        "Archetypes/" + (i < 100 ? std::string() : "Group" + std::to_string(i / 100) + "/");
      std::ostringstream text;
      text << "// Archetype " << i << "\n"
           << "Transform\n{\n"
           << "  Position { " << i << " " << (i % 7) << " 0.5 }\n"
           << "  Scale { 1 2 1 }\n"
           << "  Rotation { 0 " << (i % 360) << " 0 }\n"
           << "}\n"
           << "Hierarchy\n{\n  Children\n  {\n    \"Arm\",\n    \"Leg\"\n  }\n}\n";
      m_Folder.Write(folder + "Thing" + std::to_string(i) + ".txt", text.str());
    }
  }
  const std::string& Path() const { return m_Folder.Path(); }

private:
  BenchDataFolder m_Folder;
};

void LoadArchetypes(benchmark::State& state)
{
  static DataFolder data;
  Util::File::SetDataDirectory(data.Path());
  for (auto _ : state)
  {
    Engine::ArchetypeManager::Get().LoadArchetypes();
    benchmark::DoNotOptimize(Engine::ArchetypeManager::Get().GetArchetypeCount());
    state.PauseTiming();
    Engine::ArchetypeManager::Destroy();
    FileWatcher::Get().Update(0.0f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(LoadArchetypes)->Unit(benchmark::kMillisecond);

// Stopping a file watcher whose thread waits between two looks at its
// files: the stop wakes it (a thread left to sleep out its wait would take
// up to a second).
void StopWatcher(benchmark::State& state)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    FileWatcher watcher;
    // Time for its thread to make its first look and start waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.ResumeTiming();
    watcher.Stop();
  }
}
BENCHMARK(StopWatcher)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  FileWatcher::Shutdown();
  return 0;
}
