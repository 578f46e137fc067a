/*
 * Builds a room's ground as a set of chunk objects and fits the space's quad tree over them.
 * BuildGrid computes the padded cells and the jittered corners first, since BuildChunks cuts every
 * mesh from m_Corners and SetUpQuadTree takes its origin from the same grid's size. BuildChunks
 * hands its counts on to SetUpQuadTree, which derives the number of columns from them. Both
 * methods compute the start corner and the chunk size with the same formulas, and these must be
 * changed together or the tree no longer lies over the chunks.
 */
#include "components/WallMeshGenerator.h"

#include "components/WallGrid.h"
#include "components/WallMesh.h"
#include "core/GameLog.h"
#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/QuadTree.h"
#include "platform/StopSignal.h"
#include "reflection/Registrar.h"

#include <chrono>

void WallMeshGenerator::Initialize()
{
  // The low 32 bits of the system time in 100-nanosecond ticks.
  const auto ticks =
    std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(
      std::chrono::system_clock::now().time_since_epoch())
      .count();
  // The cast keeps the low 32 bits, which come round again after 2^32 ticks, about 429 seconds.
  // Two calls within one clock step get the same seed.
  m_Generator.seed(static_cast<uint32_t>(static_cast<unsigned long long>(ticks)));
}

std::unique_ptr<Component> WallMeshGenerator::Clone() const
{
  return std::make_unique<WallMeshGenerator>(*this);
}

const Meta::Data* WallMeshGenerator::GetType() const
{
  return &Meta::TypeOf<WallMeshGenerator>();
}

void WallMeshGenerator::BuildGrid(const std::vector<std::vector<int32_t>>& grid,
                                  const Math::Vector2D& gridSize, float pitDepth, float wallHeight)
{
  if (grid.empty() || grid.front().empty())
    return;
  const float rows = static_cast<float>(grid.size());
  const float columns = static_cast<float>(grid.front().size());
  // Width and depth are counts of tiles, not multiplied by gridSize, while the height is the sum
  // of wall and pit. Jitter divides its bounds by these values.
  m_RoomExtent = Math::Vector3D(columns, wallHeight + pitDepth, rows);
  m_Cells = WallGrid::Pad(grid);
  m_Corners = WallGrid::Classify(m_Cells, m_WallPoints);
  // The whole grid is jittered before it is cut, so two neighbouring chunks read the same moved
  // corners along their common border and no gap opens between them.
  WallGrid::Jitter(m_Corners, {m_FloorRandomMin, m_FloorRandomMax},
                   {m_WallRandomMin, m_WallRandomMax}, {m_PitRandomMin, m_PitRandomMax},
                   m_WallPoints, m_RoomExtent, m_GuassDev, m_Generator);
  // This only forgets the pointers of an earlier build; its objects are not destroyed here.
  m_CreatedObjects.clear();

  int chunkRows = 0;
  int chunks = 0;
  // The quad tree is laid over whole rows of chunks only.
  if (BuildChunks(gridSize, pitDepth, wallHeight, chunkRows, chunks))
    SetUpQuadTree(gridSize, pitDepth, wallHeight, chunkRows, chunks);
}

bool WallMeshGenerator::BuildChunks(const Math::Vector2D& gridSize, float pitDepth,
                                    float wallHeight, int& chunkRows, int& chunks)
{
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  if (!space)
  {
    EH_WARNING("A wall mesh generator outside a space makes no wall meshes");
    // True with both counts still zero: SetUpQuadTree then returns at its test for zero chunk
    // rows. The missing archetype below ends the same way.
    return true;
  }
  const unsigned archetype = Engine::ArchetypeManager::Find(m_MeshArchetype);
  if (archetype == 0)
  {
    EH_ERROR("The archetype \"" + m_MeshArchetype + "\" of the room's wall meshes does not exist");
    return true;
  }
  // A chunk of no cells would never advance.
  const int n = m_ChunkSize > 0 ? m_ChunkSize : 1;
  // There is one more corner than cells on each axis, hence the loops' limit of corners minus one.
  // A room of 12 rows by 25 columns has 13 by 26 corners; with chunks of 10, j takes 0 and 10 and
  // i takes 0, 10 and 20, which makes 2 chunk rows and 6 chunks.
  const int cornerRows = static_cast<int>(m_Corners.size());
  const int cornerColumns = static_cast<int>(m_Corners.front().size());
  const float chunkWidth = static_cast<float>(n) * gridSize.x;
  const float chunkDepth = static_cast<float>(n) * gridSize.y;

  // Half of the corner count, not of the cell count: 13 corner rows at a gridSize.y of 2 start at
  // -13. SetUpQuadTree uses the same origin.
  float zs = -static_cast<float>(cornerRows) * gridSize.y * 0.5f;
  for (int j = 0; j < cornerRows - 1; j += n, zs += chunkDepth)
  {
    ++chunkRows;
    float xs = -static_cast<float>(cornerColumns) * gridSize.x * 0.5f;
    for (int i = 0; i < cornerColumns - 1; i += n, xs += chunkWidth)
    {
      // A stop signal ends the game at the end of this frame: the chunks
      // not made yet are left out.
      if (Platform::StopSignal::Pending())
        return false;
      // Counted before its objects are made, so a chunk whose two objects are both destroyed still
      // counts. The division in SetUpQuadTree relies on that.
      ++chunks;
      GameObject* upper = space->CreateObject(archetype);
      GameObject* lower = space->CreateObject(archetype);
      // The last chunk of a row or column keeps the full chunk size here, even when fewer cells
      // are left for it.
      const Math::Point3D centre(xs + chunkWidth * 0.5f, 0.0f, zs + chunkDepth * 0.5f);
      // Column heights run from 0 to 0.5, hence the doubled scale. A wall height of 3 gives scale
      // 6 and a top at 0.5 * 6 = 3. A pit depth of 2 gives scale 4 at y = -2, so 0.5 ends at 0 and
      // 0 at -2.
      const struct
      {
        GameObject* object;
        Math::Vector3D scale;
        float y;
        bool upper;
      } passes[] = {
        {upper, Math::Vector3D(chunkWidth, 2.0f * wallHeight, chunkDepth), 0.0f, true},
        {lower, Math::Vector3D(chunkWidth, 2.0f * pitDepth, chunkDepth), -pitDepth, false},
      };
      for (const auto& pass : passes)
      {
        // The two objects are handled independently: when one is missing or unfit, the other can
        // still get its mesh.
        if (!pass.object)
          continue;
        Transform* transform = pass.object->GetComponent<Transform>();
        WallMesh* mesh = pass.object->GetComponent<WallMesh>();
        if (!transform || !mesh)
        {
          EH_ERROR("The archetype \"" + m_MeshArchetype + "\" needs a Transform and a WallMesh");
          KeepOrDestroy(pass.object, false);
          continue;
        }
        transform->m_Scale = pass.scale;
        transform->m_Position = Math::Point3D(centre.x, pass.y, centre.z);
        // The ends are exclusive and n cells need n + 1 corners. With n = 10 the first chunk takes
        // corners 0 to 10 and the next 10 to 20, sharing corner 10; CreateMesh cuts an end beyond
        // the grid.
        KeepOrDestroy(pass.object,
                      mesh->CreateMesh(m_Corners, i, j, i + n + 1, j + n + 1, pass.upper));
      }
    }
  }
  return true;
}

void WallMeshGenerator::KeepOrDestroy(GameObject* object, bool made)
{
  if (made)
  {
    m_CreatedObjects.push_back(object);
    return;
  }
  // A destroyed object never entered m_CreatedObjects, so the list holds no pointer to it.
  if (Engine::Space* space = object->GetSpace())
    space->DestroyObject(object);
}

void WallMeshGenerator::SetUpQuadTree(const Math::Vector2D& gridSize, float pitDepth,
                                      float wallHeight, int chunkRows, int chunks) const
{
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  Graphics::GraphicsSpace* graphics = space ? space->GetSystem<Graphics::GraphicsSpace>() : nullptr;
  Graphics::QuadTree* tree = graphics ? graphics->GetQuadTree() : nullptr;
  // The test for zero rows also guards the division below.
  if (!tree || chunkRows == 0)
    return;
  const float n = static_cast<float>(m_ChunkSize > 0 ? m_ChunkSize : 1);
  const float cornerRows = static_cast<float>(m_Corners.size());
  const float cornerColumns = static_cast<float>(m_Corners.front().size());
  // The y value is the middle of the range from -pitDepth to wallHeight: walls of 3 and pits of 2
  // give 0.5, with a cell height of 5.
  tree->m_GridOrigin =
    Math::Point3D(-cornerColumns * gridSize.x * 0.5f, (wallHeight - pitDepth) * 0.5f,
                  -cornerRows * gridSize.y * 0.5f);
  tree->m_CellSize = Math::Vector3D(n * gridSize.x, wallHeight + pitDepth, n * gridSize.y);
  tree->m_Rows = chunkRows;
  // The division is exact, because every chunk row has the same number of chunks and an
  // interrupted build does not get here: 6 chunks in 2 rows give 3 columns.
  tree->m_Columns = chunks / chunkRows;
  tree->Build();
}

template <>
void Meta::Register<WallMeshGenerator>(Meta::Data& record)
{
  Meta::Registrar<WallMeshGenerator> r(record, "WallMeshGenerator");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("Builds the walls, floors and pits of a room from its tiles");
  r.Parent<Component>();
  // The chunk size and the archetype name are not registered here, so they keep their defaults
  // unless code sets them.
  r.AddMember("m_WallPoints", &WallMeshGenerator::m_WallPoints).SetExpose().SetSerialize();
  r.AddMember("m_FloorRandomMin", &WallMeshGenerator::m_FloorRandomMin).SetExpose().SetSerialize();
  r.AddMember("m_FloorRandomMax", &WallMeshGenerator::m_FloorRandomMax).SetExpose().SetSerialize();
  r.AddMember("m_WallRandomMin", &WallMeshGenerator::m_WallRandomMin).SetExpose().SetSerialize();
  r.AddMember("m_WallRandomMax", &WallMeshGenerator::m_WallRandomMax).SetExpose().SetSerialize();
  r.AddMember("m_PitRandomMin", &WallMeshGenerator::m_PitRandomMin).SetExpose().SetSerialize();
  r.AddMember("m_PitRandomMax", &WallMeshGenerator::m_PitRandomMax).SetExpose().SetSerialize();
  r.AddMember("m_GuassDev", &WallMeshGenerator::m_GuassDev).SetExpose().SetSerialize();
  Component::AddDependency("WallMeshGenerator", "Transform");
  Component::RegisterComponentType<WallMeshGenerator>("WallMeshGenerator", &record);
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, WallMeshGenerator*>::Create(
      "WallMeshGenerator", &GameObject::GetComponent<WallMeshGenerator>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
