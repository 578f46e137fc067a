// Room files: reading and writing the room format byte for byte, the tile
// block and object list readers, and what becomes of bad entries.
#include "RoomsTestSupport.h"

#include "components/Light.h"
#include "engine/DataPlace.h"
#include "engine/GameObject.h"
#include "engine/Hierarchy.h"
#include "engine/Transform.h"

#include <thread>

namespace RoomsTest
{
namespace
{
using std::chrono::milliseconds;

// Adds nothing to RoomFolderTest; the empty class only gives the tests below a suite name of their
// own.
class RoomFile : public RoomFolderTest
{
};

// Returns a copy of the tile rows, outer index row and inner index column, so a whole floor
// compares in one EXPECT_EQ, ragged or empty rows included.
std::vector<std::vector<int>> Rows(const Room& room)
{
  return room.GetRoomFloor().m_RoomVec;
}

// The floor the reader puts in place of a tile block it can take no columns from: 10 rows of 10
// zeros, 0 being a wall.
const std::vector<std::vector<int>> kWalls10(10, std::vector<int>(10, 0));

// A room text with the given tile block and object list (each the lines
// after the entry's name).
std::string RoomText(const std::string& floor, const std::string& objects = "  {\n  }\n")
{
  return "\n{\n  Difficulty 0\n  RoomFloor \n" + floor + "  Objects \n" + objects + "}";
}
}

TEST_F(RoomFile, TheFixtureReadsAndWritesBackByteForByteAndItsCrLfCopyReadsTheSame)
{
  // The LF fixture is the expected text for both passes: the CRLF copy has to give the same room,
  // and writing that room has to give LF text again.
  const std::string expected = ReadFile(FilePath("Fixture.txt"));
  for (const char* file : {"Fixture.txt", "FixtureCRLF.txt"})
  {
    SCOPED_TRACE(file);
    Room room;
    ASSERT_TRUE(room.LoadFromFile(FilePath(file)));
    // Exact float comparison works here because 3.5, 2, 3 and 12 are all exactly representable.
    EXPECT_EQ(room.m_Difficulty, 3.5f);
    EXPECT_EQ(room.m_GridSize.x, 2.0f);
    EXPECT_EQ(room.m_GridSize.y, 3.0f);
    EXPECT_EQ(room.m_BiomeOverride, "Ice Blue");
    EXPECT_EQ(room.m_PitDepth, 12.0f);
    EXPECT_TRUE(room.m_BossRoom);
    // The third row is empty in the fixture and has to stay an empty row: dropped or filled with
    // walls, it would break the byte for byte comparison below.
    EXPECT_EQ(Rows(room),
              (std::vector<std::vector<int>>{{0, 0, 0, 0}, {0, 1, 2, 0}, {}, {0, 3, 1, 0}}));

    ASSERT_EQ(room.GetPrototypes().size(), 2u);
    // Objects are indexed in the order the file lists them, so index 0 is the Crate and index 1
    // the Torch.
    const GameObject* crate = room.GetGameObject(0);
    const GameObject* torch = room.GetGameObject(1);
    EXPECT_EQ(crate->GetArchetype(), Engine::ArchetypeManager::Find("Crate"));
    EXPECT_EQ(crate->GetComponent<Transform>()->m_Position, Math::Point3D(1, 0, 2));
    EXPECT_EQ(torch->GetArchetype(), Engine::ArchetypeManager::Find("Torch"));
    // The Torch archetype does have a Hierarchy, so a null here shows that the room file can take
    // a component away from its object, while the Transform stays.
    EXPECT_EQ(torch->FindComponentByName("Hierarchy"), nullptr);
    EXPECT_NE(torch->GetComponent<Transform>(), nullptr);

    // Both ways of writing are held against the same text: first in memory, then through a file.
    // The second pass overwrites the Written.txt of the first.
    EXPECT_EQ(WriteToText(room), expected);
    const std::string written = Data() + "Rooms/Written.txt";
    ASSERT_TRUE(room.WriteToFile(written));
    EXPECT_EQ(ReadFile(written), expected);
  }
}

TEST_F(RoomFile, ADefaultRoomAndUnchangedPrototypesHaveTheirShortForms)
{
  // These are also the values a room keeps for entries its file leaves out, such as GridSize and
  // PitDepth in the texts RoomText builds.
  Room empty;
  EXPECT_EQ(WriteToText(empty), "\n{\n  Difficulty 0\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
                                "  PitDepth 10\n  BossRoom false\n  RoomFloor \n  {\n  }\n"
                                "  Objects \n  {\n  }\n}");

  Room room;
  // The floor is set before the round trip at the end because an empty tile block does not read
  // back as empty: it becomes 10 rows of 10 walls, so the text of the room above would not come
  // back unchanged.
  room.SetRoomFloor(RoomData());
  ObjectData objects;
  // release() takes the clone out of its smart pointer. Without it the clone would be destroyed at
  // the end of this statement and m_Objects would hold a dangling pointer.
  objects.m_Objects.push_back(Engine::ArchetypeManager::Get()
                                .GetArchetype(Engine::ArchetypeManager::Find("Crate"))
                                ->Clone()
                                .release());
  room.SetObjects(objects);
  const std::string text = WriteToText(room);
  // An object equal to its archetype is written as its name and an empty block, since only what
  // differs from the archetype goes into the room file.
  EXPECT_NE(text.find("  Objects \n  {\n    Crate\n    {\n    }\n  }\n}"), std::string::npos)
    << text;

  // And it reads back to the same text.
  EXPECT_EQ(WriteToText(*ReadFromText(text)), text);
}

TEST_F(RoomFile, TileBlocksReadTheirRowsAndBadOrEmptyFloorsBecomeTenByTenWalls)
{
  // The block's first row is line 6 of the room text.
  struct Case
  {
    // Shown by SCOPED_TRACE when an expectation fails, to tell which case it was.
    const char* name;
    std::string floor;
    // The rows expected after reading, which need not be the rows in the text.
    std::vector<std::vector<int>> rows;
    std::string report; // empty: none
  };
  // Each floor starts with its own opening brace line. In "2 2 }" the brace ends the block and the
  // two numbers before it are lost, leaving {1, 1} as the only row; in "{ 7 7" the sevens share
  // the brace's line and are not a row, leaving {3}. An empty first row costs the whole floor,
  // because the first row sets the column count, while an empty later row is kept.
  const Case cases[] = {
    {"empty block (a new room's)", "  {\n  }\n", kWalls10, ""},
    {"empty first row", "  {\n\n    1 1\n  }\n", kWalls10,
     "[ERROR] The first row of the tile grid has no tiles, so the grid has no columns: the room "
     "gets 10 rows of 10 walls and the rows below are not used.\nFile: Rooms/Odd.txt\nLine: 6\n"},
    {"extra blanks around a row",
     "  {\n      1  2 3   \n    0 1 2\n  }\n",
     {{1, 2, 3}, {0, 1, 2}},
     ""},
    {"a closing line with numbers ends the block", "  {\n    1 1\n    2 2 }\n  }\n", {{1, 1}}, ""},
    {"text after the opening brace is skipped", "  { 7 7\n    3\n  }\n", {{3}}, ""},
    {"an empty row inside is read, and reported as shorter than the first",
     "  {\n    1\n\n    2\n  }\n",
     {{1}, {}, {2}},
     "[ERROR] Row 2 of the tile grid has 0 tiles, the first row 1: every row should be as long "
     "as the first (missing cells are walls in play, cells beyond the first row's length are not "
     "used).\nFile: Rooms/Odd.txt\nLine: 7\n"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string log;
    std::unique_ptr<Room> room;
    // No file is read here: the path passed in is only the name that reports give as their file.
    log = CaptureLog([&] { room = ReadFromText(RoomText(c.floor), "Rooms/Odd.txt"); });
    EXPECT_EQ(Rows(*room), c.rows);
    EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
    if (c.report.empty())
      EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    else
    {
      EXPECT_NE(log.find(c.report), std::string::npos) << log;
      // Looks for a second [ERROR] just after the first one, so together with the line above it
      // proves exactly one report.
      EXPECT_EQ(log.find("[ERROR]", log.find("[ERROR]") + 1), std::string::npos) << log;
    }
  }
}

TEST_F(RoomFile, OddGridsAndCellSizesAreReportedWithTheirFileAndLineAndTheRoomLoads)
{
  // Reported once per kind and block, at the first place that shows it; the
  // rows are kept as they are, a cell size that is none becomes { 1 1 }.
  const std::string path = RoomPath("Odd");
  struct Case
  {
    const char* name;
    std::string gridSize;
    std::string floor;
    // Pieces of the one expected report, in the order they appear in it; the wording between two
    // pieces is left unchecked.
    std::vector<std::string> reports;
  };
  // Each grid with several faults still gives one report. Of the ragged rows, row 2 has 2 tiles
  // and row 3 has 4 against the first row's 3, and only row 2 is named. Of the odd values 7, -1
  // and 9, only the 7 is named, being the first in reading order.
  const Case cases[] = {
    {"ragged rows",
     "{ 2 2 }",
     "    0 0 0\n    0 1\n    0 1 1 1\n",
     {"[ERROR] Row 2 of the tile grid has 2 tiles, the first row 3: every row should be as long "
      "as the first",
      "\nFile: " + path + "\nLine: 9\n"}},
    {"tile values that are no tile",
     "{ 2 2 }",
     "    0 0 0\n    0 7 1\n    0 -1 9\n",
     {"[ERROR] The tile grid holds the value 7 (row 2, column 2), which is no tile: 0 wall, 1 "
      "floor, 2 pit, 3 invisible floor.\nFile: " +
      path + "\nLine: 9\n"}},
    {"a zero cell size",
     "{ 0 2 }",
     "    0 1 0\n",
     {"[ERROR] The room's GridSize { 0 2 } is no cell size: both values must be above 0. The room "
      "uses { 1 1 }.\nFile: " +
      path + "\nLine: 4\n"}},
    {"a negative cell size",
     "{ 2 -3 }",
     "    0 1 0\n",
     {"[ERROR] The room's GridSize { 2 -3 } is no cell size", "\nFile: " + path + "\nLine: 4\n"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    WriteFile(path, "\n{\n  Difficulty 1\n  GridSize " + c.gridSize +
                      "\n  PitDepth 10\n  RoomFloor \n  {\n" + c.floor +
                      "  }\n  Objects \n  {\n  }\n}");
    Room room;
    const std::string log = CaptureLog([&] { EXPECT_TRUE(room.LoadFromFile(path)); });
    std::size_t at = 0;
    for (const std::string& report : c.reports)
    {
      // Each search starts where the last piece was found, so the pieces must come in order. Once
      // one is not found, at is npos and the searches after it fail too.
      at = log.find(report, at);
      EXPECT_NE(at, std::string::npos) << report << "\n" << log;
    }
    EXPECT_EQ(log.find("[ERROR]", log.find("[ERROR]") + 1), std::string::npos) << log;
    EXPECT_TRUE(room.m_GridSize.x > 0.0f && room.m_GridSize.y > 0.0f);
    // Only the two cases with a bad cell size fall back to { 1 1 }. One bad value replaces both: {
    // 0 2 } does not keep its 2.
    if (c.gridSize != "{ 2 2 }")
    {
      EXPECT_EQ(room.m_GridSize, Math::Vector2D(1.0f, 1.0f));
    }
  }
  // The odd values stay as they were read.
  Room room;
  WriteFile(path, RoomText("  {\n    0 7\n    1\n  }\n"));
  CaptureLog([&] { room.LoadFromFile(path); });
  // Neither fault is repaired: the 7 stays a 7 and the short second row is not padded.
  EXPECT_EQ(Rows(room), (std::vector<std::vector<int>>{{0, 7}, {1}}));
}

TEST_F(RoomFile, AGridAboveTheLimitIsRefusedWithItsFileAndLineAndTheLimitItselfLoads)
{
  // The texts and messages below are built from the constant, so they follow a changed limit, as
  // long as it stays below the 1000 of the last case.
  const std::size_t limit = RoomData::kMaxSide;
  // Three blanks and then " 1" per tile give the usual four blank indent: rowOf(3) is "    1 1 1"
  // and a line end.
  const auto rowOf = [](std::size_t tiles) {
    std::string row = "   ";
    for (std::size_t i = 0; i < tiles; ++i)
      row += " 1";
    return row + "\n";
  };
  const auto floorOf = [&](std::size_t rows, std::size_t columns) {
    std::string floor = "  {\n";
    for (std::size_t r = 0; r < rows; ++r)
      floor += rowOf(columns);
    return floor + "  }\n";
  };
  const std::string limitText =
    "larger than the limit of " + std::to_string(limit) + " x " + std::to_string(limit) + " cells";
  // The block's first row is line 6 of the room text.
  struct Case
  {
    const char* name;
    std::string floor;
    std::string report; // empty: loads without one
  };
  const Case cases[] = {
    {"the limit itself", floorOf(limit, limit), ""},
    {"one row more", floorOf(limit + 1, 3),
     limitText + " (more than " + std::to_string(limit) +
       " rows); the room is not loaded.\nFile: " + RoomPath("Huge") +
       "\nLine: " + std::to_string(6 + limit) + "\n"},
    {"one column more in the third row",
     "  {\n" + rowOf(4) + rowOf(4) + rowOf(limit + 1) + rowOf(4) + "  }\n",
     limitText + " (a row of more than " + std::to_string(limit) +
       " tiles); the room is not loaded.\nFile: " + RoomPath("Huge") + "\nLine: 8\n"},
    {"a thousand by a thousand", floorOf(1000, 1000),
     limitText + " (a row of more than " + std::to_string(limit) + " tiles)"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    WriteFile(RoomPath("Huge"), RoomText(c.floor));
    Room room;
    bool read = false;
    const std::string log = CaptureLog([&] { read = room.LoadFromFile(RoomPath("Huge")); });
    if (c.report.empty())
    {
      EXPECT_TRUE(read);
      EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
      EXPECT_EQ(room.GetFloorSize(), std::make_pair(int(limit), int(limit)));
      // The grid at the limit is a valid room, so the checks on refusal and on the room manager
      // below do not apply to it.
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_NE(log.find("[ERROR] The room's tile grid is " + c.report), std::string::npos) << log;
    // Reading stops at the row that goes beyond the limit.
    EXPECT_LE(room.GetRoomFloor().m_RoomVec.size(), limit);

    // The room manager leaves it out of the rooms, naming the file.
    const std::string managerLog = CaptureLog([&] { Rooms().Initialize(); });
    std::vector<const char*> names;
    Rooms().GetRoomNames(names);
    for (const char* name : names)
      EXPECT_STRNE(name, "Huge");
    EXPECT_NE(managerLog.find("[ERROR] The room's tile grid is " + limitText), std::string::npos)
      << managerLog;
    EXPECT_NE(managerLog.find("[ERROR] The room file could not be read whole; it is left out of "
                              "the rooms and not rewritten.\nFile: " +
                              RoomPath("Huge")),
              std::string::npos)
      << managerLog;
    // Ends the manager of this case; the next refused case writes Huge anew and initializes again,
    // so its log and room names come from its own file.
    RoomManager::Destroy();
  }
}

TEST_F(RoomFile, ARowWithSomethingElseThanNumbersIsReportedWithItsFile)
{
  std::unique_ptr<Room> room;
  const std::string log =
    CaptureLog([&] { room = ReadFromText(RoomText("  {\n    1 x 1\n  }\n"), "Rooms/Bad.txt"); });
  // The report quotes the row as it stands in the text, leading blanks included.
  EXPECT_NE(log.find("\"    1 x 1\""), std::string::npos) << log;
  EXPECT_NE(log.find("File: Rooms/Bad.txt"), std::string::npos) << log;
}

// Reproducer: a room's object was reported at its archetype's file even
// for the entries its room file gave it.
TEST_F(RoomFile, AnObjectsReportsNameTheRoomFileForWhatItGivesAndTheArchetypeForTheRest)
{
  const std::string path = RoomPath("Placed");
  WriteFile(path, RoomText("  {\n  }\n", "  {\n"
                                         "    Crate\n"
                                         "    {\n"
                                         "    }\n"
                                         "    Torch\n"
                                         "    {\n"
                                         "      Transform\n"
                                         "      {\n"
                                         "        Scale { 2 2 2 }\n"
                                         "      }\n"
                                         "    }\n"
                                         "  }\n"));
  Room room;
  ASSERT_TRUE(room.LoadFromFile(path));
  ASSERT_EQ(room.GetPrototypes().size(), 2u);
  const GameObject& torch = *room.GetGameObject(1);
  const std::string inRoom = "\nObject: Torch\nFile: " + path;
  const std::string inArchetype = "\nObject: Torch\nFile: " + Data() + "Archetypes/Torch.txt";
  // The place goes from object to component to entry, and each step is looked up by itself. Scale
  // is in the room file, but Position in the same Transform is not, so that one falls back to the
  // Torch archetype's file, as does the whole Hierarchy.
  EXPECT_EQ(Engine::DataPlace(torch), inRoom + "\nLine: 12");
  EXPECT_EQ(Engine::DataPlace(torch, "Transform"), inRoom + "\nLine: 14");
  EXPECT_EQ(Engine::DataPlace(torch, "Transform", "Scale"), inRoom + "\nLine: 16");
  EXPECT_EQ(Engine::DataPlace(torch, "Transform", "Position"), inArchetype + "\nLine: 3");
  EXPECT_EQ(Engine::DataPlace(torch, "Hierarchy"), inArchetype + "\nLine: 5");
  EXPECT_EQ(Engine::DataPlace(*room.GetGameObject(0), "Transform"),
            "\nObject: Crate\nFile: " + Data() + "Archetypes/Crate.txt\nLine: 1");
}

TEST_F(RoomFile, AnObjectOfAnUnknownArchetypeIsOneWarningAndKeptAsItsFileGivesIt)
{
  // Two Ghosts and a Wisp, archetypes that do not exist, around a Crate.
  const std::string path = Data() + "Rooms/Ghosts.txt";
  // Holds a changed value and a removed component, so writing the Ghost back has to keep both
  // kinds of entry although no archetype is there to interpret them.
  const std::string ghost =
    "    Ghost\n    {\n      Transform \n      {\n        Position { 1 2 3 }"
    "\n      }\n      ~Hierarchy\n      {\n      }\n    }\n";
  const std::string text =
    RoomText("  {\n    1\n  }\n", "  {\n" + ghost + "    Crate\n    {\n    }\n" + ghost +
                                    "    Wisp\n    {\n    }\n  }\n");
  WriteFile(path, text);
  Room room;
  bool whole = false;
  const std::string log = CaptureLog([&] { whole = room.LoadFromFile(path); });
  EXPECT_TRUE(whole);
  EXPECT_NE(log.find("[WARNING] Archetypes with the names Ghost (2 objects), Wisp (1 object) do "
                     "not exist! (in the room file " +
                     path +
                     ") Their objects stay in the room as the file gives them, take no part in "
                     "play or in the editor, and are written back unchanged; they return with "
                     "their archetypes.\nFile: " +
                     path + "\nLine: 10"),
            std::string::npos)
    << log;
  EXPECT_EQ(TestSupport::Occurrences(log, "[WARNING]"), 1u) << log;
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  // Only the Crate becomes a prototype, so it has index 0 although it is second in the file.
  ASSERT_EQ(room.GetPrototypes().size(), 1u);
  EXPECT_EQ(room.GetGameObject(0)->GetArchetype(), Engine::ArchetypeManager::Find("Crate"));
  ASSERT_EQ(room.GetUnknownObjects().size(), 3u);
  // The second Ghost is the third object in the file but has position 1: one known object, the
  // Crate, stands before it.
  EXPECT_EQ(room.GetUnknownObjects()[1].position, 1u);

  // Written back as they stood, in their places, also after the objects
  // before them changed.
  const std::string written = WriteToText(room);
  const std::string objects = written.substr(written.find("  Objects"));
  EXPECT_EQ(objects, "  Objects \n  {\n" + ghost + "    Crate\n    {\n    }\n" + ghost +
                       "    Wisp\n    {\n    }\n  }\n}");
  // The clone goes in at index 0 and pushes the old Crate to index 1, which is then removed. One
  // equal Crate is left, so the text must be the same, with the unknown objects still around it.
  room.InsertObject(room.GetGameObject(0)->Clone(), 0);
  room.RemoveObjects({1});
  EXPECT_EQ(WriteToText(room), written);
  WriteFile(path, written);

  // With the archetype's file back, the next read brings the Ghosts back.
  WriteFile(Data() + "Archetypes/Ghost.txt", "Transform\n{\n}\nHierarchy\n{\n}\n");
  // The archetype has to be loaded before the next read, since the names are looked up while the
  // room is being read. The Wisp still has no archetype and stays unknown.
  Engine::ArchetypeManager::Get().ReloadArchetype(Data() + "Archetypes/Ghost.txt");
  Room again;
  const std::string quiet = CaptureLog([&] { EXPECT_TRUE(again.LoadFromFile(path)); });
  ASSERT_EQ(again.GetPrototypes().size(), 3u);
  const GameObject* back = again.GetGameObject(0);
  EXPECT_EQ(back->GetComponent<Transform>()->m_Position, Math::Point3D(1, 2, 3));
  // The new archetype has a Hierarchy, so the null comes from the ~Hierarchy entry, which was kept
  // through the first read and write.
  EXPECT_EQ(back->GetComponent<Hierarchy>(), nullptr);
  EXPECT_EQ(again.GetUnknownObjects().size(), 1u);
  EXPECT_EQ(WriteToText(again), written);
}

TEST_F(RoomFile, AMisspeltEnumerationValueIsReportedAndItsEntryKeepsItsValueInARoomThatLoads)
{
  const std::string path = Data() + "Rooms/Lit.txt";
  WriteFile(path, RoomText("  {\n    1\n  }\n",
                           "  {\n    Torch\n    {\n      Light\n      {\n"
                           "        LightType LightType::Pointt\n      }\n    }\n  }\n"));
  Room room;
  bool whole = false;
  const std::string log = CaptureLog([&] { whole = room.LoadFromFile(path); });
  EXPECT_TRUE(whole);
  EXPECT_NE(log.find("[ERROR] Enum can not be found!\nEnum Type: LightType\nName: "
                     "LightType::Pointt\nThe entry keeps its value.\nFile: " +
                     path + "\nLine: 14"),
            std::string::npos)
    << log;
  ASSERT_EQ(room.GetPrototypes().size(), 1u);
  const Light* light = room.GetGameObject(0)->GetComponent<Light>();
  ASSERT_NE(light, nullptr);
  // The misspelt value leaves the entry as it was, here equal to what a newly made Light has.
  EXPECT_EQ(light->GetLightType(), Light().GetLightType());

  // The room manager keeps it in the catalogue.
  const std::string managed = CaptureLog([] { RoomManager::Get().Initialize(); });
  EXPECT_NE(RoomManager::Get().GetRoom("Lit"), nullptr) << managed;
}

TEST_F(RoomFile, RemovingFileErrorsKeepsTheUnknownArchetypeAndRewritesTheFileWithoutReload)
{
  const std::string path = RoomPath("Ghosts");
  // The leading comment is not part of a room, so a rewrite from the loaded room cannot contain
  // it. That sets the rewritten file apart from the backup.
  const std::string original =
    "// a comment the rewrite drops\n" +
    RoomText("  {\n    1 1\n  }\n", "  {\n    Ghost\n    {\n    }\n    Crate\n    {\n    }\n  }\n");
  WriteFile(path, original);
  std::this_thread::sleep_for(milliseconds(20));

  int reloads = 0;
  // The callback counts into a local variable by reference, so the watch has to be removed before
  // this test's scope ends.
  FileWatcher::Get().AddFile(
    path, false, [&reloads](const std::string&) { ++reloads; }, this);
  // The switch is global: it has to be on during the load, which does the rewriting, and off again
  // afterwards so that later loads do not rewrite their files.
  Util::SetRemoveFileErrors(true);
  Room room;
  const std::string log = CaptureLog([&] { EXPECT_TRUE(room.LoadFromFile(path)); });
  Util::SetRemoveFileErrors(false);

  // The object of the unknown archetype is kept, not dropped.
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  // The file now holds exactly what the room would write, Ghost included, and the one backup holds
  // the text from before the load.
  EXPECT_EQ(ReadFile(path), WriteToText(room));
  EXPECT_NE(ReadFile(path).find("    Ghost\n    {\n    }"), std::string::npos);
  EXPECT_NE(ReadFile(path).find("Crate"), std::string::npos);
  const std::vector<std::string> backups = BackupsOf(path);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadFile(backups.front()), original);

  // Only after the watcher has caught up does a count of zero mean something: the rewrite by the
  // load itself must not be taken for an outside change and reload the room.
  ASSERT_TRUE(UpdateWatcherUntilCaughtUp());
  EXPECT_EQ(reloads, 0);
  FileWatcher::Get().RemoveOwner(this);
}

TEST_F(RoomFile, RemovingFileErrorsLeavesAFileThatWasNotReadToItsEndAsItWas)
{
  const std::string path = RoomPath("Broken");
  // Files cut short: a rewrite would lose whatever followed.
  const std::string cutShort[] = {
    "\n{\n  RoomFloor \n  {\n    1 1\n  }\n  Objects \n  {\n    Crate\n",
    "\n{\n  Difficulty 3\n  BossRoom",
    "\n{\n  BiomeOverride \"}\"\n  // }\n  Difficulty 3\n",
  };
  for (const std::string& original : cutShort)
  {
    SCOPED_TRACE(original);
    WriteFile(path, original);
    Util::SetRemoveFileErrors(true);
    Room room;
    CaptureLog([&] { EXPECT_FALSE(room.LoadFromFile(path)); });
    Util::SetRemoveFileErrors(false);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_TRUE(BackupsOf(path).empty());
  }
}

// Reproducer: a component of a room's object without the "{" of its block
// took the next "{" for its own, and the objects after it were read from
// the middle of their blocks.  Now each is one ERROR naming the room file
// and the name's line; the component keeps the values its archetype gave
// it, the entries after it and the objects after it are read, and the room,
// not read whole, is never rewritten.
TEST_F(RoomFile, AComponentWithoutItsBraceIsOneErrorAndTheObjectsAfterItAreRead)
{
  const std::string path = RoomPath("Unopened");
  // The two Torches differ in what follows the bare name. In the first the entry and a closing
  // brace for the component are still there; in the second the next brace already closes the
  // object. Taking either brace for the wrong block would shift everything read after it.
  const std::string text = RoomText("  {\n  }\n", "  {\n"
                                                  "    Torch\n"
                                                  "    {\n"
                                                  "      Transform\n" // line 11
                                                  "        Position { 5 5 5 }\n"
                                                  "      }\n"
                                                  "      ~Hierarchy\n"
                                                  "      {\n"
                                                  "      }\n"
                                                  "    }\n"
                                                  "    Torch\n"
                                                  "    {\n"
                                                  "      Transform\n" // line 20
                                                  "    }\n"
                                                  "    Crate\n"
                                                  "    {\n"
                                                  "      Transform\n"
                                                  "      {\n"
                                                  "        Position { 1 2 3 }\n"
                                                  "      }\n"
                                                  "    }\n"
                                                  "  }\n");
  WriteFile(path, text);
  const TestSupport::ScopedReportAnswer ignore("ignore");
  // Switched on although nothing may be rewritten: the unchanged file and the absent backup at the
  // end show something only while rewriting is allowed.
  Util::SetRemoveFileErrors(true);
  Room room;
  const std::string log = CaptureLog([&] { EXPECT_FALSE(room.LoadFromFile(path)); });
  Util::SetRemoveFileErrors(false);

  EXPECT_EQ(TestSupport::Occurrences(log, "[ERROR]"), 2u) << log;
  for (const char* line : {"11", "20"})
    EXPECT_EQ(TestSupport::Occurrences(
                log, "[ERROR] No \"{\" follows the component name Transform: the entries after "
                     "it are passed over, and the component keeps the values it had.\nFile: " +
                       path + "\nLine: " + line + "\n"),
              1u)
      << line << log;
  ASSERT_EQ(room.GetPrototypes().size(), 3u);
  const GameObject& first = *room.GetGameObject(0);
  const GameObject& second = *room.GetGameObject(1);
  const GameObject& crate = *room.GetGameObject(2);
  ASSERT_NE(first.GetComponent<Transform>(), nullptr);
  // The archetype's position, not the 5 5 5 that was passed over. The ~Hierarchy after it was
  // still read, so the first Torch has no Hierarchy while the second keeps the one from its
  // archetype.
  EXPECT_EQ(first.GetComponent<Transform>()->m_Position, Math::Point3D(0, 1, 0));
  EXPECT_EQ(first.FindComponentByName("Hierarchy"), nullptr);
  EXPECT_NE(second.FindComponentByName("Hierarchy"), nullptr);
  EXPECT_EQ(crate.GetArchetype(), Engine::ArchetypeManager::Find("Crate"));
  ASSERT_NE(crate.GetComponent<Transform>(), nullptr);
  EXPECT_EQ(crate.GetComponent<Transform>()->m_Position, Math::Point3D(1, 2, 3));
  EXPECT_EQ(ReadFile(path), text);
  EXPECT_TRUE(BackupsOf(path).empty());
}

TEST_F(RoomFile, AMissingFileIsNoRoomAndWritesNothing)
{
  Room room;
  // Loading a path that does not exist fails and must not create the file as a side effect.
  EXPECT_FALSE(room.LoadFromFile(RoomPath("Nowhere")));
  EXPECT_FALSE(std::filesystem::exists(RoomPath("Nowhere")));
}

TEST_F(RoomFile, UnsavedChangesAreThoseMadeSinceTheReadOrWriteAndAChangeUndoneIsNone)
{
  // A room that never read nor wrote a file holds nothing saved.
  EXPECT_TRUE(Room().HasUnsavedChanges());

  Room room;
  ASSERT_TRUE(room.LoadFromFile(FilePath("Fixture.txt")));
  EXPECT_FALSE(room.HasUnsavedChanges());
  // The room's own changes take its saved form first: changed, then back.
  ASSERT_TRUE(room.SetTile(1, 1, 2));
  EXPECT_TRUE(room.HasUnsavedChanges());
  ASSERT_TRUE(room.SetTile(1, 1, 1));
  EXPECT_FALSE(room.HasUnsavedChanges());
  // Changes made elsewhere count once the form was kept before them.
  room.KeepSavedForm();
  room.m_Difficulty = 9.0f;
  room.GetGameObject(0)->GetComponent<Transform>()->m_Position.x += 1.0f;
  EXPECT_TRUE(room.HasUnsavedChanges());
  room.m_Difficulty = 3.5f;
  // The difficulty is back at 3.5 but the Crate is still moved, so every change must be undone
  // before the room counts as saved. Its x goes from 1 to 2 and back, which is exact in floats.
  EXPECT_TRUE(room.HasUnsavedChanges());
  room.GetGameObject(0)->GetComponent<Transform>()->m_Position.x -= 1.0f;
  EXPECT_FALSE(room.HasUnsavedChanges());

  // Written, the room holds what its file holds; read again, likewise.
  room.RoomFloorForEditing().m_RoomVec.push_back({0, 0, 0, 0});
  EXPECT_TRUE(room.HasUnsavedChanges());
  const std::string written = Data() + "Rooms/Written.txt";
  // Writing makes the present state the saved one, with the fifth row in it; the row does not have
  // to be taken out again.
  ASSERT_TRUE(room.WriteToFile(written));
  EXPECT_FALSE(room.HasUnsavedChanges());
  room.m_BossRoom = false;
  EXPECT_TRUE(room.HasUnsavedChanges());
  // Loading into the same room discards the unsaved change: the file was written while m_BossRoom
  // was true, so the false set above is gone.
  ASSERT_TRUE(room.LoadFromFile(written));
  EXPECT_FALSE(room.HasUnsavedChanges());
  EXPECT_TRUE(room.m_BossRoom);
}
}
