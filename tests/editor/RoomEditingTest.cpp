// Editing a room in the level: the grid lines, the floor brush (at the
// grid's edges too) and its undo record, the object tools, the tile boxes,
// adding objects (Create Instance's positions as written), growing and
// shrinking the grid (on cells of any size), and undoing and redoing the
// room's edits (the files written byte for byte); a floor event past the
// grid, a move over a deleted preview, no "EditorFloor" archetype, a
// focused object without a Transform, and a click where an object stood
// before its room file was changed on disk; quick clicks on the editor's windows
// and into the room through the window's messages, the object tools' drag
// threshold (a click with a little jitter changes nothing, a drag past it
// ends where released), and the wireframe markers of zones mode.
#include "EditorTestSupport.h"

#include "components/Camera.h"
#include "components/EditorMesh.h"
#include "components/Mesh.h"
#include "editor/FloorEvents.h"
#include "editor/ObjectEvents.h"
#include "editor/RoomEditing.h"
#include "editor/TransformEvents.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/GameStateHooks.h"
#include "engine/GameStateManager.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/DebugDraw.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "input/BoundInput.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "math/Matrix4x4.h"
#include "platform/InputInjection.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "rooms/Room.h"
#include "support/EngineHelpers.h"
#include "support/GuiItems.h"
#include "support/PointerSteps.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

namespace EditorTest
{
namespace
{
using Grid = std::vector<std::vector<int>>;
using TestSupport::CaptureLog;
using TestSupport::ReadFile;
constexpr int kShift = 0x10;
constexpr int kCtrl = 0x11;
constexpr int kKeyX = 'X';
constexpr int kKeyY = 'Y';
constexpr int kKeyZ = 'Z';

Grid Walls(int columns, int rows)
{
  return Grid(static_cast<std::size_t>(rows),
              std::vector<int>(static_cast<std::size_t>(columns), 0));
}

// The current room ("Alpha" of the catalogue) in the editor, seen by a fixed
// camera 20 units above the origin looking straight down (screen right is
// +X, screen down is +Z), in the modes a test sets.
class RoomEditingTest : public CatalogueFixture
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(CatalogueFixture::SetUp());
    TestSupport::StartGraphicsEngine();
    if (!Level().GetSystem<Graphics::GraphicsSpace>())
      Level().AddSystem(std::make_unique<Graphics::GraphicsSpace>(),
                        &Meta::TypeOf<Graphics::GraphicsSpace>());
    for (const char* name : {"EditorFloor", "Unit"})
    {
      auto archetype = std::make_unique<GameObject>();
      archetype->SetName(name);
      archetype->AddComponentUninitialized(std::make_unique<Transform>());
      archetype->AddComponentUninitialized(std::make_unique<Mesh>());
      Engine::ArchetypeManager::Get().AddArchetype(std::move(archetype));
    }
    Level().DestroyAllGameObjects();
    Level().GarbageCollectObjects();
    Editing().SetEditorMode(EditorMode::Floor);
    History().Clear();

    const float height = 20.0f;
    m_Projection = Math::MatrixPerspectiveFov(45.0f * 0.017453292f, AspectRatio(), 0.1f, 1000.0f);
    m_View = Math::MatrixLookAt(Math::Point3D(0, height, 0), Math::Point3D(0, 0, 0),
                                Math::Vector3D(0, 0, -1));
    Graphics::GlobalShaderVariables& globals =
      Graphics::GraphicsEngine::Get().GetGlobalShaderVariables();
    globals.SetPerspective(m_Projection);
    globals.SetCamera(m_View, Math::Point3D(0, height, 0), Math::Vector3D(0, -1, 0));
    Input().Reset();
    Input().ClearKeyStates();
    Graphics::DebugDraw::DebugMode(true, "Editor");
    Graphics::DebugDraw::Get().ClearAll();
  }
  void TearDown() override
  {
    History().Clear();
    Input().Reset();
    Level().DestroyAllGameObjects();
    Level().GarbageCollectObjects();
    CatalogueFixture::TearDown();
  }

  static float AspectRatio()
  {
    const ::Window& window = ::Window::Get();
    return static_cast<float>(window.GetWidth()) / static_cast<float>(window.GetHeight());
  }
  static Engine::Space& Level() { return *Engine::Space::Level(); }
  static Graphics::GraphicsSpace& Graphics()
  {
    return *Level().GetSystem<Graphics::GraphicsSpace>();
  }
  static RawInput& Input() { return RawInput::Get(); }
  static EditorHistory& History() { return EditorSystem::Get().GetHistory(); }
  static RoomEditing& Editing() { return EditorSystem::Get().GetRoomEditing(); }
  static RoomEditorView& View() { return Editing().View(); }
  Room& Current() { return *Rooms().GetCurrentRoom(); }

  // A fresh floor for the current room, its editor view rebuilt.
  void UseFloor(const Grid& grid)
  {
    RoomData floor;
    floor.m_RoomVec = grid;
    Current().SetRoomFloor(floor);
    Editing().CreateEditableRoom(true);
  }

  // The pixel whose ray meets the floor plane nearest to (x, z).
  Math::Point2D PixelOver(float x, float z)
  {
    int best[2] = {0, 0};
    float bestError = FLT_MAX;
    // The camera looks straight down: the mapping is linear, so a coarse
    // estimate from two probes and a search around it find the pixel.
    const Math::Point3D a = Graphics().GetXZPlaneIntersection(0, 0, 0.0f);
    const Math::Point3D b = Graphics().GetXZPlaneIntersection(100, 100, 0.0f);
    const int px = static_cast<int>((x - a.x) / (b.x - a.x) * 100.0f);
    const int py = static_cast<int>((z - a.z) / (b.z - a.z) * 100.0f);
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy)
      {
        const Math::Point3D hit = Graphics().GetXZPlaneIntersection(px + dx, py + dy, 0.0f);
        const float error = std::fabs(hit.x - x) + std::fabs(hit.z - z);
        if (error < bestError)
        {
          bestError = error;
          best[0] = px + dx;
          best[1] = py + dy;
        }
      }
    return Math::Point2D(static_cast<float>(best[0]), static_cast<float>(best[1]));
  }

  // One frame of editing with these keys down (all others up) and the
  // cursor over the floor point, as the scripts run it.
  void Frame(std::set<int> keys, float x, float z)
  {
    Input().SetMousePosition(PixelOver(x, z));
    Input().Update();
    for (int code :
         {int{Input::Mouse_Left}, int{Input::Mouse_Right}, kShift, kCtrl, kKeyX, kKeyY, kKeyZ})
      if (!keys.count(code) && Input().IsDown(code))
        Input().KeyUp(code);
    for (int code : keys)
      if (!Input().IsDown(code))
        Input().KeyDown(code);
    RoomManager::UpdateCurrentRoom();
  }

  // A prototype of the current room with a preview, standing at (x, 0, z).
  GameObject* AddUnit(float x, float z, float scale = 1.0f)
  {
    auto object =
      Engine::ArchetypeManager::Get().GetArchetype(Engine::ArchetypeManager::Find("Unit"))->Clone();
    Transform* transform = object->GetComponent<Transform>();
    transform->m_Position = Math::Point3D(x, 0.0f, z);
    transform->m_Scale = Math::Vector3D(scale, scale, scale);
    return Editing().AddObject(std::move(object));
  }

  // A unit at the origin on a 10 x 10 floor, clicked with `tool` so that it is
  // the focused object; null when the click did not focus it.
  GameObject* FocusUnitWith(ObjectMode tool)
  {
    Editing().SetEditorMode(EditorMode::Object);
    Editing().SetObjectMode(tool);
    UseFloor(Walls(10, 10));
    Frame({}, 0.0f, 0.0f);
    GameObject* unit = AddUnit(0.0f, 0.0f);
    Frame({}, 0.0f, 0.0f);
    Frame({Input::Mouse_Left}, 0.0f, 0.0f);
    EXPECT_EQ(View().GetFocusedObject().first, unit);
    return View().GetFocusedObject().first == unit ? unit : nullptr;
  }

  // The x at which the ray through the pixel over (x, 0) meets the floor: the
  // cursor travel a tool sees is rounded to whole pixels.
  float FloorXUnder(float x)
  {
    const Math::Point2D pixel = PixelOver(x, 0.0f);
    return Graphics()
      .GetXZPlaneIntersection(static_cast<int>(pixel.x), static_cast<int>(pixel.y), 0.0f)
      .x;
  }

  Grid Floor() { return Current().GetRoomFloor().m_RoomVec; }

  Math::Matrix4x4 m_Projection;
  Math::Matrix4x4 m_View;
};
}

TEST_F(RoomEditingTest, TheGridDrawsTheLowerEdgeOfEveryRowAndColumn)
{
  UseFloor(Walls(10, 10));
  Frame({}, 100.0f, 100.0f);
  const auto& lines = Graphics::DebugDraw::Get().GetChannels().at("Editor").Lines;
  ASSERT_EQ(lines.size(), 40u);
  std::vector<float> zs, xs;
  for (std::size_t i = 0; i < 20; i += 2)
  {
    EXPECT_FLOAT_EQ(lines[i].Position[0], -5.5f);
    EXPECT_FLOAT_EQ(lines[i + 1].Position[0], 4.5f);
    EXPECT_FLOAT_EQ(lines[i].Position[1], 0.05f);
    zs.push_back(lines[i].Position[2]);
  }
  for (std::size_t i = 20; i < 40; i += 2)
    xs.push_back(lines[i].Position[0]);
  for (int k = 0; k < 10; ++k)
  {
    EXPECT_FLOAT_EQ(zs[static_cast<std::size_t>(k)], -5.5f + static_cast<float>(k));
    EXPECT_FLOAT_EQ(xs[static_cast<std::size_t>(k)], -5.5f + static_cast<float>(k));
  }
}

TEST_F(RoomEditingTest, TheBrushPaintsItsRectangleAroundTheCellUnderTheCursor)
{
  UseFloor(Walls(10, 10));
  Editing().Settings().brushSize = {2, 3};
  // Cell (4, 4) has its centre at (-1, -1).
  Frame({Input::Mouse_Left}, -1.0f, -1.0f);
  Frame({}, -1.0f, -1.0f);
  const Grid floor = Floor();
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c)
      EXPECT_EQ(floor[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)],
                (c >= 3 && c <= 4 && r >= 3 && r <= 5) ? 1 : 0)
        << c << ", " << r;
  // The box of a painted cell took the floor colour.
  const int box = View().GetEditorGrid()[4][4];
  ASSERT_GE(box, 0);
  const Mesh* mesh = View().GetEditorObjects()[static_cast<std::size_t>(box)]->GetComponent<Mesh>();
  EXPECT_FLOAT_EQ(mesh->GetMaterial().Diffuse.r, 0.5f);
}

TEST_F(RoomEditingTest, ABrushBeforeTheLowEdgesPaintsOnlyTheCellsItCoversThere)
{
  // The 10 x 10 grid spans -5.5 to 4.5 along X and Z; cell (c, r) has its
  // centre at (c - 5, r - 5).
  struct Case
  {
    const char* name;
    std::pair<int, int> brush;
    float x, z;
    std::vector<std::pair<int, int>> painted; // (column, row)
  };
  const Case cases[] = {
    {"half a cell left of the grid", {1, 1}, -6.0f, 0.0f, {}},
    {"half a cell above the grid", {1, 1}, 0.0f, -6.0f, {}},
    {"a whole cell left of it", {1, 1}, -6.7f, 0.0f, {}},
    {"just inside the left edge", {1, 1}, -5.4f, 0.0f, {{0, 5}}},
    {"just inside the top edge", {1, 1}, 0.0f, -5.4f, {{5, 0}}},
    {"half a cell right of the grid", {1, 1}, 5.0f, 0.0f, {}},
    {"a wide brush left of the grid", {3, 1}, -6.0f, 0.0f, {{0, 5}}},
    {"a tall brush above the grid", {1, 3}, 0.0f, -6.0f, {{5, 0}}},
    {"a wide brush on the edge column", {3, 1}, -5.0f, 0.0f, {{0, 5}, {1, 5}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    UseFloor(Walls(10, 10));
    Editing().Settings().brushSize = c.brush;
    Frame({Input::Mouse_Left}, c.x, c.z);
    Frame({}, c.x, c.z);
    Grid expected = Walls(10, 10);
    for (const auto& cell : c.painted)
      expected[static_cast<std::size_t>(cell.second)][static_cast<std::size_t>(cell.first)] = 1;
    EXPECT_EQ(Floor(), expected);
  }
}

TEST_F(RoomEditingTest, AStrokeIsOneUndoableEventOverItsBoundingRectangle)
{
  UseFloor(Walls(10, 10));
  // Along row 2 from cell (2, 2) to (5, 2), then down column 5 to (5, 7):
  // centres at (-3, -3), (0, -3) and (0, 2).
  Frame({Input::Mouse_Left}, -3.0f, -3.0f);
  Frame({Input::Mouse_Left}, 0.0f, -3.0f);
  Frame({Input::Mouse_Left}, 0.0f, 2.0f);
  EXPECT_EQ(History().GetSize(), 0u);
  Frame({}, 0.0f, 2.0f);
  ASSERT_EQ(History().GetSize(), 1u);
  const auto* stroke = dynamic_cast<const EditFloorEvent*>(History().GetEvent(0));
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(stroke->GetOriginColumn(), 2);
  EXPECT_EQ(stroke->GetOriginRow(), 2);
  Grid expected = Walls(4, 6);
  expected[0] = {1, 1, 1, 1};
  for (std::size_t row = 1; row < 6; ++row)
    expected[row][3] = 1;
  EXPECT_EQ(stroke->GetDeltas(), expected);

  History().Undo();
  EXPECT_EQ(Floor(), Walls(10, 10));
  History().Redo();
  EXPECT_EQ(Floor()[2][2], 1);
  EXPECT_EQ(Floor()[7][5], 1);
}

// The brush paints every cell that the pointer crossed between two frames,
// however far apart the frames saw it, and only cells of the grid.
TEST_F(RoomEditingTest, AStrokePaintsEveryCellThePointerCrossedBetweenFrames)
{
  // Cell (c, r) of the 10 x 10 grid has its centre at (c - 5, r - 5).
  using Cells = std::vector<std::pair<int, int>>; // (column, row)
  const auto row = [](int r, int from, int to) {
    Cells cells;
    for (int c = from; c <= to; ++c)
      cells.emplace_back(c, r);
    return cells;
  };
  const auto join = [](std::initializer_list<Cells> parts) {
    Cells all;
    for (const Cells& part : parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case
  {
    const char* name;
    std::pair<int, int> brush;
    std::vector<std::pair<float, float>> frames; // where the pointer is, frame by frame
    Cells painted;
  };
  const Case cases[] = {
    {"a row, three cells a frame", {1, 1}, {{-5, 0}, {-2, 0}, {1, 0}, {4, 0}}, row(5, 0, 9)},
    {"a row in two frames", {1, 1}, {{-5, 0}, {4, 0}}, row(5, 0, 9)},
    {"a slanting way",
     {1, 1},
     {{-3, -3}, {2, -1}},
     {{2, 2}, {3, 2}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {6, 4}, {7, 4}}},
    {"a tall brush along a row",
     {1, 3},
     {{-5, 0}, {4, 0}},
     join({row(4, 0, 9), row(5, 0, 9), row(6, 0, 9)})},
    {"out of the grid and back in", {1, 1}, {{-3, 0}, {-9, 0}, {-4, 0}}, row(5, 0, 2)},
    {"from far outside into the grid", {1, 1}, {{-1000, 0}, {-3, 0}}, row(5, 0, 2)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    UseFloor(Walls(10, 10));
    Editing().Settings().brushSize = c.brush;
    for (const auto& at : c.frames)
      Frame({Input::Mouse_Left}, at.first, at.second);
    Frame({}, c.frames.back().first, c.frames.back().second);
    Grid expected = Walls(10, 10);
    for (const auto& cell : c.painted)
      expected[static_cast<std::size_t>(cell.second)][static_cast<std::size_t>(cell.first)] = 1;
    EXPECT_EQ(Floor(), expected);
    EXPECT_EQ(History().GetSize(), 1u);
    History().Clear();
  }
}

TEST_F(RoomEditingTest, AStrokeBeforeReloadRoomFromFileIsNotUndoneIntoTheReloadedGrid)
{
  const Grid file = Floor();
  ASSERT_EQ(file[0][0], 0);
  // A stroke over the corner wall, cell (0, 0).
  Frame({Input::Mouse_Left}, -1.0f, -1.0f);
  Frame({}, -1.0f, -1.0f);
  ASSERT_EQ(History().GetSize(), 1u);
  ASSERT_EQ(Floor()[0][0], 1);

  // "Reload Room From File" in the Room Editor, answered "Yes".
  RoomEditor& window = *EditorSystem::Get().GetRoomEditor();
  window.Set(true);
  const auto draw = [&window] {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(500, 590));
    window.DrawFrame();
    ConfirmationDialog::Get().Draw();
    ImGui::Render();
  };
  draw();
  ASSERT_TRUE(TestSupport::GuiItem("Room Editor", {"Reload Room From File"}).Click(draw));
  ASSERT_TRUE(
    TestSupport::GuiItem(ConfirmationDialog::kTitle, {"DestructiveAction", "Yes"}).Click(draw));
  ASSERT_EQ(Floor(), file);

  // Ctrl+Z finds nothing of the room as it was before.
  Frame({kCtrl, kKeyZ}, 5.0f, 5.0f);
  Frame({}, 5.0f, 5.0f);
  EXPECT_EQ(Floor(), file);
  EXPECT_EQ(History().GetSize(), 0u);
}

TEST_F(RoomEditingTest, AClickWhereAnObjectStoodBeforeItsFileMovedItFindsNothingToMove)
{
  // Alpha's file holds a unit on a floor of walls; the view shows it.
  const std::string path = RoomPath("Alpha");
  const auto roomText = [](const char* place) {
    std::string text = "\n{\n  Difficulty 1\n  GridSize { 1 1 }\n  BiomeOverride \"\"\n"
                       "  PitDepth 10\n  BossRoom false\n  RoomFloor \n  {\n";
    for (int row = 0; row < 10; ++row)
      text += "    0 0 0 0 0 0 0 0 0 0\n";
    return text + "  }\n  Objects \n  {\n    Unit\n    {\n      Transform \n      {\n" +
           "        Position { " + place + " }\n      }\n    }\n  }\n}";
  };
  TestSupport::WriteFile(path, roomText("0 0 0"));
  Rooms().LoadRoom(path);
  Editing().SetEditorMode(EditorMode::Object);
  Editing().SetObjectMode(ObjectMode::Translate);
  Editing().Settings().showWalls = false;
  Editing().CreateEditableRoom(true);
  Frame({}, 0.0f, 0.0f);

  // Another program moves the unit; the watcher reads the file again.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  TestSupport::WriteFile(path, roomText("3 0 0"));
  const Math::Point3D moved(3.0f, 0.0f, 0.0f);
  ASSERT_TRUE(TestSupport::UpdateWatcherUntil([&] {
    const GameObject* unit = Current().GetGameObject(0);
    return unit && unit->GetComponent<Transform>()->m_Position == moved;
  }));

  // A click where it stood finds nothing there, and the unit keeps the
  // file's place: the room holds no change.
  Frame({Input::Mouse_Left}, 0.0f, 0.0f);
  Frame({}, 0.0f, 0.0f);
  EXPECT_EQ(View().GetFocusedObject().first, nullptr);
  EXPECT_EQ(Current().GetGameObject(0)->GetComponent<Transform>()->m_Position, moved);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());

  // Where it stands now a click picks it.
  Frame({Input::Mouse_Left}, 3.0f, 0.0f);
  Frame({}, 3.0f, 0.0f);
  EXPECT_EQ(View().GetFocusedObject().second, 0);
  EXPECT_EQ(Current().GetGameObject(0)->GetComponent<Transform>()->m_Position, moved);
  EXPECT_TRUE(Rooms().GetUnsavedRooms().empty());
  EXPECT_EQ(History().GetSize(), 0u);
}

TEST_F(RoomEditingTest, TheRightButtonStepsTheBrushOnlyWhileTheLeftIsUp)
{
  UseFloor(Walls(10, 10));
  Frame({Input::Mouse_Left}, 0.0f, 0.0f);
  Frame({Input::Mouse_Left, Input::Mouse_Right}, 0.0f, 0.0f);
  EXPECT_EQ(Editing().GetFloorMode(), FloorMode::Floor);
  Frame({}, 0.0f, 0.0f);
  Frame({Input::Mouse_Right}, 0.0f, 0.0f);
  EXPECT_EQ(Editing().GetFloorMode(), FloorMode::Pit);
}

TEST_F(RoomEditingTest, TheBoxesStandUnderTheirCellsWithTheirTopsAtTheFloor)
{
  UseFloor(Walls(10, 10));
  const auto& grid = View().GetEditorGrid();
  ASSERT_EQ(grid.size(), 10u);
  const auto position = [&](std::size_t c, std::size_t r) {
    const GameObject* box = View().GetEditorObjects()[static_cast<std::size_t>(grid[r][c])];
    return box->GetComponent<Transform>()->m_Position;
  };
  EXPECT_EQ(position(0, 0), Math::Point3D(-5.0f, -7.5f, -5.0f));
  EXPECT_EQ(position(9, 9), Math::Point3D(4.0f, -7.5f, 4.0f));
  const GameObject* box = View().GetEditorObjects()[static_cast<std::size_t>(grid[0][0])];
  EXPECT_EQ(box->GetComponent<Transform>()->m_Scale, Math::Vector3D(1.0f, 15.0f, 1.0f));
}

TEST_F(RoomEditingTest, AnArchetypeInstanceStandsOnTheFloorOrOnTheWallUnderIt)
{
  Grid grid = Walls(10, 10);
  grid[5][5] = 1;
  UseFloor(grid);
  const unsigned unit = Engine::ArchetypeManager::Find("Unit");
  const std::size_t before = Current().GetPrototypes().size();
  Editing().AddArchetypeInstance(unit, Math::Point3D(-3.0f, 0.0f, -3.0f)); // over a wall
  Editing().AddArchetypeInstance(unit, Math::Point3D(0.0f, 0.0f, 0.0f));   // over the floor
  Editing().AddArchetypeInstance(unit, Math::Point3D(0.0f, 20.0f, 0.0f));  // above it
  Editing().AddArchetypeInstance(unit, Math::Point3D(50.0f, 0.0f, 0.0f));  // beyond the grid
  const auto& prototypes = Current().GetPrototypes();
  ASSERT_EQ(prototypes.size(), before + 4);
  const auto height = [&](std::size_t i) {
    return prototypes[before + i]->GetComponent<Transform>()->m_Position.y;
  };
  EXPECT_FLOAT_EQ(height(0), 8.0f);
  EXPECT_FLOAT_EQ(height(1), 0.5f);
  EXPECT_FLOAT_EQ(height(2), 20.0f);
  EXPECT_FLOAT_EQ(height(3), 8.0f);
  // Each addition is an undoable event.
  EXPECT_EQ(History().GetSize(), 4u);
}

TEST_F(RoomEditingTest, CreateInstanceWritesItsPositionWithoutFloatNoise)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Grid(10, std::vector<int>(10, Tile::Floor)));
  // The room camera steeply down, as the editor fits it, 20 units from the
  // points it looks at: where its view meets the floor is worked out with
  // float noise (such as -1.1920929e-07 for 0).
  auto lens = std::make_unique<GameObject>();
  lens->AddComponentUninitialized(std::make_unique<Transform>());
  lens->AddComponentUninitialized(std::make_unique<Camera>());
  GameObject* camera = Level().AddObject(std::move(lens), false);
  camera->GetComponent<Camera>()->SetViewVector(Math::Vector3D(0.0f, -0.997564f, -0.069756f));
  const Math::Vector3D view = camera->GetComponent<Camera>()->GetViewVector();
  RoomManager::SetCamera(camera->GetId());
  const unsigned unit = Engine::ArchetypeManager::Find("Unit");
  const struct
  {
    float x, z;
    const char* written;
  } cases[] = {
    {0.0f, 0.0f, "Position { 0 0.5 0 }"},
    {1.1f, 0.3f, "Position { 1.1 0.5 0.3 }"},
    {2.3f, -2.2f, "Position { 2.3 0.5 -2.2 }"},
  };
  for (const auto& c : cases)
  {
    camera->GetComponent<Transform>()->m_Position =
      Math::Point3D(c.x - view.x * 20.0f, -view.y * 20.0f, c.z - view.z * 20.0f);
    Editing().AddArchetypeInstanceInView(unit);
  }
  RoomManager::SetCamera(0);

  const std::string path = Data() + "placed.txt";
  ASSERT_TRUE(Current().WriteToFile(path));
  const std::string text = ReadFile(path);
  for (const auto& c : cases)
    EXPECT_NE(text.find(c.written), std::string::npos) << c.written << " in\n" << text;
}

TEST_F(RoomEditingTest, GrowingOnTheLeftAddsWallsAndMovesEverythingHalfACellPerColumn)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Walls(3, 2));
  GameObject* preview = AddUnit(0.0f, 0.0f);
  const std::size_t last = Current().GetPrototypes().size() - 1;
  Editing().SetEditorMode(EditorMode::Floor);
  Editing().CreateEditableRoom(false);
  Editing().AddColumnsLeft(2);
  EXPECT_EQ(Floor(), Walls(5, 2));
  EXPECT_EQ(Current().GetPrototypes()[last]->GetComponent<Transform>()->m_Position,
            Math::Point3D(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(preview->GetComponent<Transform>()->m_Position, Math::Point3D(1.0f, 0.0f, 0.0f));
  // New red boxes for the new cells, entered in the editor grid.
  const auto& grid = View().GetEditorGrid();
  ASSERT_EQ(grid.size(), 2u);
  ASSERT_EQ(grid[0].size(), 5u);
  for (const auto& row : grid)
    for (int entry : row)
      EXPECT_GE(entry, 0);
}

TEST_F(RoomEditingTest, EachSideGrowsWithRedBoxesUnderTheNewCellsAndTheOldOnesMovedAlong)
{
  const Grid floors(2, std::vector<int>(3, Tile::Floor));
  const std::vector<int> wallRow(3, Tile::Wall);
  const struct
  {
    const char* side;
    void (RoomEditing::*grow)(unsigned);
    Grid expected;
    Math::Point3D moved;
  } cases[] = {
    {"left", &RoomEditing::AddColumnsLeft, Grid(2, {0, 0, 1, 1, 1}), {1.0f, 0.0f, 0.0f}},
    {"right", &RoomEditing::AddColumnsRight, Grid(2, {1, 1, 1, 0, 0}), {-1.0f, 0.0f, 0.0f}},
    {"top", &RoomEditing::AddRowsTop, {wallRow, wallRow, floors[0], floors[1]}, {0.0f, 0.0f, 1.0f}},
    {"bottom",
     &RoomEditing::AddRowsBottom,
     {floors[0], floors[1], wallRow, wallRow},
     {0.0f, 0.0f, -1.0f}},
  };
  const Math::Color red(1.0f, 0.0f, 0.0f, 1.0f);
  const Math::Color grey(0.5f, 0.5f, 0.5f, 1.0f);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.side);
    Editing().SetEditorMode(EditorMode::Object);
    UseFloor(floors);
    AddUnit(0.0f, 0.0f);
    const std::size_t last = Current().GetPrototypes().size() - 1;
    Editing().SetEditorMode(EditorMode::Floor);
    Editing().CreateEditableRoom(false);

    (Editing().*c.grow)(2);
    EXPECT_EQ(Floor(), c.expected);
    EXPECT_EQ(Current().GetPrototypes()[last]->GetComponent<Transform>()->m_Position, c.moved);
    // Every cell has its box, the new ones red, each under its cell of the
    // grown grid.
    const auto& grid = View().GetEditorGrid();
    ASSERT_EQ(grid.size(), c.expected.size());
    const Math::Vector3D origin = Current().GetGridOrigin();
    for (std::size_t r = 0; r < grid.size(); ++r)
    {
      ASSERT_EQ(grid[r].size(), c.expected[r].size());
      for (std::size_t col = 0; col < grid[r].size(); ++col)
      {
        ASSERT_GE(grid[r][col], 0);
        const GameObject* box = View().GetEditorObjects()[static_cast<std::size_t>(grid[r][col])];
        EXPECT_EQ(box->GetComponent<Mesh>()->GetMaterial().Diffuse,
                  c.expected[r][col] == Tile::Wall ? red : grey);
        EXPECT_EQ(box->GetComponent<Transform>()->m_Position,
                  Math::Point3D(origin.x + static_cast<float>(col), -Room::kBoxTop,
                                origin.z + static_cast<float>(r)));
      }
    }
  }
}

TEST_F(RoomEditingTest, ShrinkToFitCutsTheWallBorderAndIsUndoneAsOneEdit)
{
  Editing().SetEditorMode(EditorMode::Object);
  Grid grid = Walls(6, 5);
  for (std::size_t r = 1; r <= 3; ++r)
    for (std::size_t c = 2; c <= 4; ++c)
      grid[r][c] = 1;
  UseFloor(grid);
  AddUnit(0.0f, 0.0f);
  const std::size_t last = Current().GetPrototypes().size() - 1;
  History().Clear();

  Editing().ShrinkToFit();
  EXPECT_EQ(Floor(), Grid(3, std::vector<int>(3, 1)));
  EXPECT_EQ(Current().GetPrototypes()[last]->GetComponent<Transform>()->m_Position,
            Math::Point3D(-0.5f, 0.0f, 0.0f));
  ASSERT_EQ(History().GetSize(), 1u);
  History().Undo();
  EXPECT_EQ(Floor(), grid);
  EXPECT_EQ(Current().GetPrototypes()[last]->GetComponent<Transform>()->m_Position,
            Math::Point3D(0.0f, 0.0f, 0.0f));

  // A grid of walls only stays and records nothing.
  UseFloor(Walls(4, 4));
  History().Clear();
  Editing().ShrinkToFit();
  EXPECT_EQ(Floor(), Walls(4, 4));
  EXPECT_EQ(History().GetSize(), 0u);
}

TEST_F(RoomEditingTest, LinesAddedAndRemovedOnCellsOfTwoKeepEveryObjectOnItsCell)
{
  // Cells 2 wide and 2 deep on a grid of 6 columns and 4 rows: X spans -7
  // to 5 and Z -5 to 3.  No border of walls, so that Shrink To Fit removes
  // exactly what was added.
  Current().m_GridSize = Math::Vector2D(2.0f, 2.0f);
  Grid grid(4, std::vector<int>(6, Tile::Floor));
  grid[1][2] = Tile::Pit;
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(grid);
  const std::size_t first = Current().GetPrototypes().size();
  const Math::Point3D places[] = {
    {-3.0f, 0.0f, -3.0f}, {1.25f, 0.0f, -0.75f}, {4.5f, 0.0f, 2.5f}, {-6.75f, 0.0f, -4.5f}};
  for (const Math::Point3D& place : places)
    AddUnit(place.x, place.z);
  Editing().SetEditorMode(EditorMode::Floor);
  Editing().CreateEditableRoom(false);
  History().Clear();

  const auto position = [&](std::size_t i) {
    return Current().GetPrototypes()[first + i]->GetComponent<Transform>()->m_Position;
  };
  // Each object's cell and where it stands on that cell.
  struct Placement
  {
    std::pair<int, int> cell;
    float dx, dz;
  };
  const auto placements = [&] {
    std::vector<Placement> result;
    const Math::Vector3D origin = Current().GetGridOrigin();
    for (std::size_t i = 0; i < std::size(places); ++i)
    {
      const Math::Point3D at = position(i);
      const std::pair<int, int> cell = Current().CellUnder(at.x, at.z);
      result.push_back({cell, at.x - (origin.x + 2.0f * static_cast<float>(cell.first)),
                        at.z - (origin.z + 2.0f * static_cast<float>(cell.second))});
    }
    return result;
  };
  // The previews stand on their prototypes and every box under its cell.
  const auto expectViewInStep = [&] {
    for (std::size_t i = 0; i < std::size(places); ++i)
      EXPECT_EQ(View()
                  .GetEditorObject(static_cast<unsigned>(first + i))
                  ->GetComponent<Transform>()
                  ->m_Position,
                position(i))
        << "preview " << i;
    const Math::Vector3D origin = Current().GetGridOrigin();
    const auto& boxes = View().GetEditorGrid();
    ASSERT_EQ(boxes.size(), Floor().size());
    for (std::size_t r = 0; r < boxes.size(); ++r)
      for (std::size_t c = 0; c < boxes[r].size(); ++c)
      {
        ASSERT_GE(boxes[r][c], 0);
        const Transform* box = View()
                                 .GetEditorObjects()[static_cast<std::size_t>(boxes[r][c])]
                                 ->GetComponent<Transform>();
        EXPECT_EQ(box->m_Position,
                  Math::Point3D(origin.x + 2.0f * static_cast<float>(c), -Room::kBoxTop,
                                origin.z + 2.0f * static_cast<float>(r)))
          << c << ", " << r;
        EXPECT_EQ(box->m_Scale, Math::Vector3D(2.0f, 15.0f, 2.0f));
      }
  };
  const auto expectOnTheirCells = [&](const std::vector<Placement>& before, int columns, int rows) {
    const std::vector<Placement> after = placements();
    for (std::size_t i = 0; i < before.size(); ++i)
    {
      EXPECT_EQ(after[i].cell,
                std::make_pair(before[i].cell.first + columns, before[i].cell.second + rows))
        << "object " << i;
      EXPECT_FLOAT_EQ(after[i].dx, before[i].dx) << "object " << i;
      EXPECT_FLOAT_EQ(after[i].dz, before[i].dz) << "object " << i;
    }
  };
  const auto expectWhereTheyWere = [&] {
    EXPECT_EQ(Floor(), grid);
    for (std::size_t i = 0; i < std::size(places); ++i)
      EXPECT_EQ(position(i), places[i]) << "object " << i;
    expectViewInStep();
  };
  const std::vector<Placement> start = placements();

  // One line on one side (the panel's button, recorded), then undone.  The
  // first object stands at (-3, 0, -3).
  const struct
  {
    const char* side;
    int left, right, top, bottom;
    Math::Point3D first;
  } sides[] = {
    {"left", 1, 0, 0, 0, {-2.0f, 0.0f, -3.0f}},
    {"right", 0, 1, 0, 0, {-4.0f, 0.0f, -3.0f}},
    {"top", 0, 0, 1, 0, {-3.0f, 0.0f, -2.0f}},
    {"bottom", 0, 0, 0, 1, {-3.0f, 0.0f, -4.0f}},
  };
  for (const auto& side : sides)
  {
    SCOPED_TRACE(side.side);
    Editing().ResizeFloor(side.left, side.right, side.top, side.bottom);
    History().Add(std::make_unique<FloorSizeEvent>(side.left, side.right, side.top, side.bottom));
    EXPECT_EQ(position(0), side.first);
    expectOnTheirCells(start, side.left, side.top);
    expectViewInStep();
    ASSERT_TRUE(History().Undo());
    expectWhereTheyWere();
    History().Clear();
  }

  // A line on each side, then removed again: each a recorded edit.
  Editing().ResizeFloor(1, 1, 1, 1);
  History().Add(std::make_unique<FloorSizeEvent>(1, 1, 1, 1));
  expectOnTheirCells(start, 1, 1);
  expectViewInStep();
  std::vector<Math::Point3D> grown;
  for (std::size_t i = 0; i < std::size(places); ++i)
    grown.push_back(position(i));
  Editing().ResizeFloor(-1, -1, -1, -1);
  History().Add(std::make_unique<FloorSizeEvent>(-1, -1, -1, -1));
  expectWhereTheyWere();
  ASSERT_TRUE(History().Undo());
  for (std::size_t i = 0; i < std::size(places); ++i)
    EXPECT_EQ(position(i), grown[i]) << "object " << i;
  ASSERT_TRUE(History().Undo());
  expectWhereTheyWere();
  ASSERT_TRUE(History().Redo());
  ASSERT_TRUE(History().Redo());
  expectWhereTheyWere();

  // Shrink To Fit removes two added columns and a row the same way.
  History().Clear();
  Editing().ResizeFloor(2, 0, 0, 1);
  expectOnTheirCells(start, 2, 0);
  Editing().ShrinkToFit();
  expectWhereTheyWere();
  ASSERT_TRUE(History().Undo());
  expectOnTheirCells(start, 2, 0);
  expectViewInStep();
}

TEST_F(RoomEditingTest, RemoveBorderNeverEmptiesTheGrid)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Walls(4, 3));
  // (table: left, right, top, bottom) -> columns, rows
  struct Case
  {
    unsigned l, r, t, b;
    std::size_t columns, rows;
  };
  for (const Case& test : {Case{0, 0, 0, 3, 4, 3}, Case{4, 0, 0, 0, 4, 3}, Case{0, 0, 2, 2, 4, 3},
                           Case{3, 1, 0, 0, 4, 3}, Case{1, 1, 1, 0, 2, 2}})
  {
    UseFloor(Walls(4, 3));
    Editing().RemoveBorder(test.l, test.r, test.t, test.b);
    EXPECT_EQ(Floor().size(), test.rows);
    EXPECT_EQ(Floor().front().size(), test.columns);
  }
}

TEST_F(RoomEditingTest, DeletedObjectsComeBackAtTheirIndicesWithTheirPreviews)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Walls(10, 10));
  while (Current().GetPrototypes().size() < 7)
    AddUnit(static_cast<float>(Current().GetPrototypes().size()), 0.0f);
  const std::vector<GameObject*> before = Current().GetPrototypes().ToVector();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < before.size(); ++i)
  {
    before[i]->SetName("object " + std::to_string(i));
    names.push_back(before[i]->GetName());
  }
  History().Clear();

  // Selected in the order 5, 2.
  History().Add(std::make_unique<ObjectDeleteEvent>(std::vector<GameObject*>{before[5], before[2]},
                                                    std::vector<unsigned>{5, 2}));
  Editing().RemoveObjects({5, 2});
  EXPECT_EQ(Current().GetPrototypes().size(), 5u);
  EXPECT_EQ(View().GetPreviewMap().size(), 5u);
  ASSERT_TRUE(History().Undo());
  ASSERT_EQ(Current().GetPrototypes().size(), 7u);
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_EQ(Current().GetPrototypes()[i]->GetName(), names[i]);
  EXPECT_EQ(View().GetPreviewMap().size(), 7u);
  for (unsigned i = 0; i < 7; ++i)
    ASSERT_NE(View().GetEditorObject(i), nullptr) << i;
  EXPECT_EQ(View().GetEditorObject(5)->GetComponent<Transform>()->m_Position.x, 5.0f);
  ASSERT_TRUE(History().Redo());
  EXPECT_EQ(Current().GetPrototypes().size(), 5u);
}

TEST_F(RoomEditingTest, AMoveOverPreviewsOfWhichOneWasDeletedMovesTheOthers)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Walls(10, 10));
  std::vector<GameObjectHandle> previews;
  for (int i = 0; i < 3; ++i)
    previews.push_back(AddUnit(static_cast<float>(i), 0.0f)->GetHandle());
  const unsigned first = static_cast<unsigned>(Current().GetPrototypes().size() - 3);
  PositionEvent move(previews, Math::Vector3D(0.0f, 0.0f, 2.0f));
  Editing().RemoveObjects({first + 1});
  Engine::Space::Level()->GarbageCollectObjects();
  EXPECT_FALSE(previews[1].IsAlive());

  move.Redo();
  for (unsigned index : {first, first + 1})
  {
    EXPECT_EQ(Current().GetGameObject(index)->GetComponent<Transform>()->m_Position.z, 2.0f);
    EXPECT_EQ(View().GetEditorObject(index)->GetComponent<Transform>()->m_Position.z, 2.0f);
  }
  EXPECT_EQ(Current().GetGameObject(first + 1)->GetComponent<Transform>()->m_Position.x, 2.0f);
  move.Undo();
  EXPECT_EQ(Current().GetGameObject(first)->GetComponent<Transform>()->m_Position.z, 0.0f);
}

TEST_F(RoomEditingTest, AGrowthUndoneRemovesTheAddedLines)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Walls(3, 3));
  Editing().ResizeFloor(0, 0, 2, 0);
  History().Add(std::make_unique<FloorSizeEvent>(0, 0, 2, 0));
  EXPECT_EQ(Floor().size(), 5u);
  History().Undo();
  EXPECT_EQ(Floor(), Walls(3, 3));
  // One column less on the right, redone and undone: it comes back as walls.
  Grid grid = Walls(3, 3);
  grid[1][2] = 1;
  UseFloor(grid);
  History().Clear();
  Editing().ResizeFloor(0, -1, 0, 0);
  History().Add(std::make_unique<FloorSizeEvent>(0, -1, 0, 0));
  EXPECT_EQ(Floor(), Walls(2, 3));
  History().Undo();
  EXPECT_EQ(Floor(), Walls(3, 3));
  History().Redo();
  EXPECT_EQ(Floor(), Walls(2, 3));
}

TEST_F(RoomEditingTest, ScalingFollowsTheCursorAlongTheHeldAxisAndNeverBelowAHundredth)
{
  GameObject* preview = FocusUnitWith(ObjectMode::Scale);
  ASSERT_NE(preview, nullptr);
  Frame({Input::Mouse_Left, kKeyX}, 0.0f, 0.0f);
  // Past the drag threshold, then back to a tenth of a unit from the press.
  Frame({Input::Mouse_Left, kKeyX}, -1.0f, 0.0f);
  Frame({Input::Mouse_Left, kKeyX}, -0.1f, 0.0f);
  // 5 per unit of cursor travel toward -X.
  const float travel = FloorXUnder(0.0f) - FloorXUnder(-0.1f);
  EXPECT_NEAR(travel, 0.1f, 0.03f);
  EXPECT_NEAR(preview->GetComponent<Transform>()->m_Scale.x, 1.0f + 5.0f * travel, 1e-4f);
  Frame({Input::Mouse_Left, kKeyX}, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(preview->GetComponent<Transform>()->m_Scale.x, 0.01f);
  Frame({Input::Mouse_Left, kKeyX}, -0.1f, 0.0f);
  History().Clear();
  Frame({kKeyX}, -0.1f, 0.0f);
  // The release records the scaling; undone, the object has its old scale.
  ASSERT_EQ(History().GetSize(), 1u);
  History().Undo();
  EXPECT_NEAR(preview->GetComponent<Transform>()->m_Scale.x, 1.0f, 1e-4f);
}

TEST_F(RoomEditingTest, RotatingFollowsTheCursorAndAnotherAxisStartsFromTheRotationReached)
{
  GameObject* preview = FocusUnitWith(ObjectMode::Rotate);
  ASSERT_NE(preview, nullptr);
  Frame({Input::Mouse_Left, kKeyY}, 0.0f, 0.0f);
  // Past the drag threshold, then back to a tenth of a unit from the press.
  Frame({Input::Mouse_Left, kKeyY}, -1.0f, 0.0f);
  Frame({Input::Mouse_Left, kKeyY}, -0.1f, 0.0f);
  // 5000 steps about Y per unit of cursor travel toward -X.
  Math::Quaternion expected;
  expected.RotateY((FloorXUnder(0.0f) - FloorXUnder(-0.1f)) * 5000.0f);
  expected.Normalize();
  const auto expectRotation = [preview](const Math::Quaternion& q) {
    const Math::Quaternion& r = preview->GetComponent<Transform>()->m_Rotation;
    const float sign = (r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(r.x, sign * q.x, 1e-3f);
    EXPECT_NEAR(r.y, sign * q.y, 1e-3f);
    EXPECT_NEAR(r.z, sign * q.z, 1e-3f);
    EXPECT_NEAR(r.w, sign * q.w, 1e-3f);
  };
  expectRotation(expected);
  EXPECT_GT(std::abs(expected.y), 0.05f);
  // Y let go and X held where the cursor stands: the turn is kept, not restarted from the
  // rotation the drag began with.
  Frame({Input::Mouse_Left, kKeyX}, -0.1f, 0.0f);
  expectRotation(expected);
  Frame({Input::Mouse_Left, kKeyX}, -0.1f, 0.0f);
  expectRotation(expected);
}

TEST_F(RoomEditingTest, ShiftClickCopiesOnlyAnUnselectedClickedObject)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Walls(10, 10));
  GameObject* a = AddUnit(-3.0f, 0.0f);
  GameObject* b = AddUnit(0.0f, 0.0f);
  GameObject* c = AddUnit(3.0f, 0.0f);
  Frame({}, 0.0f, 0.0f);
  View().AddSelectedObject(a, View().GetObjectIndex(a));
  View().AddSelectedObject(b, View().GetObjectIndex(b));
  const std::size_t count = Current().GetPrototypes().size();
  Frame({kShift}, 3.0f, 0.0f);
  Frame({kShift, Input::Mouse_Left}, 3.0f, 0.0f);
  ASSERT_EQ(Current().GetPrototypes().size(), count + 1);
  const auto selection = View().GetSelectedObjects();
  ASSERT_EQ(selection.size(), 1u);
  EXPECT_NE(selection[0].first, c);
  EXPECT_EQ(selection[0].second, count);
  EXPECT_EQ(View().GetFocusedObject().first, selection[0].first);
}

TEST_F(RoomEditingTest, CtrlClickOnNothingKeepsTheSelection)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Walls(10, 10));
  GameObject* a = AddUnit(-3.0f, 0.0f);
  Frame({}, -3.0f, 0.0f);
  Frame({Input::Mouse_Left}, -3.0f, 0.0f);
  Frame({}, -3.0f, 0.0f);
  ASSERT_EQ(View().GetSelectedObjects().size(), 1u);
  Frame({kCtrl}, 30.0f, 30.0f);
  Frame({kCtrl, Input::Mouse_Left}, 30.0f, 30.0f);
  EXPECT_EQ(View().GetSelectedObjects().size(), 1u);
  EXPECT_EQ(View().GetFocusedObject().first, a);
  Frame({}, 30.0f, 30.0f);
  Frame({Input::Mouse_Left}, 30.0f, 30.0f);
  EXPECT_TRUE(View().GetSelectedObjects().empty());
}

TEST_F(RoomEditingTest, MixedEditsUndoneGiveTheOriginalFileAndRedoneTheEditedOne)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Walls(6, 6));
  // The room as its file holds it.
  const auto written = [this](const std::string& name) {
    const std::string path = Data() + name + ".txt";
    EXPECT_TRUE(Current().WriteToFile(path));
    return ReadFile(path);
  };
  const std::string original = written("original");
  History().Clear();

  Editing().AddArchetypeInstance(Engine::ArchetypeManager::Find("Unit"), Math::Point3D(1, 0, 1));
  Editing().ApplyFloorDeltas(1, 1, {{1, 2}, {3, 0}}, 1);
  History().Add(std::make_unique<EditFloorEvent>(1, 1, Grid{{1, 2}, {3, 0}}));
  Editing().ResizeFloor(2, 0, 0, 1);
  History().Add(std::make_unique<FloorSizeEvent>(2, 0, 0, 1));
  Editing().ShrinkToFit();
  const unsigned index = static_cast<unsigned>(Current().GetPrototypes().size() - 1);
  History().Add(std::make_unique<ObjectDeleteEvent>(
    std::vector<GameObject*>{Current().GetGameObject(index)}, std::vector<unsigned>{index}));
  Editing().RemoveObjects({index});
  const std::string edited = written("edited");
  ASSERT_NE(edited, original);

  while (History().Undo())
  {
  }
  EXPECT_EQ(written("undone"), original);
  while (History().Redo())
  {
  }
  EXPECT_EQ(written("redone"), edited);
}

TEST_F(RoomEditingTest, AFloorEventReachingPastTheGridChangesOnlyTheCellsInside)
{
  UseFloor(Walls(4, 4));
  // (origin column, origin row) of a 3 x 3 stroke of +1.
  const std::pair<int, int> origins[] = {{2, 2}, {-1, -1}, {3, -2}, {5, 0}};
  for (const auto& origin : origins)
  {
    EditFloorEvent stroke(origin.first, origin.second, Grid(3, std::vector<int>(3, 1)));
    stroke.Redo();
    Grid expected = Walls(4, 4);
    for (int r = std::max(origin.second, 0); r < std::min(origin.second + 3, 4); ++r)
      for (int c = std::max(origin.first, 0); c < std::min(origin.first + 3, 4); ++c)
        expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = 1;
    EXPECT_EQ(Floor(), expected) << origin.first << ", " << origin.second;
    stroke.Undo();
    EXPECT_EQ(Floor(), Walls(4, 4)) << origin.first << ", " << origin.second;
  }
}

TEST_F(RoomEditingTest, WithoutTheEditorFloorArchetypeTheFloorIsPaintedWithoutBoxes)
{
  Engine::ArchetypeManager::Get().DeleteArchetype("EditorFloor", false);
  const std::string log = CaptureLog([this] { UseFloor(Walls(4, 4)); });
  EXPECT_NE(log.find("We need an archetype called \"EditorFloor\" for the rooms!"),
            std::string::npos);
  EXPECT_TRUE(View().GetEditorObjects().empty());
  EXPECT_EQ(View().GetEditorGrid(), Grid(4, std::vector<int>(4, -1)));
  // Cell (2, 2) has its centre at (0.5, 0.5).
  Frame({Input::Mouse_Left}, 0.5f, 0.5f);
  Frame({}, 0.5f, 0.5f);
  EXPECT_EQ(Floor()[2][2], 1);
  EXPECT_EQ(History().GetSize(), 1u);
}

TEST_F(RoomEditingTest, AFocusedObjectWithoutATransformIsNeitherDraggedNorRecorded)
{
  Editing().SetEditorMode(EditorMode::Object);
  UseFloor(Walls(10, 10));
  auto prototype = std::make_unique<GameObject>();
  prototype->AddComponentUninitialized(std::make_unique<Mesh>());
  GameObject* preview = Editing().AddObject(std::move(prototype));
  ASSERT_NE(preview, nullptr);
  for (ObjectMode tool : {ObjectMode::Translate, ObjectMode::Rotate, ObjectMode::Scale})
  {
    Editing().SetObjectMode(tool);
    View().UnselectObjects();
    View().SetFocusedObject(nullptr, static_cast<unsigned>(-1));
    View().AddSelectedObject(preview, View().GetObjectIndex(preview));
    History().Clear();
    // Ctrl keeps the selection when the click picks nothing.
    Frame({kCtrl}, 0.0f, 0.0f);
    Frame({kCtrl, Input::Mouse_Left, kKeyX}, 0.0f, 0.0f);
    Frame({kCtrl, Input::Mouse_Left, kKeyX}, 2.0f, 2.0f);
    Frame({kCtrl}, 2.0f, 2.0f);
    EXPECT_EQ(View().GetFocusedObject().first, preview);
    EXPECT_EQ(History().GetSize(), 0u) << static_cast<int>(tool);
  }
}
}

namespace EditorTest
{
namespace
{
using QuickInput = TestSupport::NamedSteps;

// The room editing with the real editor windows and the window's own
// messages: the input arrives as the platform delivers it, the editor draws
// its windows, the scripts' room update runs and the GUI frame ends.
class RoomEditingByWindowTest : public RoomEditingTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RoomEditingTest::SetUp());
    ::Window& window = ::Window::Get();
    window.PumpMessages();
    window.FlushPacedInput();
    window.MessageHandler(Platform::WM_ACTIVATE, Platform::WA_ACTIVE, 0);
    m_Inject = std::make_unique<Platform::InputInjector>(*window.GetPlatformWindow());
  }
  void TearDown() override
  {
    ::Window::Get().PumpMessages();
    ::Window::Get().FlushPacedInput();
    RoomEditingTest::TearDown();
  }

  // A click as a quick hand makes it: the pointer goes there and the button
  // goes down and up, all before the next frame.
  void QuickClick(int x, int y)
  {
    m_Inject->MouseMove(x, y);
    m_Inject->MouseButtonDown(Platform::InputInjector::MouseButton::Left);
    m_Inject->MouseButtonUp(Platform::InputInjector::MouseButton::Left);
    for (int frame = 0; frame < 3; ++frame)
      WindowEditorFrame();
  }
  void QuickClickOver(float x, float z)
  {
    const Math::Point2D pixel = PixelOver(x, z);
    QuickClick(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
  }

  // Plays quick input through the window as pointer steps
  // (TestSupport::PlayPointerSteps) over the points: a frame of a sixtieth
  // of a second ends at each "|", a slow one of 0.3 s at each "/", and one
  // of 10 ms (a loaded machine's frames) at each "."; then lets the frames
  // go on until every held message has arrived.
  void PlaySteps(const char* steps, const std::vector<Math::Point2D>& points)
  {
    TestSupport::PlayPointerSteps(*m_Inject, steps, points, [](char step) {
      WindowEditorFrame(step == '/' ? 0.3f : step == '.' ? 0.01f : 1.0f / 60.0f);
    });
    for (int frame = 0; frame < 4; ++frame)
      WindowEditorFrame();
  }

  std::unique_ptr<Platform::InputInjector> m_Inject;
};
}

TEST_F(RoomEditingByWindowTest,
       AQuickClickOnAWindowHeaderKeepsTheSelectionAndTheNextClickInTheRoomCounts)
{
  Editing().SetEditorMode(EditorMode::Object);
  Editing().SetObjectMode(ObjectMode::Translate);
  UseFloor(Walls(10, 10));
  GameObject* unit = AddUnit(0.0f, 0.0f);
  ASSERT_NE(unit, nullptr);
  RoomEditor& window = *EditorSystem::Get().GetRoomEditor();
  window.Set(true);
  WindowEditorFrame();
  ImGui::SetWindowPos(window.GetTitle().c_str(), ImVec2(0.0f, 0.0f));
  ImGui::SetWindowSize(window.GetTitle().c_str(), ImVec2(200.0f, 100.0f));
  WindowEditorFrame();

  QuickClickOver(0.0f, 0.0f);
  ASSERT_EQ(View().GetFocusedObject().first, unit);
  const Math::Point3D place = unit->GetComponent<Transform>()->m_Position;

  // Straight from the unit onto the window's header: the GUI's click.
  QuickClick(60, 8);
  EXPECT_EQ(View().GetFocusedObject().first, unit);
  EXPECT_EQ(EditorSystem::Get().GetObjectEditor()->GetCurrentObject(),
            Current().GetGameObject(View().GetObjectIndex(unit)));

  // Straight back into the room: each click is the room's.
  QuickClickOver(3.0f, 3.0f);
  EXPECT_EQ(View().GetFocusedObject().first, nullptr);
  EXPECT_EQ(unit->GetComponent<Transform>()->m_Position, place);
  QuickClickOver(0.0f, 0.0f);
  EXPECT_EQ(View().GetFocusedObject().first, unit);
  window.Set(false);
}

// A drag of an object in the view ends where the button was released,
// however quickly it was made, and is undone as one move.
TEST_F(RoomEditingByWindowTest, ADragInTheViewEndsWhereReleasedHoweverQuick)
{
  std::vector<QuickInput> cases = TestSupport::QuickDrags();
  cases.push_back({"five steps 10 ms apart", "0D.3.1.4.2U."});
  cases.push_back({"a press, then five steps within a slow frame", "0D/3142U/"});
  // The unit at the origin is dragged to (3, 2), over (1.5, 1) or over
  // points 3 and 4 along the way.
  const std::vector<Math::Point2D> points = {PixelOver(0, 0), PixelOver(1.5f, 1), PixelOver(3, 2),
                                             PixelOver(0.75f, 0.5f), PixelOver(2.25f, 1.5f)};
  Editing().SetEditorMode(EditorMode::Object);
  Editing().SetObjectMode(ObjectMode::Translate);
  UseFloor(Walls(10, 10));
  GameObject* unit = AddUnit(0.0f, 0.0f);
  ASSERT_NE(unit, nullptr);
  for (const QuickInput& c : cases)
  {
    SCOPED_TRACE(c.name);
    History().Clear();
    unit->GetComponent<Transform>()->m_Position = Math::Point3D(0, 0, 0);
    Current().GetGameObject(View().GetObjectIndex(unit))->GetComponent<Transform>()->m_Position =
      Math::Point3D(0, 0, 0);
    WindowEditorFrame();
    PlaySteps(c.steps, points);
    const Math::Point3D end = unit->GetComponent<Transform>()->m_Position;
    // Within the floor's travel of a pixel or two.
    EXPECT_NEAR(end.x, 3.0f, 0.05f);
    EXPECT_NEAR(end.z, 2.0f, 0.05f);
    ASSERT_EQ(History().GetSize(), 1u);
    History().Undo();
    EXPECT_NEAR(unit->GetComponent<Transform>()->m_Position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(unit->GetComponent<Transform>()->m_Position.z, 0.0f, 1e-4f);
  }
}

namespace
{
// The object tools and the axis key each is dragged with (none for
// Translate).
struct ToolUse
{
  ObjectMode tool;
  int key;
  const char* name;
};
const ToolUse kToolUses[] = {{ObjectMode::Translate, 0, "Translate"},
                             {ObjectMode::Rotate, kKeyY, "Rotate with Y"},
                             {ObjectMode::Scale, kKeyX, "Scale with X"}};

// The index of the point that steps end on: their last digit.
std::size_t LastPoint(const char* steps)
{
  std::size_t last = 0;
  for (const char* step = steps; *step; ++step)
    if (*step >= '0' && *step <= '9')
      last = static_cast<std::size_t>(*step - '0');
  return last;
}

// What the tools change of an object.
struct Pose
{
  Math::Point3D position{0.0f, 0.0f, 0.0f};
  Math::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
  Math::Vector3D scale{1.0f, 1.0f, 1.0f};
};

// The room editing through the window's messages with a unit at the origin
// that a tool is about to grab.
class ObjectToolDragTest : public RoomEditingByWindowTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RoomEditingByWindowTest::SetUp());
    Editing().SetEditorMode(EditorMode::Object);
    UseFloor(Walls(10, 10));
    m_Unit = AddUnit(0.0f, 0.0f);
    ASSERT_NE(m_Unit, nullptr);
    m_Press = PixelOver(0.0f, 0.0f);
  }

  // The unit and its prototype at the origin, unturned, of scale 1, nothing
  // selected and no undo history; the tool taken and its key held.
  void Prepare(const ToolUse& use)
  {
    for (GameObject* object : {m_Unit, Prototype()})
    {
      Transform* transform = object->GetComponent<Transform>();
      transform->m_Position = Math::Point3D(0.0f, 0.0f, 0.0f);
      transform->SetRotation(Math::Quaternion());
      transform->SetScale(Math::Vector3D(1.0f, 1.0f, 1.0f));
    }
    View().UnselectObjects();
    View().SetFocusedObject(nullptr, RoomEditorView::kNoIndex);
    Editing().SetObjectMode(use.tool);
    History().Clear();
    if (use.key)
      m_Inject->KeyDown(use.key);
    WindowEditorFrame();
  }
  void LetGo(const ToolUse& use)
  {
    if (use.key)
      m_Inject->KeyUp(use.key);
    WindowEditorFrame();
    WindowEditorFrame();
  }

  GameObject* Prototype() { return Current().GetGameObject(View().GetObjectIndex(m_Unit)); }
  // The pixel `dx`, `dy` pixels from the press.
  Math::Point2D Near(float dx, float dy) const
  {
    return Math::Point2D(m_Press.x + dx, m_Press.y + dy);
  }
  // The floor point under a pixel.
  Math::Point3D FloorUnder(const Math::Point2D& pixel)
  {
    return Graphics().GetXZPlaneIntersection(static_cast<int>(pixel.x), static_cast<int>(pixel.y),
                                             0.0f);
  }

  // The unit's pose once its tool has followed the pointer from the press
  // to `release` (the tools' travel: 5000 steps of turn and 5 of scale per
  // unit of the floor toward -X).
  Pose Followed(ObjectMode tool, const Math::Point2D& release)
  {
    const Math::Point3D from = FloorUnder(m_Press);
    const Math::Point3D to = FloorUnder(release);
    Pose expected;
    switch (tool)
    {
    case ObjectMode::Translate:
      expected.position = Math::Point3D(to.x - from.x, 0.0f, to.z - from.z);
      break;
    case ObjectMode::Rotate:
      expected.rotation.RotateY((from.x - to.x) * 5000.0f);
      expected.rotation.Normalize();
      break;
    case ObjectMode::Scale: expected.scale.x += 5.0f * (from.x - to.x); break;
    default: break;
    }
    return expected;
  }

  static void ExpectPose(const GameObject& object, const Pose& expected)
  {
    const Transform& actual = *object.GetComponent<Transform>();
    EXPECT_NEAR(actual.m_Position.x, expected.position.x, 1e-4f);
    EXPECT_NEAR(actual.m_Position.y, expected.position.y, 1e-4f);
    EXPECT_NEAR(actual.m_Position.z, expected.position.z, 1e-4f);
    const Math::Quaternion& r = actual.m_Rotation;
    const Math::Quaternion& q = expected.rotation;
    const float sign = (r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(r.x, sign * q.x, 1e-3f);
    EXPECT_NEAR(r.y, sign * q.y, 1e-3f);
    EXPECT_NEAR(r.z, sign * q.z, 1e-3f);
    EXPECT_NEAR(r.w, sign * q.w, 1e-3f);
    EXPECT_NEAR(actual.m_Scale.x, expected.scale.x, 1e-4f);
    EXPECT_NEAR(actual.m_Scale.y, expected.scale.y, 1e-4f);
    EXPECT_NEAR(actual.m_Scale.z, expected.scale.z, 1e-4f);
  }

  GameObject* m_Unit = nullptr;
  Math::Point2D m_Press;
};
}

// A click with a little jitter selects the object and changes nothing: no
// tool moves, turns or scales it, and no undo step is recorded.
TEST_F(ObjectToolDragTest, AClickWithALittleJitterSelectsAndChangesNothing)
{
  const QuickInput clicks[] = {
    {"the release with a 2 px move", "0D|1U|"},
    {"a 2 px move and the release within the frame of the press", "0D1U|"},
    {"a 2 px move each frame, the release with the last", "0D|1|2U|"},
    {"two moves of 2 px within one slow frame", "0D|12U/"},
  };
  const std::vector<Math::Point2D> points = {m_Press, Near(2, 0), Near(-1, 2)};
  for (const ToolUse& use : kToolUses)
    for (const QuickInput& click : clicks)
    {
      SCOPED_TRACE(std::string(use.name) + ": " + click.name);
      Prepare(use);
      PlaySteps(click.steps, points);
      EXPECT_EQ(View().GetFocusedObject().first, m_Unit);
      EXPECT_TRUE(View().IsSelected(m_Unit));
      for (GameObject* object : {m_Unit, Prototype()})
        ExpectPose(*object, Pose());
      EXPECT_EQ(History().GetSize(), 0u);
      LetGo(use);
    }
}

// Past the drag threshold, every tool follows the pointer from the press
// point, however the drag came there, and ends exactly where released, as
// one undo step.
TEST_F(ObjectToolDragTest, ADragPastTheThresholdEndsExactlyWhereReleased)
{
  const QuickInput drags[] = {
    {"3 px, then past the threshold with the release", "0D|1|2U|"},
    {"past the threshold within the frame of the press", "0D12U|"},
    {"past the threshold and back to 3 px, the release with the last move", "0D|2|1U|"},
    {"past the threshold and back to 3 px within one frame", "0D|21U|"},
    {"past the threshold in one slow frame", "0D/12U/"},
  };
  const std::vector<Math::Point2D> points = {m_Press, Near(3, 0), Near(-10, 4)};
  for (const ToolUse& use : kToolUses)
    for (const QuickInput& drag : drags)
    {
      SCOPED_TRACE(std::string(use.name) + ": " + drag.name);
      Prepare(use);
      PlaySteps(drag.steps, points);
      const Pose expected = Followed(use.tool, points[LastPoint(drag.steps)]);
      for (GameObject* object : {m_Unit, Prototype()})
        ExpectPose(*object, expected);
      ASSERT_EQ(History().GetSize(), 1u);
      History().Undo();
      ExpectPose(*m_Unit, Pose());
      LetGo(use);
    }
}

// The tools take the GUI's drag threshold: raised, a drag that stays within
// it moves nothing, and once past it the object follows from the press.
TEST_F(ObjectToolDragTest, TheToolsTakeTheGuisDragThreshold)
{
  ImGuiIO& io = ImGui::GetIO();
  const float before = io.MouseDragThreshold;
  io.MouseDragThreshold = 20.0f;
  const ToolUse& translate = kToolUses[0];
  const std::vector<Math::Point2D> points = {m_Press, Near(12, 0), Near(24, 0)};

  Prepare(translate);
  PlaySteps("0D|1|1U|", points);
  ExpectPose(*m_Unit, Pose());
  EXPECT_EQ(History().GetSize(), 0u);
  LetGo(translate);

  Prepare(translate);
  PlaySteps("0D|1|2|1U|", points);
  ExpectPose(*m_Unit, Followed(ObjectMode::Translate, points[1]));
  EXPECT_EQ(History().GetSize(), 1u);
  LetGo(translate);
  io.MouseDragThreshold = before;
}

// A stroke of the brush, however fast, paints every cell the pointer
// crossed, the cell under the release included.
TEST_F(RoomEditingByWindowTest, AFastStrokePaintsEveryCellThePointerCrossed)
{
  // Along row 5 from column 0 to 9 (cell (c, r) has its centre at
  // (c - 5, r - 5)), in steps of three cells.
  const std::vector<Math::Point2D> row = {PixelOver(-5, 0), PixelOver(-2, 0), PixelOver(1, 0),
                                          PixelOver(4, 0)};
  // Round a corner within one frame: along row 2 from column 1 to 7, then
  // down column 7 to row 8; a frame sees only the ends.
  const std::vector<Math::Point2D> corner = {PixelOver(-4, -3), PixelOver(2, -3), PixelOver(2, 3)};
  Grid rowPainted = Walls(10, 10);
  rowPainted[5] = std::vector<int>(10, 1);
  Grid cornerPainted = Walls(10, 10);
  for (int c = 1; c <= 7; ++c)
    cornerPainted[2][static_cast<std::size_t>(c)] = 1;
  for (int r = 2; r <= 8; ++r)
    cornerPainted[static_cast<std::size_t>(r)][7] = 1;
  struct Case
  {
    QuickInput input;
    const std::vector<Math::Point2D>& points;
    const Grid& painted;
  };
  const Case cases[] = {
    {{"a move each frame", "0D|1|2|3|U|"}, row, rowPainted},
    {{"two moves a frame, the release with the last", "0D|1|23U|"}, row, rowPainted},
    {{"the whole stroke within one frame", "0D123U|"}, row, rowPainted},
    {{"moves 10 ms apart", "0D.1.2.3U."}, row, rowPainted},
    {{"round a corner within one frame", "0D|12U|"}, corner, cornerPainted},
    {{"round a corner within one slow frame", "0D12U/"}, corner, cornerPainted},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.input.name);
    UseFloor(Walls(10, 10));
    History().Clear();
    WindowEditorFrame();
    PlaySteps(c.input.steps, c.points);
    EXPECT_EQ(Floor(), c.painted);
    EXPECT_EQ(History().GetSize(), 1u);
  }
}

TEST_F(RoomEditingTest, AWireframeEditorMeshIsPickedInZonesModeOnly)
{
  // The editor's game state runs, so the marker is registered (its box
  // hidden); the editor tells it the room editor's mode.
  GameStateManager::Destroy();
  GameStateManager::Get().AddGameState(GameStateHooks::kEditorState);
  auto zone = std::make_unique<GameObject>();
  zone->SetName("Zone");
  zone->AddComponentUninitialized(std::make_unique<Transform>());
  auto marker = std::make_unique<EditorMesh>();
  marker->m_WireframeBox = true;
  zone->AddComponentUninitialized(std::move(marker));

  Editing().SetEditorMode(EditorMode::Object);
  Editing().SetObjectMode(ObjectMode::Select);
  UseFloor(Walls(10, 10));
  GameObject* preview = Editing().AddObject(std::move(zone));
  ASSERT_NE(preview, nullptr);
  ASSERT_FALSE(preview->GetComponent<EditorMesh>()->m_Render);

  const auto click = [this] {
    Frame({}, 0.0f, 0.0f);
    Frame({Input::Mouse_Left}, 0.0f, 0.0f);
    Frame({}, 0.0f, 0.0f);
    return View().GetFocusedObject().first;
  };
  EXPECT_EQ(click(), nullptr);
  Editing().SetEditorMode(EditorMode::Zones);
  EXPECT_EQ(click(), preview);
  Editing().SetEditorMode(EditorMode::Object);
  EXPECT_EQ(click(), nullptr);
  GameStateManager::Destroy();
}
}
