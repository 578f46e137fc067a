// Undoing and redoing the room editor's history: 1,000 mixed edits of a
// 30 x 30 room (floor strokes, grid growth and shrinking, objects placed
// from an archetype, objects moved), all undone and then all redone.
//
// The reference, measured in the same run, copies the room's tile grid once
// per edit and way: about the least any undo of whole-grid edits costs.
// "ms_per_cycle" is the time of one full undo and redo of the 1,000 edits
// and "x_reference" the ratio to the reference.
#include "BenchDataFolder.h"
#include "app/TypeList.h"
#include "core/Files.h"
#include "editor/EditorSystem.h"
#include "editor/FloorEvents.h"
#include "editor/RoomEditing.h"
#include "editor/TransformEvents.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "reflection/TypeRegistry.h"
#include "rooms/RoomManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
constexpr int kEdits = 1000;
constexpr int kSize = 30;

std::string RoomText()
{
  std::ostringstream text;
  text << "\n{\n  Difficulty 1\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
       << "  PitDepth 10\n  BossRoom false\n  RoomFloor \n  {\n";
  for (int y = 0; y < kSize; ++y)
  {
    text << "    ";
    for (int x = 0; x < kSize; ++x)
      text << (x ? " " : "") << ((x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1) ? 0 : 1);
    text << "\n";
  }
  text << "  }\n  Objects \n  {\n  }\n}";
  return text.str();
}

// A temporary data folder with one archetype and one room; removed at the end.
class DataFolder
{
public:
  DataFolder() : m_Folder("room-edit-bench")
  {
    m_Folder.Write("Archetypes/Crate.txt", "Transform\n{\n}\n");
    m_Folder.Write("Biomes.txt", "Cave\n{\n  RoomColor { 127 127 127 255 }\n}\n");
    m_Folder.Write("Rooms/Edited.txt", RoomText());
  }
  const std::string& Path() const { return m_Folder.Path(); }

private:
  BenchDataFolder m_Folder;
};

// Makes the edits of the current room as the editor does (each applied,
// then recorded in the history).
void MakeEdits(RoomEditing& editing, EditorHistory& history)
{
  const unsigned crate = Engine::ArchetypeManager::Find("Crate");
  for (int i = 0; i < kEdits; ++i)
  {
    switch (i % 8)
    {
    case 0:
    case 4: {
      const std::vector<std::vector<int>> deltas = {{1, 1, 1}, {1, -1, 1}, {1, 1, 1}};
      const int at = 2 + (i / 8) % (kSize - 6);
      editing.ApplyFloorDeltas(at, at, deltas, 1);
      history.Add(std::make_unique<EditFloorEvent>(at, at, deltas));
      break;
    }
    case 1:
    case 5:
      editing.AddArchetypeInstance(crate, Math::Point3D(static_cast<float>(i % 7), 0, 1));
      break;
    case 2:
      editing.ResizeFloor(1, 0, 1, 0);
      history.Add(std::make_unique<FloorSizeEvent>(1, 0, 1, 0));
      break;
    case 6:
      editing.ResizeFloor(-1, 0, -1, 0);
      history.Add(std::make_unique<FloorSizeEvent>(-1, 0, -1, 0));
      break;
    default: {
      const auto& previews = editing.View().GetPreviewMap();
      if (!previews.empty())
        history.Add(std::make_unique<PositionEvent>(
          std::vector<GameObjectHandle>{previews.begin()->first->GetHandle()},
          Math::Vector3D(0.5f, 0, 0)));
      break;
    }
    }
  }
}

double g_ReferenceMs = 0.0;

// The reference: the grid copied twice per edit.
void ReferenceCopies(benchmark::State& state)
{
  const std::vector<std::vector<int>> grid(kSize, std::vector<int>(kSize, 1));
  double seconds = 0.0;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2 * kEdits; ++i)
    {
      std::vector<std::vector<int>> copy = grid;
      benchmark::DoNotOptimize(copy.data());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  g_ReferenceMs = seconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ms_per_cycle"] = g_ReferenceMs;
}

void UndoAndRedoMixedEdits(benchmark::State& state)
{
  DataFolder data;
  Util::File::SetDataDirectory(data.Path());
  Engine::ArchetypeManager::Get().LoadArchetypes();
  RoomManager& rooms = RoomManager::Get();
  rooms.Initialize();
  if (!rooms.GetCurrentRoom())
  {
    state.SkipWithError("no room");
    return;
  }
  RoomEditing& editing = EditorSystem::Get().GetRoomEditing();
  editing.CreateEditableRoom(true);
  EditorHistory& history = EditorSystem::Get().GetHistory();
  history.Clear();
  MakeEdits(editing, history);

  double seconds = 0.0;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    while (history.Undo())
    {
    }
    while (history.Redo())
    {
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The previews that the undos removed are only queued for destruction.
    state.PauseTiming();
    if (Engine::Space* level = Engine::Space::Level())
      level->GarbageCollectObjects();
    state.ResumeTiming();
  }
  const double ms = seconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ms_per_cycle"] = ms;
  state.counters["events"] = static_cast<double>(history.GetSize());
  if (g_ReferenceMs > 0.0)
    state.counters["x_reference"] = ms / g_ReferenceMs;

  history.Clear();
  editing.ClearEditorObjects();
  if (Engine::Space* level = Engine::Space::Level())
    level->GarbageCollectObjects();
  RoomManager::Destroy();
  Engine::ArchetypeManager::Destroy();
}
BENCHMARK(ReferenceCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoAndRedoMixedEdits)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  FileWatcher::Shutdown();
  return 0;
}
