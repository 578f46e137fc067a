#pragma once
#include "components/Corner.h"
#include "engine/Component.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

class GameObject;

// Turns a room's tile grid into the room's visible ground.  BuildGrid lays
// a grid of corners over the room, classifies them from the tiles, raises a
// column of points at every wall corner, jitters floors, pits and the wall
// columns with Gaussian noise from the generator's own random source, cuts
// the grid into chunks of 10 x 10 cells and gives each chunk to an upper
// and a lower wall-mesh object made from the "WallMesh" archetype in the
// generator's space.  The objects that got triangles are kept (and listed);
// the others are destroyed.  Finally it lays the space's quad tree over the
// same chunks.  The room builder makes one generator per build.
class WallMeshGenerator : public Component
{
public:
  // Reseeds the random source from the clock, so every build differs.
  void Initialize() override;
  // A copy continues the same random sequence.
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // Builds the room of rows of tiles (0 solid, 1 floor, 2 and 3 pit; a row
  // shorter than the first reads as solid where it ends), cells of
  // gridSize.x by gridSize.y world units, pits pitDepth deep and walls
  // wallHeight high.  A grid without rows or columns builds nothing.  A
  // second build replaces the grids and lists only its own objects.  A
  // pending stop signal ends the build between two chunks (the chunks made
  // are kept and listed, the quad tree is left as it was).
  void BuildGrid(const std::vector<std::vector<int32_t>>& grid, const Math::Vector2D& gridSize,
                 float pitDepth, float wallHeight);
  // The wall-mesh objects the build kept.
  std::vector<GameObject*>& GetCreatedObjects() { return m_CreatedObjects; }

  const CornerGrid& GetCorners() const { return m_Corners; }
  const std::vector<std::vector<int32_t>>& GetCells() const { return m_Cells; }
  const Math::Vector3D& GetRoomExtent() const { return m_RoomExtent; }
  std::mt19937& GetGenerator() { return m_Generator; }

  Math::Vector3D m_FloorRandomMin{-0.1f, -0.1f, -0.1f};
  Math::Vector3D m_FloorRandomMax{0.1f, 0.1f, 0.1f};
  Math::Vector3D m_WallRandomMin{-0.1f, -0.1f, -0.1f};
  Math::Vector3D m_WallRandomMax{0.1f, 0.1f, 0.1f};
  Math::Vector3D m_PitRandomMin{-0.1f, -0.1f, -0.1f};
  Math::Vector3D m_PitRandomMax{0.1f, 0.1f, 0.1f};
  std::string m_MeshArchetype = "WallMesh";
  int32_t m_ChunkSize = 10;
  int32_t m_WallPoints = 10;
  // Widens (above 1) or narrows (below 1) the jitter.
  float m_GuassDev = 1.0f;

private:
  // Makes the chunks' wall-mesh objects; the number of chunk rows and of
  // chunks made.  False when a stop signal ended it before the last chunk.
  bool BuildChunks(const Math::Vector2D& gridSize, float pitDepth, float wallHeight, int& chunkRows,
                   int& chunks);
  void SetUpQuadTree(const Math::Vector2D& gridSize, float pitDepth, float wallHeight,
                     int chunkRows, int chunks) const;
  // Keeps an object whose wall mesh got a model, destroys the others.
  void KeepOrDestroy(GameObject* object, bool made);

  std::mt19937 m_Generator{5489u};
  Math::Vector3D m_RoomExtent{0.0f, 0.0f, 0.0f};
  CornerGrid m_Corners;
  std::vector<std::vector<int32_t>> m_Cells;
  std::vector<GameObject*> m_CreatedObjects;
};
