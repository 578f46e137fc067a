// Saving an archetype from the Archetype window: the archetype file is
// backed up and written, and the rooms that use the archetype take the
// change and are written again.  200 of 250 rooms use the saved archetype.
// Reported: milliseconds per save, beside the reference of the same run:
// writing the same 200 room files' text with plain stream writes.
#include "BenchDataFolder.h"
#include "BenchRatios.h"
#include "app/TypeList.h"
#include "core/Files.h"
#include "editor/ArchetypeEditor.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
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
constexpr int kRooms = 250;
constexpr int kRoomsUsingCrate = 200;

std::string RoomText(int i)
{
  std::ostringstream text;
  text << "\n{\n  Difficulty " << (i % 6 + 1) << "\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
       << "  PitDepth 10\n  BossRoom false\n  RoomFloor \n  {\n";
  for (int y = 0; y < 12; ++y)
  {
    text << "    ";
    for (int x = 0; x < 12; ++x)
      text << (x ? " " : "") << (x == 0 || y == 0 || x == 11 || y == 11 ? 0 : 1);
    text << "\n";
  }
  text << "  }\n  Objects \n  {";
  for (int k = 0; k < 4; ++k)
    text << "\n    " << (i < kRoomsUsingCrate && k == 0 ? "Crate" : "Lamp") << "\n    {\n"
         << "      Transform \n      {\n        Position { " << k << " 0 " << (i % 7) << " }\n"
         << "      }\n    }";
  text << "\n  }\n}";
  return text.str();
}

class DataFolder
{
public:
  DataFolder() : m_Folder("archetype-save-bench")
  {
    m_Folder.Write("Archetypes/Crate.txt", "Transform\n{\n  Scale { 2 1 2 }\n}\n");
    m_Folder.Write("Archetypes/Lamp.txt", "Transform\n{\n  Offset { 0 0.5 0 }\n}\n");
    m_Folder.Write("Biomes.txt", "Cave\n{\n  RoomColor { 127 127 127 255 }\n}\n");
    for (int i = 0; i < kRooms; ++i)
    {
      m_Texts.push_back(RoomText(i));
      m_Files.push_back(m_Folder.Write("Rooms/Room" + std::to_string(i) + ".txt", m_Texts.back()));
    }
  }
  const std::string& Path() const { return m_Folder.Path(); }
  const std::vector<std::string>& Files() const { return m_Files; }
  const std::vector<std::string>& Texts() const { return m_Texts; }

private:
  BenchDataFolder m_Folder;
  std::vector<std::string> m_Files;
  std::vector<std::string> m_Texts;
};

DataFolder& Data()
{
  static DataFolder data;
  return data;
}

void WriteRoomTexts(benchmark::State& state)
{
  for (auto _ : state)
    for (int i = 0; i < kRoomsUsingCrate; ++i)
      std::ofstream(Data().Files()[std::size_t(i)], std::ios::trunc)
        << Data().Texts()[std::size_t(i)];
}
BENCHMARK(WriteRoomTexts)->Unit(benchmark::kMillisecond);

void SaveArchetypeUsedBy200Rooms(benchmark::State& state)
{
  Util::File::SetDataDirectory(Data().Path());
  Engine::ArchetypeManager& archetypes = Engine::ArchetypeManager::Get();
  archetypes.LoadArchetypes();
  RoomManager::Get().Initialize();
  ArchetypeEditor window;
  const unsigned crate = archetypes.GetIdByName("Crate");
  window.SetSelectedArchetypeId(crate);
  float scale = 1.0f;
  for (auto _ : state)
  {
    state.PauseTiming();
    // A change for the rooms to take every time.
    scale += 0.25f;
    archetypes.GetArchetypeForEdit(crate)->GetComponent<Transform>()->m_Scale.y = scale;
    state.ResumeTiming();
    window.SaveSelected();
  }
  RoomManager::Destroy();
  Engine::ArchetypeManager::Destroy();
}
BENCHMARK(SaveArchetypeUsedBy200Rooms)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
  // Backups and the log go to the run's own folder, not the user's.
  setenv("XDG_DATA_HOME", (Data().Path() + "home").c_str(), 1);
  Meta::InitializeTypes();
  const int status = BenchRatios::Run(argc, argv,
                                      {
                                        {"SaveArchetypeUsedBy200Rooms", "WriteRoomTexts", 0.0},
                                      });
  FileWatcher::Shutdown();
  return status;
}
