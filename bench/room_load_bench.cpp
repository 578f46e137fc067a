// Loading one large room file (about 5 MB: a 200 x 200 grid and 40,000
// placed objects, clones of archetypes with their own changes) as the room
// manager does, with what a room keeps for the question about unsaved
// changes.
//
// The reference, measured in the same run, is the load as it was before
// rooms kept their saved form: the text format's reader over the file, the
// file's text scanned for a block that closes (a file cut short is not taken
// as whole), and the rest of the text read to its end.  "LoadRoomFile" is the
// room's own load now (Room::LoadFromFile), to be held within a tenth of the
// reference; "LoadRoomFileWritingItsForm" is that load followed by a write
// of the room's saved form into memory, which is what a load cost while every
// room kept its form from the moment it was read.  "ReadRoomTextPlain", the
// reader alone, shows what any load of the file has to do at the least.
// It notes the place (file and line) of every object, component and entry
// it reads, for the reports made later; "ReadRoomTextNotingNoPlaces" is the
// same reader with that switched off, the reference of the plain read, to
// be held within a tenth of it.
// The ways take turns, one load each per iteration; the table at the end
// gives the fastest load of each (processor time), the file's bytes a
// second through it and its ratio to its reference.
#include "BenchDataFolder.h"
#include "app/TypeList.h"
#include "core/Files.h"
#include "core/TextFile.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "reflection/BraceScan.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"
#include "rooms/Room.h"

#include <benchmark/benchmark.h>

#include <ctime>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// Process processor time, so that waiting for the disk does not count.
double ProcessorSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// One way of loading the file into a fresh room, and the fastest of its
// loads in this run.
struct Way
{
  const char* name;
  std::function<void(Room&)> load;
  // The way whose load this one is compared with; null: the first way.
  const char* reference;
  double goal; // the largest ratio to the reference; 0: none, only watched
  double best = 0.0;
};

// The reader alone, noting places or not.
void ReadRoomText(Room& room, bool notePlaces)
{
  Util::Serializer reader;
  reader.NotePlaces(notePlaces);
  reader.OpenRead(Data().Room());
  reader.ReadObject(static_cast<void*>(&room), Meta::TypeOf<Room>());
}

// The load as it was before rooms kept their saved form (the reference).
void LoadAsBeforeSavedForms(Room& room)
{
  Util::Serializer reader;
  reader.OpenRead(Data().Room());
  reader.ReadObject(static_cast<void*>(&room), Meta::TypeOf<Room>());
  std::string text;
  Util::ReadTextFile(Data().Room(), text);
  Util::BraceScan scan(text);
  bool closes = false;
  while (!closes && scan.Next())
    closes = scan.Depth() == 0;
  benchmark::DoNotOptimize(closes && reader.ReadToEnd());
}

std::vector<Way>& Ways()
{
  static std::vector<Way> ways = {
    {"LoadAsBeforeSavedForms", LoadAsBeforeSavedForms, nullptr, 0.0},
    {"LoadRoomFile",
     [](Room& room) { benchmark::DoNotOptimize(room.LoadFromFile(Data().Room(), false)); }, nullptr,
     1.1},
    {"LoadRoomFileWritingItsForm",
     [](Room& room) {
       benchmark::DoNotOptimize(room.LoadFromFile(Data().Room(), false));
       benchmark::DoNotOptimize(room.SavedForm());
     },
     nullptr, 0.0},
    {"ReadRoomTextNotingNoPlaces", [](Room& room) { ReadRoomText(room, false); }, nullptr, 0.0},
    {"ReadRoomTextPlain", [](Room& room) { ReadRoomText(room, true); },
     "ReadRoomTextNotingNoPlaces", 1.1},
  };
  return ways;
}

// Each iteration loads the file once in every way, in turn, so that each
// way meets the memory as the others leave it; a room's end (its 40,000
// objects deleted) is not timed.
void RoomLoads(benchmark::State& state)
{
  Util::File::SetDataDirectory(Data().Path());
  if (Engine::ArchetypeManager::Get().GetIdByName("Crate") == 0)
    Engine::ArchetypeManager::Get().LoadArchetypes();
  for (auto _ : state)
    for (Way& way : Ways())
    {
      auto room = std::make_unique<Room>();
      const double start = ProcessorSeconds();
      way.load(*room);
      const double seconds = ProcessorSeconds() - start;
      if (way.best == 0.0 || seconds < way.best)
        way.best = seconds;
      state.PauseTiming();
      if (room->GetPrototypes().size() != static_cast<std::size_t>(kObjects))
        state.SkipWithError("the room was not read whole");
      room.reset();
      state.ResumeTiming();
    }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Ways().size()) *
                          static_cast<std::int64_t>(Data().Bytes()));
}
BENCHMARK(RoomLoads)->Unit(benchmark::kMillisecond);

const Way& Named(const char* name)
{
  for (const Way& way : Ways())
    if (name && std::strcmp(way.name, name) == 0)
      return way;
  return Ways().front();
}

void PrintRatios()
{
  std::printf("\n%-28s %8s %8s %-28s %8s %6s\n", "way (fastest load)", "ms", "MiB/s",
              "reference (same run)", "ratio", "goal");
  for (const Way& way : Ways())
  {
    const Way& reference = Named(way.reference);
    if (way.best <= 0.0 || reference.best <= 0.0)
      continue;
    const double ratio = way.best / reference.best;
    char goal[16] = "-";
    if (way.goal > 0.0)
      std::snprintf(goal, sizeof(goal), "%.1fx", way.goal);
    std::printf("%-28s %8.1f %8.1f %-28s %7.2fx %6s%s\n", way.name, way.best * 1000.0,
                static_cast<double>(Data().Bytes()) / way.best / 1048576.0, reference.name, ratio,
                goal, way.goal > 0.0 && ratio > way.goal ? "  (above the goal)" : "");
  }
}
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintRatios();
  benchmark::Shutdown();
  Engine::ArchetypeManager::Destroy();
  FileWatcher::Shutdown();
  return 0;
}
