// Building a room into the level: bounds, environment and placed objects.
#include "rooms/Room.h"

#include "components/CustomMesh.h"
#include "components/Mesh.h"
#include "components/WallMesh.h"
#include "components/WallMeshGenerator.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "physics/ColliderPlane.h"
#include "platform/StopSignal.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomRectangles.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace
{
const float kBorderWallHeight = 10.0f;
const float kBorderWallCentre = 5.0f;
const float kFloorPlaneThickness = 15.0f;
const float kWallMeshHeight = 10.0f;
const float kGroundDepth = 15.0f;

// A stop signal ends the game at the end of the frame that is running; a
// build of a large room would hold that frame for long, so its long loops
// ask, and leave the rest of the room unbuilt.
bool Stopping()
{
  return Platform::StopSignal::Pending();
}

// The environment's archetypes of one build.
struct EnvironmentArchetypes
{
  unsigned floor;
  unsigned wall;
  unsigned box;
};

// Makes the environment's objects of one build in the level space.
class EnvironmentBuilder
{
public:
  EnvironmentBuilder(Engine::Space& level, bool editor, const Math::Color& colour,
                     const Math::Vector2D& gridSize, int columns, int rows)
    : m_Level(level), m_Editor(editor), m_Colour(colour), m_GridSize(gridSize), m_Columns(columns),
      m_Rows(rows), m_OriginX(-0.5f * columns * gridSize.x), m_OriginZ(-0.5f * rows * gridSize.y)
  {
  }

  // A new object of the archetype: uninitialised in play, a clone under the
  // next id in the editor.  Null (with an error) when it has no Transform.
  GameObject* Make(unsigned archetypeId)
  {
    if (archetypeId == 0)
      return nullptr;
    GameObject* object = nullptr;
    if (m_Editor)
    {
      const GameObject* archetype = Engine::ArchetypeManager::Get().GetArchetype(archetypeId);
      object = archetype ? m_Level.AddObject(archetype->Clone(), false) : nullptr;
    }
    else
      object = m_Level.CreateObjectUninitialized(archetypeId);
    if (object && !object->GetComponent<Transform>())
    {
      EH_ERROR("The archetype \"" + Engine::ArchetypeManager::GetName(archetypeId) +
               "\" has no Transform; the room leaves its objects out");
      m_Level.DestroyObject(object);
      return nullptr;
    }
    return object;
  }

  // Initialises the object in play, for graphics only in the editor (where
  // it is one of the editor build's objects).
  void Finish(GameObject& object)
  {
    if (m_Editor)
    {
      object.InitializeGraphics();
      m_EditorObjects.push_back(&object);
    }
    else
      object.Initialize();
  }

  // Takes a wall-mesh object of the generator: one of the editor build's
  // objects, or tinted in play.
  void TakeWallMesh(GameObject& object)
  {
    if (m_Editor)
      m_EditorObjects.push_back(&object);
    else if (auto* mesh = object.GetComponent<WallMesh>())
      mesh->GetMaterial().SetDiffuse(m_Colour);
  }

  // The objects of the editor build, in the order they were made.
  std::vector<GameObject*> TakeEditorObjects() { return std::move(m_EditorObjects); }

  // One box per active rectangle, sides on the grid's edge moved 30 cells
  // out.  False when a stop signal ended the placing.
  bool PlaceBoxes(const std::vector<WallInfo>& rectangles, unsigned archetypeId, float height,
                  float centre)
  {
    for (const WallInfo& rectangle : rectangles)
    {
      if (!rectangle.active)
        continue;
      if (Stopping())
        return false;
      GameObject* object = Make(archetypeId);
      if (!object)
        continue;
      const WallInfo w = RoomRectangles::ExtendToBorder(rectangle, m_Columns, m_Rows);
      auto* transform = object->GetComponent<Transform>();
      transform->m_Scale =
        Math::Vector3D((w.maxX - w.minX) * m_GridSize.x, height, (w.maxY - w.minY) * m_GridSize.y);
      transform->m_Position =
        Math::Point3D((w.minX + w.maxX - 1) * 0.5f * m_GridSize.x + m_OriginX, centre,
                      (w.minY + w.maxY - 1) * 0.5f * m_GridSize.y + m_OriginZ);
      if (!m_Editor)
        Tint(*object);
      Finish(*object);
    }
    return true;
  }

  // The floor collision plane under the whole padded grid (play only).
  void PlaceFloorPlane(unsigned archetypeId)
  {
    GameObject* object = Make(archetypeId);
    if (!object)
      return;
    auto* transform = object->GetComponent<Transform>();
    transform->m_Scale =
      Math::Vector3D(m_Columns * m_GridSize.x, kFloorPlaneThickness, m_Rows * m_GridSize.y);
    transform->m_Position = Math::Point3D(0.0f, -0.5f * kFloorPlaneThickness, 0.0f);
    if (auto* plane = object->GetComponent<ColliderPlane>())
    {
      plane->SetNormal(Math::Vector3D(0.0f, 1.0f, 0.0f));
      plane->SetOffset(Math::Vector3D(0.0f, 0.5f * kFloorPlaneThickness, 0.0f));
    }
    Finish(*object);
  }

private:
  // The biome colour on the box's mesh; a custom mesh keeps only its top
  // face (as the archetype sets it), the sides stand against other boxes.
  void Tint(GameObject& object) const
  {
    if (auto* mesh = object.GetComponent<Mesh>())
      mesh->GetMaterial().SetDiffuse(m_Colour);
    if (auto* custom = object.GetComponent<CustomMesh>())
    {
      custom->GetMaterial().SetDiffuse(m_Colour);
      custom->m_GenerateLeft = false;
      custom->m_GenerateRight = false;
      custom->m_GenerateBot = false;
      custom->m_GenerateFront = false;
      custom->m_GenerateBack = false;
    }
  }

  Engine::Space& m_Level;
  bool m_Editor;
  Math::Color m_Colour;
  Math::Vector2D m_GridSize;
  int m_Columns;
  int m_Rows;
  float m_OriginX;
  float m_OriginZ;
  std::vector<GameObject*> m_EditorObjects;
};

EnvironmentArchetypes FindArchetypes(bool editor)
{
  EnvironmentArchetypes ids{};
  ids.floor = Engine::ArchetypeManager::Find(editor ? "EditorFloor" : "Floor");
  ids.wall = Engine::ArchetypeManager::Find(editor ? "EditorFloor" : "Wall");
  ids.box = Engine::ArchetypeManager::Find(editor ? "EditorPit" : "Pit");
  if (ids.floor == 0)
    EH_ERROR("We need an archetype called \"Floor\" for the rooms!");
  if (ids.wall == 0)
    EH_ERROR("We need an archetype called \"Wall\" for the rooms!");
  if (ids.box == 0)
    EH_ERROR("We need an archetype called \"Pit\" for the rooms!");
  return ids;
}

// The wall-mesh generator object, fully initialised, or null (with an
// error) when its archetype or component is missing.
GameObject* CreateGenerator(Engine::Space& level)
{
  const unsigned id = Engine::ArchetypeManager::Find("WallMeshGenerator");
  if (id == 0)
  {
    EH_ERROR("We need an archetype called \"WallMeshGenerator\" for the rooms; the room has no "
             "wall meshes");
    return nullptr;
  }
  GameObject* object = level.CreateObject(id);
  if (object && !object->GetComponent<WallMeshGenerator>())
  {
    EH_ERROR("The archetype \"WallMeshGenerator\" has no WallMeshGenerator component; the room "
             "has no wall meshes");
    object->Destroy();
    return nullptr;
  }
  return object;
}
}

void Room::Create()
{
  RoomManager& manager = RoomManager::Get();
  if (!m_BiomeOverride.empty())
    manager.SetBiome(m_BiomeOverride);
  manager.PickRandomBiome();
  m_WorkingGrid = m_RoomFloor;
  ComputeBounds();
  CreateEnviroment(false);
  // A stop signal that cut the environment short was reported there.
  if (!Stopping())
    CreateObjects();
}

void Room::ReportStoppedBuild() const
{
  GameLog::Get().Write(
    "INFO", "The room \"" + m_Name + "\" is not built whole: a stop signal ends the game.", nullptr,
    nullptr, 0);
}

void Room::ComputeBounds()
{
  const float largest = std::numeric_limits<float>::max();
  RoomData& floor = m_RoomFloor;
  floor.m_Left = floor.m_Bottom = largest;
  floor.m_Right = floor.m_Top = -largest;
  const auto& rows = floor.m_RoomVec;
  if (rows.empty())
    return;
  const std::size_t columns = rows[0].size();
  const float halfColumns = 0.5f * static_cast<float>(columns);
  const float halfRows = 0.5f * static_cast<float>(rows.size());
  const auto& working = m_WorkingGrid.m_RoomVec;
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < columns; ++x)
    {
      const bool present = y < working.size() && x < working[y].size();
      if (present && working[y][x] != Tile::Wall)
        continue;
      const float fx = static_cast<float>(x) - halfColumns - 0.5f;
      const float fz = static_cast<float>(y) - halfRows - 0.5f;
      floor.m_Left = std::min(floor.m_Left, fx);
      floor.m_Right = std::max(floor.m_Right, fx);
      floor.m_Bottom = std::min(floor.m_Bottom, fz);
      floor.m_Top = std::max(floor.m_Top, fz);
    }
}

std::vector<GameObject*> Room::CreateEnviroment(bool editor)
{
  Engine::Space* level = Engine::Space::Level();
  if (!level)
  {
    EH_WARNING("The room \"" + m_Name + "\" is not built: there is no \"Level\" space");
    return {};
  }
  const Math::Color colour = RoomManager::Get().GetCurrentBiomeColor();
  const float height = std::max(kGroundDepth, m_PitDepth) + Room::kBoxTop;
  const float centre = -std::max(0.0f, (height - kGroundDepth) * 0.5f);
  const EnvironmentArchetypes ids = FindArchetypes(editor);
  const std::vector<std::vector<int>> padded = RoomRectangles::PaddedGrid(m_RoomFloor.m_RoomVec);
  const int rows = static_cast<int>(padded.size());
  const int columns = static_cast<int>(padded[0].size());

  GameObject* generatorObject = CreateGenerator(*level);
  WallMeshGenerator* generator =
    generatorObject ? generatorObject->GetComponent<WallMeshGenerator>() : nullptr;
  if (generator)
  {
    if (editor)
    {
      generator->m_FloorRandomMin = Math::Vector3D(0.0001f, 0.0001f, 0.0001f);
      generator->m_FloorRandomMax = Math::Vector3D(0.001f, 0.001f, 0.001f);
    }
    generator->BuildGrid(padded, m_GridSize, m_PitDepth, kWallMeshHeight);
  }

  // A stop signal leaves out what is not built yet; what is built stays
  // (the level's objects end with the game).
  EnvironmentBuilder builder(*level, editor, colour, m_GridSize, columns, rows);
  bool whole = !Stopping();
  if (whole)
  {
    RectangleSet setA = RoomRectangles::RowMajorSet(padded);
    RectangleSet setB = RoomRectangles::ColumnMajorSet(padded);
    RoomRectangles::Grow(setA);
    RoomRectangles::Grow(setB);
    whole = builder.PlaceBoxes(setA.rectangles, ids.box, height, centre) &&
            builder.PlaceBoxes(setB.rectangles, ids.box, height, centre);
  }
  if (whole)
  {
    const std::vector<WallInfo> borders = {{0, 0, 0, rows, true},
                                           {columns, columns, 0, rows, true},
                                           {0, columns, 0, 0, true},
                                           {0, columns, rows, rows, true}};
    builder.PlaceBoxes(borders, ids.wall, kBorderWallHeight, kBorderWallCentre);
    if (!editor)
    {
      const unsigned planeId = Engine::ArchetypeManager::Find("FloorPlaneCollision");
      if (planeId == 0)
        EH_ERROR("We need an archetype called \"FloorPlaneCollision\" for the rooms; the room "
                 "has no floor plane");
      builder.PlaceFloorPlane(planeId);
    }
  }
  else
    ReportStoppedBuild();

  if (generator)
  {
    for (GameObject* object : generator->GetCreatedObjects())
      builder.TakeWallMesh(*object);
    generatorObject->Destroy();
  }
  return builder.TakeEditorObjects();
}

void Room::CreateObjects()
{
  Engine::Space* level = Engine::Space::Level();
  if (!level)
    return;
  for (const GameObject* prototype : GetPrototypes())
  {
    if (Stopping())
    {
      ReportStoppedBuild();
      return;
    }
    level->AddObject(prototype->Clone(), true);
  }
}
