// Room files: reading and writing the room format byte for byte, the tile
// block and object list readers, and what becomes of bad entries.
#include "RoomsTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"

#include <thread>

namespace RoomsTest
{
namespace
{
using std::chrono::milliseconds;

class RoomFile : public RoomFolderTest
{
};

std::vector<std::vector<int>> Rows(const Room& room)
{
  return room.GetRoomFloor().m_RoomVec;
}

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
  const std::string expected = ReadFile(FilePath("Fixture.txt"));
  for (const char* file : {"Fixture.txt", "FixtureCRLF.txt"})
  {
    SCOPED_TRACE(file);
    Room room;
    ASSERT_TRUE(room.LoadFromFile(FilePath(file)));
    EXPECT_EQ(room.m_Difficulty, 3.5f);
    EXPECT_EQ(room.m_GridSize.x, 2.0f);
    EXPECT_EQ(room.m_GridSize.y, 3.0f);
    EXPECT_EQ(room.m_BiomeOverride, "Ice Blue");
    EXPECT_EQ(room.m_PitDepth, 12.0f);
    EXPECT_TRUE(room.m_BossRoom);
    EXPECT_EQ(Rows(room),
              (std::vector<std::vector<int>>{{0, 0, 0, 0}, {0, 1, 2, 0}, {}, {0, 3, 1, 0}}));

    ASSERT_EQ(room.GetPrototypes().size(), 2u);
    const GameObject* crate = room.GetGameObject(0);
    const GameObject* torch = room.GetGameObject(1);
    EXPECT_EQ(crate->GetArchetype(), Engine::ArchetypeManager::Find("Crate"));
    EXPECT_EQ(crate->GetComponent<Transform>()->m_Position, Math::Point3D(1, 0, 2));
    EXPECT_EQ(torch->GetArchetype(), Engine::ArchetypeManager::Find("Torch"));
    EXPECT_EQ(torch->FindComponentByName("Hierarchy"), nullptr);
    EXPECT_NE(torch->GetComponent<Transform>(), nullptr);

    EXPECT_EQ(WriteToText(room), expected);
    const std::string written = Data() + "Rooms/Written.txt";
    ASSERT_TRUE(room.WriteToFile(written));
    EXPECT_EQ(ReadFile(written), expected);
  }
}

TEST_F(RoomFile, ADefaultRoomAndUnchangedPrototypesHaveTheirShortForms)
{
  Room empty;
  EXPECT_EQ(WriteToText(empty), "\n{\n  Difficulty 0\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
                                "  PitDepth 10\n  BossRoom false\n  RoomFloor \n  {\n  }\n"
                                "  Objects \n  {\n  }\n}");

  Room room;
  room.SetRoomFloor(RoomData());
  ObjectData objects;
  objects.m_Objects.push_back(Engine::ArchetypeManager::Get()
                                .GetArchetype(Engine::ArchetypeManager::Find("Crate"))
                                ->Clone()
                                .release());
  room.SetObjects(objects);
  const std::string text = WriteToText(room);
  EXPECT_NE(text.find("  Objects \n  {\n    Crate\n    {\n    }\n  }\n}"), std::string::npos)
    << text;

  // And it reads back to the same text.
  EXPECT_EQ(WriteToText(*ReadFromText(text)), text);
}

TEST_F(RoomFile, TileBlocksReadTheirRowsAndBadOrEmptyFloorsBecomeTenByTenWalls)
{
  struct Case
  {
    const char* name;
    std::string floor;
    std::vector<std::vector<int>> rows;
  };
  const Case cases[] = {
    {"empty block", "  {\n  }\n", kWalls10},
    {"empty first row", "  {\n\n    1 1\n  }\n", kWalls10},
    {"extra blanks around a row", "  {\n      1  2 3   \n    0 1\n  }\n", {{1, 2, 3}, {0, 1}}},
    {"a closing line with numbers ends the block", "  {\n    1 1\n    2 2 }\n  }\n", {{1, 1}}},
    {"text after the opening brace is skipped", "  { 7 7\n    3\n  }\n", {{3}}},
    {"an empty row inside", "  {\n    1\n\n    2\n  }\n", {{1}, {}, {2}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string log;
    std::unique_ptr<Room> room;
    log = CaptureLog([&] { room = ReadFromText(RoomText(c.floor)); });
    EXPECT_EQ(Rows(*room), c.rows);
    EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  }
}

TEST_F(RoomFile, ARowWithSomethingElseThanNumbersIsReportedWithItsFile)
{
  std::unique_ptr<Room> room;
  const std::string log =
    CaptureLog([&] { room = ReadFromText(RoomText("  {\n    1 x 1\n  }\n"), "Rooms/Bad.txt"); });
  EXPECT_NE(log.find("\"    1 x 1\""), std::string::npos) << log;
  EXPECT_NE(log.find("File: Rooms/Bad.txt"), std::string::npos) << log;
}

TEST_F(RoomFile, AnUnknownArchetypeIsReportedExactlyAndDropped)
{
  const std::string path = Data() + "Rooms/Ghosts.txt";
  WriteFile(path, RoomText("  {\n    1\n  }\n",
                           "  {\n    Ghost\n    {\n      Transform\n      {\n      }\n    }\n"
                           "    Crate\n    {\n    }\n  }\n"));
  Room room;
  const std::string log = CaptureLog([&] { EXPECT_TRUE(room.LoadFromFile(path)); });
  EXPECT_NE(log.find("[ERROR] Archetype with the name Ghost does not exist! \nFile: " + path +
                     "\nFunction: Util::ValueText<ObjectData, Util::ValueKind::Object>::Read\n"
                     "RoomData\nLine: "),
            std::string::npos)
    << log;
  ASSERT_EQ(room.GetPrototypes().size(), 1u);
  EXPECT_EQ(room.GetGameObject(0)->GetArchetype(), Engine::ArchetypeManager::Find("Crate"));
}

TEST_F(RoomFile, RemovingFileErrorsDropsTheUnknownArchetypeSilentlyAndRewritesTheFileWithoutReload)
{
  const std::string path = RoomPath("Ghosts");
  const std::string original =
    "// a comment the rewrite drops\n" +
    RoomText("  {\n    1 1\n  }\n", "  {\n    Ghost\n    {\n    }\n    Crate\n    {\n    }\n  }\n");
  WriteFile(path, original);
  std::this_thread::sleep_for(milliseconds(20));

  int reloads = 0;
  FileWatcher::Get().AddFile(
    path, false, [&reloads](const std::string&) { ++reloads; }, this);
  Util::SetRemoveFileErrors(true);
  Room room;
  const std::string log = CaptureLog([&] { EXPECT_TRUE(room.LoadFromFile(path)); });
  Util::SetRemoveFileErrors(false);

  EXPECT_EQ(log.find("Ghost"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(path), WriteToText(room));
  EXPECT_EQ(ReadFile(path).find("Ghost"), std::string::npos);
  EXPECT_NE(ReadFile(path).find("Crate"), std::string::npos);
  const std::vector<std::string> backups = BackupsOf(path);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadFile(backups.front()), original);

  UpdateWatcherUntil([&] { return reloads > 0; }, milliseconds(1500));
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

TEST_F(RoomFile, AMissingFileIsNoRoomAndWritesNothing)
{
  Room room;
  EXPECT_FALSE(room.LoadFromFile(RoomPath("Nowhere")));
  EXPECT_FALSE(std::filesystem::exists(RoomPath("Nowhere")));
}
}
