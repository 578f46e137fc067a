// Building a room into the level: the rectangle sets of the padded grid,
// the boxes over walls and pits, the border walls, the floor plane, the wall
// meshes in the biome colour, the placed objects and the editor build.
#include "RoomsTestSupport.h"

#include "components/CustomMesh.h"
#include "components/Mesh.h"
#include "components/WallMesh.h"
#include "components/WallMeshGenerator.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "gameplay/BiomeObject.h"
#include "graphics/GraphicsEngine.h"
#include "input/Window.h"
#include "physics/ColliderPlane.h"
#include "platform/StopSignal.h"
#include "rooms/RoomRectangles.h"
#include "support/EngineHelpers.h"

#include <algorithm>
#include <map>
#include <random>

namespace RoomsTest
{
namespace
{
using Grid = std::vector<std::vector<int>>;

std::vector<WallInfo> Active(const RectangleSet& set)
{
  std::vector<WallInfo> active;
  for (const WallInfo& w : set.rectangles)
    if (w.active)
      active.push_back(w);
  return active;
}
}

TEST(RoomRectangles, TheRingAroundOneFloorCellSplitsByRowsAndByColumnsAndGrowsAlongTheSet)
{
  const Grid padded = RoomRectangles::PaddedGrid({{1}});
  ASSERT_EQ(padded, (Grid{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}));

  RectangleSet a = RoomRectangles::RowMajorSet(padded);
  // The top row, the left column below it, the cell right of the floor, the
  // bottom row right of that column.
  EXPECT_EQ(Active(a),
            (std::vector<WallInfo>{
              {0, 3, 0, 1, true}, {0, 1, 1, 3, true}, {2, 3, 1, 2, true}, {1, 3, 2, 3, true}}));
  EXPECT_EQ(a.cells, (Grid{{0, 0, 0}, {1, -1, 2}, {1, 3, 3}}));

  RectangleSet b = RoomRectangles::ColumnMajorSet(padded);
  EXPECT_EQ(Active(b),
            (std::vector<WallInfo>{
              {0, 1, 0, 3, true}, {1, 3, 0, 1, true}, {1, 2, 2, 3, true}, {2, 3, 1, 3, true}}));

  RoomRectangles::Grow(a);
  EXPECT_EQ(Active(a),
            (std::vector<WallInfo>{
              {0, 3, 0, 1, true}, {0, 1, 0, 3, true}, {2, 3, 0, 3, true}, {0, 3, 2, 3, true}}));
}

TEST(RoomRectangles, WallsOnlyGiveOneRectanglePerSetReachingThirtyCellsBeyondTheGrid)
{
  const Grid padded = RoomRectangles::PaddedGrid({{0, 0, 0}, {0, 2, 0}});
  for (RectangleSet set :
       {RoomRectangles::RowMajorSet(padded), RoomRectangles::ColumnMajorSet(padded)})
  {
    RoomRectangles::Grow(set);
    ASSERT_EQ(Active(set), (std::vector<WallInfo>{{0, 5, 0, 4, true}}));
    EXPECT_EQ(RoomRectangles::ExtendToBorder(Active(set)[0], 5, 4),
              (WallInfo{-30, 35, -30, 34, true}));
  }
}

TEST(RoomRectangles, ThePaddedGridTakesItsWidthFromTheFirstRow)
{
  // A cell missing from a shorter row is wall; cells beyond the first row's
  // length are ignored.
  EXPECT_EQ(RoomRectangles::PaddedGrid({{1, 1}, {1}, {1, 1, 1}}),
            (Grid{{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}}));
}

TEST(RoomRectangles, GrowthFollowsTheCellRuleAndDropsRectanglesThatGrowIntoAnEarlierOne)
{
  // The growth rule cell by cell: each side closes when a cell along it is
  // outside the set, the open sides move out together.
  const auto growByCells = [](RectangleSet set) {
    const IndexGrid& g = set.cells;
    const int rows = static_cast<int>(g.size());
    const int columns = static_cast<int>(g[0].size());
    for (WallInfo& w : set.rectangles)
    {
      bool top = w.active, bottom = w.active, left = w.active, right = w.active;
      while (top || bottom || left || right)
      {
        for (int x = w.minX; x < w.maxX; ++x)
        {
          top = top && w.minY > 0 && g[w.minY - 1][x] >= 0;
          bottom = bottom && w.maxY < rows && g[w.maxY][x] >= 0;
        }
        for (int y = w.minY; y < w.maxY; ++y)
        {
          left = left && w.minX > 0 && g[y][w.minX - 1] >= 0;
          right = right && w.maxX < columns && g[y][w.maxX] >= 0;
        }
        w.minY -= top;
        w.maxY += bottom;
        w.minX -= left;
        w.maxX += right;
      }
    }
    return Active(set);
  };
  // Random grids of walls, floors and pits, and a comb of walls whose
  // teeth's cells each grow along the whole tooth.
  std::vector<Grid> grids;
  std::mt19937 random(7);
  for (int i = 0; i < 20; ++i)
  {
    Grid grid(12 + i, std::vector<int>(9 + 2 * i));
    for (auto& row : grid)
      for (int& tile : row)
        tile = static_cast<int>(random() % 3);
    grids.push_back(grid);
  }
  Grid comb(9, std::vector<int>(9, 0));
  for (int r = 1; r < 9; r += 2)
    for (int c = 1; c < 9; c += 2)
      comb[r][c] = 1;
  grids.push_back(comb);

  for (const Grid& grid : grids)
  {
    const Grid padded = RoomRectangles::PaddedGrid(grid);
    for (RectangleSet set :
         {RoomRectangles::RowMajorSet(padded), RoomRectangles::ColumnMajorSet(padded)})
    {
      // The rule's rectangles in order, each the first time it comes.
      std::vector<WallInfo> expected;
      for (const WallInfo& w : growByCells(set))
        if (std::find(expected.begin(), expected.end(), w) == expected.end())
          expected.push_back(w);
      RoomRectangles::Grow(set);
      EXPECT_EQ(Active(set), expected);
    }
  }
  // The comb's row-major set (padded, 11 x 11): its five full rows (the
  // outer two each two rows high), and its five teeth once each, full high
  // (the outer two two columns wide), though each cell of a tooth grew
  // into it.
  RectangleSet teeth = RoomRectangles::RowMajorSet(RoomRectangles::PaddedGrid(comb));
  RoomRectangles::Grow(teeth);
  EXPECT_EQ(Active(teeth).size(), 5u + 5u);
}

namespace
{
// The room fixture with a graphics engine, the environment archetypes of
// both builds, and the Cave biome current.
class RoomBuild : public RoomFolderTest
{
protected:
  void SetUp() override
  {
    RoomFolderTest::SetUp();
    TestSupport::StartGraphicsEngine();
    for (const char* name : {"Floor", "Wall", "EditorFloor", "EditorPit"})
      AddArchetype(name, std::make_unique<Mesh>());
    if (m_Missing != "Pit")
    {
      // Boxes of generated meshes without a top, to show the top stays.
      auto pit = std::make_unique<CustomMesh>();
      pit->m_GenerateTop = false;
      AddArchetype("Pit", std::move(pit));
    }
    if (m_Missing != "WallMeshGenerator")
      AddArchetype("WallMeshGenerator", std::make_unique<WallMeshGenerator>());
    AddArchetype("WallMesh", std::make_unique<WallMesh>());
    AddArchetype("FloorPlaneCollision", std::make_unique<ColliderPlane>(),
                 m_Missing != "Transform");
    Rooms().Initialize();
    Level().DestroyAllGameObjects();
    Level().GarbageCollectObjects();
  }
  void TearDown() override
  {
    Level().DestroyAllGameObjects();
    Level().GarbageCollectObjects();
    RoomFolderTest::TearDown();
  }
  static void AddArchetype(const std::string& name, std::unique_ptr<Component> component,
                           bool withTransform = true)
  {
    auto archetype = std::make_unique<GameObject>();
    archetype->SetName(name);
    if (withTransform)
      archetype->AddComponentUninitialized(std::make_unique<Transform>());
    archetype->AddComponentUninitialized(std::move(component));
    Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
  }
  static Engine::Space& Level() { return *Engine::Space::Level(); }
  // An environment archetype that the fixture leaves out ("Transform": the
  // floor plane's archetype lacks its Transform).
  std::string m_Missing;

  // A room of these rows with the given grid size and pit depth.
  static std::unique_ptr<Room> MakeRoom(const Grid& rows, Math::Vector2D gridSize = {1.0f, 1.0f},
                                        float pitDepth = 10.0f)
  {
    auto room = std::make_unique<Room>();
    RoomData floor;
    floor.m_RoomVec = rows;
    room->SetRoomFloor(floor);
    room->m_GridSize = gridSize;
    room->m_PitDepth = pitDepth;
    return room;
  }

  // The level's objects made from the archetype, in id order.
  static std::vector<GameObject*> Made(const std::string& archetype)
  {
    std::vector<GameObject*> made;
    const unsigned id = Engine::ArchetypeManager::Find(archetype);
    for (const auto& entry : Level().GetObjects())
      if (entry.second->GetArchetype() == id && !Level().IsQueuedForDestruction(entry.second.get()))
        made.push_back(entry.second.get());
    return made;
  }
  static const Transform& Place(const GameObject* object)
  {
    return *object->GetComponent<Transform>();
  }
};
}

TEST_F(RoomBuild, BoxHeightsFollowThePitDepth)
{
  struct Case
  {
    float depth, height, centre;
  };
  for (const Case& c : {Case{10, 22.5f, -3.75f}, Case{25, 32.5f, -8.75f}})
  {
    MakeRoom({{0}}, {1, 1}, c.depth)->CreateEnviroment(false);
    const std::vector<GameObject*> boxes = Made("Pit");
    ASSERT_EQ(boxes.size(), 2u);
    for (const GameObject* box : boxes)
    {
      EXPECT_FLOAT_EQ(Place(box).m_Scale.y, c.height);
      EXPECT_FLOAT_EQ(Place(box).m_Position.y, c.centre);
      // Walls only: each box spans the padded 3 x 3 grid and 30 cells beyond.
      EXPECT_EQ(Place(box).m_Scale, Math::Vector3D(63, c.height, 63));
    }
    Level().DestroyAllGameObjects();
    Level().GarbageCollectObjects();
  }
}

TEST_F(RoomBuild, GridSizeScalesBoxesWallsAndPlaneAboutTheSameCentres)
{
  const Grid rows = {{0, 1, 2}, {1, 1, 0}};
  std::map<std::string, std::vector<Transform>> unit;
  for (Math::Vector2D size : {Math::Vector2D(1, 1), Math::Vector2D(2, 3)})
  {
    MakeRoom(rows, size)->CreateEnviroment(false);
    for (const char* name : {"Pit", "Wall", "FloorPlaneCollision"})
    {
      std::vector<GameObject*> made = Made(name);
      ASSERT_FALSE(made.empty()) << name;
      if (size.x == 1)
      {
        for (const GameObject* object : made)
          unit[name].push_back(Place(object));
        continue;
      }
      ASSERT_EQ(made.size(), unit[name].size()) << name;
      for (std::size_t i = 0; i < made.size(); ++i)
      {
        const Transform& one = unit[name][i];
        const Transform& scaled = Place(made[i]);
        EXPECT_FLOAT_EQ(scaled.m_Scale.x, 2 * one.m_Scale.x) << name << i;
        EXPECT_FLOAT_EQ(scaled.m_Scale.y, one.m_Scale.y) << name << i;
        EXPECT_FLOAT_EQ(scaled.m_Scale.z, 3 * one.m_Scale.z) << name << i;
        EXPECT_FLOAT_EQ(scaled.m_Position.x, 2 * one.m_Position.x) << name << i;
        EXPECT_FLOAT_EQ(scaled.m_Position.y, one.m_Position.y) << name << i;
        EXPECT_FLOAT_EQ(scaled.m_Position.z, 3 * one.m_Position.z) << name << i;
      }
    }
    Level().DestroyAllGameObjects();
    Level().GarbageCollectObjects();
  }
  // The border walls: 30 cells thick, from 0 to 10 high.
  EXPECT_EQ(unit["Wall"][0].m_Scale, Math::Vector3D(30, 10, 64));
  EXPECT_FLOAT_EQ(unit["Wall"][0].m_Position.x, -18.0f);
  EXPECT_FLOAT_EQ(unit["Wall"][0].m_Position.y, 5.0f);
  // The plane under the padded 5 x 4 grid.
  EXPECT_EQ(unit["FloorPlaneCollision"][0].m_Scale, Math::Vector3D(5, 15, 4));
}

TEST_F(RoomBuild, ACreatedRoomHandsOutIdsInBuildOrderAndTintsItsGroundWithTheBiome)
{
  Room* room = Rooms().GetRoom("Alpha"); // walls around one floor cell, one Crate
  ASSERT_NE(room, nullptr);
  room->m_BiomeOverride = "Ice";
  room->Create();
  EXPECT_EQ(Rooms().GetCurrentBiomeName(), "Ice");

  std::vector<std::string> order;
  for (const auto& entry : Level().GetObjects())
    if (order.empty() || order.back() != entry.second->GetName())
      order.push_back(entry.second->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"WallMeshGenerator", "WallMesh", "Pit", "Wall",
                                             "FloorPlaneCollision", "Crate"}));

  const Math::Color ice = Rooms().GetCurrentBiomeColor();
  ASSERT_FALSE(Made("WallMesh").empty());
  for (const GameObject* mesh : Made("WallMesh"))
    EXPECT_EQ(mesh->GetComponent<WallMesh>()->GetMaterial().Diffuse, ice);
  for (const GameObject* box : Made("Pit"))
  {
    const CustomMesh& mesh = *box->GetComponent<CustomMesh>();
    EXPECT_EQ(mesh.GetMaterial().Diffuse, ice);
    EXPECT_FALSE(mesh.m_GenerateLeft || mesh.m_GenerateRight || mesh.m_GenerateBot ||
                 mesh.m_GenerateFront || mesh.m_GenerateBack || mesh.m_GenerateTop);
  }
  for (const GameObject* wall : Made("Wall"))
    EXPECT_EQ(wall->GetComponent<Mesh>()->GetMaterial().Diffuse, ice);

  const GameObject* plane = Made("FloorPlaneCollision").at(0);
  EXPECT_EQ(plane->GetComponent<ColliderPlane>()->GetNormal(), Math::Vector3D(0, 1, 0));
  EXPECT_EQ(plane->GetComponent<ColliderPlane>()->GetOffset(), Math::Vector3D(0, 7.5f, 0));
  EXPECT_FLOAT_EQ(Place(plane).m_Position.y, -7.5f);
  // The generator lives only during the build.
  EXPECT_TRUE(Level().IsQueuedForDestruction(Level().GetObjects().begin()->second.get()));
}

TEST_F(RoomBuild, APendingStopSignalLeavesTheRestOfTheBuildOutAndSaysSo)
{
  Room* room = Rooms().GetRoom("Alpha"); // walls around one floor cell, one Crate
  ASSERT_NE(room, nullptr);
  Platform::StopSignal::Request();
  const std::string log = CaptureLog([&] { room->Create(); });
  Platform::StopSignal::Acknowledge();
  // Only the generator was made, and it goes at the end of the frame.
  for (const char* name : {"WallMesh", "Pit", "Wall", "FloorPlaneCollision", "Crate"})
    EXPECT_TRUE(Made(name).empty()) << name;
  const std::string said = "[INFO] The room \"Alpha\" is not built whole: a stop signal ends the "
                           "game.";
  const std::size_t at = log.find(said);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(said, at + 1), std::string::npos) << log;

  // Without a stop the same room builds whole.
  Level().DestroyAllGameObjects();
  Level().GarbageCollectObjects();
  room->Create();
  for (const char* name : {"WallMesh", "Pit", "Wall", "FloorPlaneCollision", "Crate"})
    EXPECT_FALSE(Made(name).empty()) << name;
}

// A room holding markers that place each other in a loop (an archetype
// whose BiomeObject draws itself, and a pair that draw each other) builds
// whole: each loop is reported and ends, the rest of the room is there.
TEST_F(RoomBuild, MarkersPlacingEachOtherInALoopAreReportedAndTheRoomStillBuilds)
{
  Room* room = Rooms().GetRoom("Alpha");
  ASSERT_NE(room, nullptr);
  std::vector<GameObject*> prototypes = room->GetPrototypes().ToVector();
  for (const auto& [name, drawn] : std::vector<std::pair<std::string, std::string>>{
         {"Self", "Self"}, {"Ping", "Pong"}, {"Pong", "Ping"}})
  {
    auto marker = std::make_unique<BiomeObject>();
    for (const auto& biome : Rooms().GetBiomes())
    {
      BiomeObjectInfo entry(biome.first);
      entry.m_Archetypes = {drawn};
      entry.m_ArchetypeWeights = {1.0f};
      marker->m_BiomeObjectInfos.push_back(entry);
    }
    AddArchetype(name, std::move(marker));
    if (name != "Pong")
      prototypes.push_back(Engine::ArchetypeManager::Get()
                             .GetArchetype(Engine::ArchetypeManager::Find(name))
                             ->Clone()
                             .release());
  }
  room->SetObjects(ObjectData(prototypes));

  const std::string log = TestSupport::CaptureLog([room] { room->Create(); });
  for (const char* loop :
       {"Self -> Self. The archetype Self", "Ping -> Pong -> Ping. The archetype Ping"})
    EXPECT_NE(log.find(std::string("[ERROR] BiomeObject components place archetypes in a loop: ") +
                       loop + " is not placed again here."),
              std::string::npos)
      << log;
  EXPECT_EQ(Made("Self").size(), 1u);
  EXPECT_EQ(Made("Ping").size(), 1u);
  EXPECT_EQ(Made("Pong").size(), 1u);
  EXPECT_EQ(Made("Crate").size(), 1u);
  EXPECT_FALSE(Made("Wall").empty());
  EXPECT_EQ(Made("FloorPlaneCollision").size(), 1u);
}

TEST_F(RoomBuild, TheEditorBuildHasNoPlaneAndKeepsTheArchetypesColours)
{
  const std::vector<GameObject*> editorObjects = MakeRoom({{1, 2}})->CreateEnviroment(true);
  EXPECT_TRUE(Made("FloorPlaneCollision").empty());
  EXPECT_TRUE(Made("Pit").empty());
  const std::vector<GameObject*> boxes = Made("EditorPit");
  ASSERT_FALSE(boxes.empty());
  EXPECT_FALSE(Made("EditorFloor").empty());
  for (const GameObject* box : boxes)
  {
    EXPECT_EQ(box->GetComponent<Mesh>()->GetMaterial().Diffuse,
              Math::Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_TRUE(box->IsGraphicsOnly());
  }
  // The build hands every object it made to the editor's view: the boxes,
  // the border walls and the wall meshes.
  for (const char* name : {"EditorPit", "EditorFloor", "WallMesh"})
    for (GameObject* object : Made(name))
      EXPECT_NE(std::find(editorObjects.begin(), editorObjects.end(), object), editorObjects.end())
        << name;
  EXPECT_FALSE(Made("WallMesh").empty());
}

namespace
{
class RoomBuildWithoutPit : public RoomBuild
{
protected:
  void SetUp() override
  {
    m_Missing = "Pit";
    RoomBuild::SetUp();
  }
};
class RoomBuildWithoutGenerator : public RoomBuild
{
protected:
  void SetUp() override
  {
    m_Missing = "WallMeshGenerator";
    RoomBuild::SetUp();
  }
};
class RoomBuildWithoutPlaneTransform : public RoomBuild
{
protected:
  void SetUp() override
  {
    m_Missing = "Transform";
    RoomBuild::SetUp();
  }
};
}

TEST_F(RoomBuildWithoutGenerator, AMissingGeneratorIsReportedAndTheRestIsBuilt)
{
  const std::string log = CaptureLog([] { MakeRoom({{1}})->CreateEnviroment(false); });
  EXPECT_NE(log.find("\"WallMeshGenerator\""), std::string::npos) << log;
  EXPECT_TRUE(Made("WallMesh").empty());
  EXPECT_EQ(Made("Pit").size(), 8u);
  EXPECT_EQ(Made("Wall").size(), 4u);
}

TEST_F(RoomBuildWithoutPlaneTransform, AnArchetypeWithoutTransformIsReportedAndLeftOut)
{
  const std::string log = CaptureLog([] { MakeRoom({{1}})->CreateEnviroment(false); });
  EXPECT_NE(log.find("\"FloorPlaneCollision\" has no Transform"), std::string::npos) << log;
  EXPECT_TRUE(Made("FloorPlaneCollision").empty());
  EXPECT_EQ(Made("Wall").size(), 4u);
}

TEST_F(RoomBuildWithoutPit, MissingArchetypesAreReportedAndTheBuildGoesOn)
{
  std::string log = CaptureLog([] { MakeRoom({{1}})->CreateEnviroment(false); });
  EXPECT_NE(log.find("We need an archetype called \"Pit\" for the rooms!"), std::string::npos)
    << log;
  EXPECT_NE(log.find("FindArchetypes\nRoomBuild\nLine: "), std::string::npos) << log;
  EXPECT_EQ(Made("Wall").size(), 4u);
  EXPECT_EQ(Made("FloorPlaneCollision").size(), 1u);
  // Reported again at the next build.
  log = CaptureLog([] { MakeRoom({{1}})->CreateEnviroment(false); });
  EXPECT_NE(log.find("We need an archetype called \"Pit\""), std::string::npos) << log;
}

TEST_F(RoomBuild, BoundsSpanTheLowCornersOfTheWallCells)
{
  std::unique_ptr<Room> room = MakeRoom({{0, 1, 1}, {1, 1, 0}});
  room->GetWorkingGrid() = room->GetRoomFloor();
  room->ComputeBounds();
  EXPECT_FLOAT_EQ(room->GetRoomFloor().m_Left, -2.0f);
  EXPECT_FLOAT_EQ(room->GetRoomFloor().m_Right, 0.0f);
  EXPECT_FLOAT_EQ(room->GetRoomFloor().m_Bottom, -1.5f);
  EXPECT_FLOAT_EQ(room->GetRoomFloor().m_Top, -0.5f);

  room = MakeRoom({{1, 1}});
  room->GetWorkingGrid() = room->GetRoomFloor();
  room->ComputeBounds();
  EXPECT_EQ(room->GetRoomFloor().m_Left, std::numeric_limits<float>::max());
  EXPECT_EQ(room->GetRoomFloor().m_Top, -std::numeric_limits<float>::max());
}
}
