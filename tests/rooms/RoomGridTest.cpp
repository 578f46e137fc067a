// The tile grids of a room (position lookups, rectangle fills, tile rays,
// single tiles) and its list of prototypes.
#include "RoomsTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "support/RoomPrototypes.h"

#include <array>
#include <memory>

namespace RoomsTest
{
namespace
{
using Grid = std::vector<std::vector<int>>;

Grid Filled(std::size_t columns, std::size_t rows, int value)
{
  return Grid(rows, std::vector<int>(columns, value));
}

// A 10 x 10 floor with walls around it.
Grid WalledFloor()
{
  Grid grid = Filled(10, 10, 1);
  for (std::size_t i = 0; i < 10; ++i)
    grid[0][i] = grid[9][i] = grid[i][0] = grid[i][9] = 0;
  return grid;
}

// A 4 x 4 grid whose cell (x, y) holds 10 * y + x + 1.
Grid Numbered()
{
  Grid grid = Filled(4, 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      grid[y][x] = 10 * y + x + 1;
  return grid;
}
}

TEST(RoomGrid, FloorTypeFromPosFindsTheCellUnderAPositionAndWallOutside)
{
  Room room;
  EXPECT_EQ(room.FloorTypeFromPos(0.0f, 0.0f), 0) << "no rows";
  room.GetWorkingGrid().m_RoomVec = Numbered();
  struct Case
  {
    float x, z;
    int expected;
  };
  const Case cases[] = {
    {-0.2f, -0.2f, 23},  // cell (2, 2)
    {-2.4f, 0.0f, 21},   // 0.1 inside the low edge reads column 0
    {-2.6f, 0.0f, 0},    // 0.1 before it reads nothing
    {-2.9f, 0.0f, 0},    // nor 0.4 before it
    {-3.5f, 0.0f, 0},    // nor a whole cell before it
    {0.0f, -2.6f, 0},    // nor 0.1 before the first row
    {1.4f, -2.0f, 4},    // cell (3, 0)
    {1.6f, 0.0f, 0},     // past the last column
    {0.0f, 1.6f, 0},     // past the last row
    {0.0f, -1.0e30f, 0}, // far away
  };
  for (const Case& c : cases)
    EXPECT_EQ(room.FloorTypeFromPos(c.x, c.z), c.expected) << c.x << ", " << c.z;
  EXPECT_EQ(room.FloorType(3, 2), 24);
  EXPECT_EQ(room.FloorType(4, 2), 0);
  EXPECT_EQ(room.FloorType(0, 4), 0);
}

TEST(RoomGrid, SetFloorFromRectFillsRowsByTheFirstCoordinateAndClampsItsStart)
{
  Room room;
  room.GetWorkingGrid().m_RoomVec = Filled(4, 4, 1);
  // a selects the rows, b the columns: row 3, columns 0 and 1.
  room.SetFloorFromRect(1.0f, -2.0f, 2, 1, 2);
  EXPECT_EQ(room.GetWorkingGrid().m_RoomVec,
            (Grid{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {2, 2, 1, 1}}));

  // A start before the grid is clamped to row and column 0; the size stays,
  // and cells past the grid are skipped.
  room.GetWorkingGrid().m_RoomVec = Filled(4, 4, 1);
  room.SetFloorFromRect(-9.0f, -9.0f, 2, 2, 0);
  room.SetFloorFromRect(1.0f, 1.0f, 9, 9, 3);
  EXPECT_EQ(room.GetWorkingGrid().m_RoomVec,
            (Grid{{0, 0, 1, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 3}}));
}

TEST(RoomGrid, ShootRayReportsTheEndsTheFirstWallAndAPitBeforeIt)
{
  struct Case
  {
    const char* name;
    std::vector<std::array<int, 3>> cells; // x, y, tile
    bool walled;
    float x1, z1, x2, z2;
    int start, end;
    bool foundWall, foundPitFirst;
    Math::Point3D wall;
  };
  const Case cases[] = {
    // clang-format off
    {"one point walks nothing", {{6, 6, 2}}, true, 0, 0, 0, 0, 2, 2, false, false, {}},
    {"a pit before the wall", {{8, 6, 2}}, true, 0, 0, 10, 0, 1, 0, true, true, {3.5f, 0, 0.5f}},
    {"column 0 is a wall", {}, false, 0, 0, -10, 0, 1, 0, true, false, {-5.5f, 0, 0.5f}},
    {"a pit behind the wall is not first", {{2, 6, 2}, {4, 6, 0}}, true, 0, 0, -5, 0, 1, 1, true, false, {-1.5f, 0, 0.5f}},
    {"row 0 is a wall going up", {}, false, 0, 0, 0.2f, -8, 1, 0, true, false, {0.5f, 0, -5.5f}},
    {"far away points", {}, true, -1.0e30f, 0, 1.0e30f, 0, 0, 0, true, false, {-1.0e9f - 5.5f, 0, 0.5f}},
    // clang-format on
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Room room;
    room.GetWorkingGrid().m_RoomVec = c.walled ? WalledFloor() : Filled(10, 10, 1);
    for (const auto& cell : c.cells)
      room.GetWorkingGrid().m_RoomVec[cell[1]][cell[0]] = cell[2];
    const RoomRay ray = room.ShootRay(c.x1, c.z1, c.x2, c.z2);
    EXPECT_EQ(ray.m_Start, c.start);
    EXPECT_EQ(ray.m_End, c.end);
    EXPECT_EQ(ray.m_FoundWall, c.foundWall);
    EXPECT_EQ(ray.m_FoundPitFirst, c.foundPitFirst);
    EXPECT_EQ(ray.m_FirstWallPosition, c.wall);
  }

  Room empty;
  const RoomRay none = empty.ShootRay(0, 0, 5, 5);
  EXPECT_FALSE(none.m_FoundWall);
  EXPECT_EQ(none.m_Start, 0);
}

TEST(RoomGrid, SetTileChangesOnlyCellsOfTheSavedFloorAndSaysWhetherOneChanged)
{
  Room room;
  RoomData floor;
  floor.m_RoomVec = {{1, 1}};
  room.SetRoomFloor(floor);
  EXPECT_TRUE(room.SetTile(1, 0, 2));
  EXPECT_FALSE(room.SetTile(1, 0, 2)); // unchanged
  EXPECT_TRUE(room.SetTile(0, 0, 0));
  EXPECT_FALSE(room.SetTile(2, 0, 3)); // outside the grid
  EXPECT_FALSE(room.SetTile(-1, 0, 3));
  EXPECT_FALSE(room.SetTile(0, 1, 3));
  EXPECT_EQ(room.GetRoomFloor().m_RoomVec, (Grid{{0, 2}}));
}

class RoomObjects : public RoomFolderTest
{
protected:
  // A room whose prototypes are clones of Crate named "0" to "n - 1".
  std::unique_ptr<Room> RoomWith(int count)
  {
    auto room = std::make_unique<Room>();
    TestSupport::UseNumberedCrates(*room, count);
    return room;
  }
  static std::string Names(const Room& room) { return TestSupport::PrototypeNames(room); }
};

TEST_F(RoomObjects, RemoveObjectsKeepsTheRestInOrderAndIgnoresRepeatedAndUnknownIndices)
{
  struct Case
  {
    std::vector<unsigned> indices;
    const char* remaining;
  };
  const Case cases[] = {{{1, 3}, "024"}, {{3, 1, 1, 3}, "024"}, {{9, 0}, "1234"}, {{}, "01234"}};
  for (const Case& c : cases)
  {
    std::unique_ptr<Room> room = RoomWith(5);
    room->RemoveObjects(c.indices);
    EXPECT_EQ(Names(*room), c.remaining);
  }
}

TEST_F(RoomObjects, InsertObjectPutsThePrototypeAtItsIndexOrAtTheEnd)
{
  std::unique_ptr<Room> room = RoomWith(3);
  const auto named = [&room](const char* name) {
    std::unique_ptr<GameObject> prototype = room->GetGameObject(0)->Clone();
    prototype->SetName(name);
    return prototype;
  };
  EXPECT_EQ(room->InsertObject(named("a"), 1), 1u);
  EXPECT_EQ(room->InsertObject(named("b"), 9), 4u);
  EXPECT_EQ(room->InsertObject(named("c"), 0), 0u);
  EXPECT_EQ(Names(*room), "c0a12b");
}

TEST_F(RoomObjects, PrototypesHaveOneOwnerWhateverSetObjectsIsGiven)
{
  std::unique_ptr<Room> room = RoomWith(3);
  GameObject* kept = room->GetGameObject(1);
  EXPECT_EQ(room->GetGameObjectIndex(kept), 1u);
  GameObject stranger;
  EXPECT_EQ(room->GetGameObjectIndex(&stranger), ~0u);
  EXPECT_EQ(room->GetGameObject(3), nullptr);

  // The list of another room is taken as clones; repeated pointers count
  // once; the replaced prototypes are deleted (AddressSanitizer sees leaks
  // and double deletes).
  std::unique_ptr<Room> other = RoomWith(2);
  Rooms().GetRooms();
  ObjectData list = room->GetObjects();
  list.m_Objects = {kept, kept, nullptr};
  room->SetObjects(list);
  EXPECT_EQ(Names(*room), "1");
  EXPECT_EQ(room->GetGameObject(0), kept);

  Engine::Space* level = Engine::Space::Level();
  GameObject* inSpace = level->AddObject(kept->Clone(), false);
  room->SetObjects(ObjectData({kept, inSpace}));
  ASSERT_EQ(room->GetPrototypes().size(), 2u);
  EXPECT_NE(room->GetGameObject(1), inSpace) << "an object of a space is taken as a clone";
  level->DestroyObject(inSpace);
  level->GarbageCollectObjects();
}
}
