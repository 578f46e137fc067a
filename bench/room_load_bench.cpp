// Loading one large room file (about 5 MB: a 200 x 200 grid and 40,000
// placed objects, clones of archetypes with their own changes) as the room
// manager does, with what a room keeps for the question about unsaved
// changes.
//
// The reference, measured in the same run, reads the same file into a room
// with the text format's reader alone: what any load of it has to do.
// "LoadRoomFile" is the room's own load (Room::LoadFromFile), to be held
// within a tenth of the reference; "LoadRoomFileWritingItsForm" is that load
// followed by a write of the room's saved form into memory, which is what a
// load cost while every room kept its form from the moment it was read.
// Beside each the file's size through the load (MiB/s).
#include "BenchDataFolder.h"
#include "BenchRatios.h"
#include "app/TypeList.h"
#include "core/Files.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"
#include "rooms/Room.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace
{
constexpr int kSide = 200;
constexpr int kObjects = 40000;

std::string RoomText()
{
  std::ostringstream text;
  text << "\n{\n  Difficulty 3\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
       << "  PitDepth 10\n  BossRoom false\n  RoomFloor \n  {\n";
  for (int y = 0; y < kSide; ++y)
  {
    text << "    ";
    for (int x = 0; x < kSide; ++x)
    {
      const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
      text << (x ? " " : "") << (edge ? 0 : (x * y) % 13 == 0 ? 2 : 1);
    }
    text << "\n";
  }
  text << "  }\n  Objects \n  {";
  for (int k = 0; k < kObjects; ++k)
  {
    const int x = k % (kSide - 2) - kSide / 2 + 1;
    const int z = (k / (kSide - 2)) % (kSide - 2) - kSide / 2 + 1;
    text << "\n    " << (k % 3 ? "Crate" : "Lamp") << "\n    {\n"
         << "      Transform \n      {\n        Position { " << x << " 0 " << z << " }\n"
         << "        Scale { 1." << k % 10 << " 1 1." << k % 7 << " }\n"
         << "      }\n    }";
  }
  text << "\n  }\n}";
  return text.str();
}

// A temporary data folder with two archetypes and the room; removed at the
// end of the run.
class DataFolder
{
public:
  DataFolder() : m_Folder("room-load-bench")
  {
    m_Folder.Write("Archetypes/Crate.txt", "Transform\n{\n  Scale { 2 1 2 }\n}\n");
    m_Folder.Write("Archetypes/Lamp.txt",
                   "Transform\n{\n  Offset { 0 0.5 0 }\n}\nHierarchy\n{\n}\n");
    const std::string text = RoomText();
    m_Bytes = text.size();
    m_Room = m_Folder.Write("Rooms/Large.txt", text);
  }
  const std::string& Path() const { return m_Folder.Path(); }
  const std::string& Room() const { return m_Room; }
  std::size_t Bytes() const { return m_Bytes; }

private:
  BenchDataFolder m_Folder;
  std::string m_Room;
  std::size_t m_Bytes = 0;
};

DataFolder& Data()
{
  static DataFolder data;
  return data;
}

// Runs `load` on a fresh room each iteration; the room's end (its 40,000
// objects deleted) is not timed.
template <class Load>
void Measure(benchmark::State& state, Load load)
{
  Util::File::SetDataDirectory(Data().Path());
  if (Engine::ArchetypeManager::Get().GetIdByName("Crate") == 0)
    Engine::ArchetypeManager::Get().LoadArchetypes();
  std::size_t objects = 0;
  for (auto _ : state)
  {
    auto room = std::make_unique<Room>();
    load(*room);
    objects = room->GetPrototypes().size();
    state.PauseTiming();
    room.reset();
    state.ResumeTiming();
  }
  if (objects != static_cast<std::size_t>(kObjects))
    state.SkipWithError("the room was not read whole");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Data().Bytes()));
}

void ReadRoomTextPlain(benchmark::State& state)
{
  Measure(state, [](Room& room) {
    Util::Serializer reader;
    reader.OpenRead(Data().Room());
    reader.ReadObject(static_cast<void*>(&room), Meta::TypeOf<Room>());
  });
}
BENCHMARK(ReadRoomTextPlain)->Unit(benchmark::kMillisecond);

void LoadRoomFile(benchmark::State& state)
{
  Measure(state, [](Room& room) { benchmark::DoNotOptimize(room.LoadFromFile(Data().Room(), false)); });
}
BENCHMARK(LoadRoomFile)->Unit(benchmark::kMillisecond);

void LoadRoomFileWritingItsForm(benchmark::State& state)
{
  Measure(state, [](Room& room) {
    benchmark::DoNotOptimize(room.LoadFromFile(Data().Room(), false));
    benchmark::DoNotOptimize(room.SavedForm());
  });
}
BENCHMARK(LoadRoomFileWritingItsForm)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  const int status =
    BenchRatios::Run(argc, argv,
                     {{"LoadRoomFile", "ReadRoomTextPlain", 1.1},
                      {"LoadRoomFileWritingItsForm", "ReadRoomTextPlain", 0.0}});
  Engine::ArchetypeManager::Destroy();
  FileWatcher::Shutdown();
  return status;
}
