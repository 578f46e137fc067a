#pragma once
#include "math/Point3D.h"

#include <cstdint>
#include <vector>

// What a corner of the room's corner grid is, decided by the four tiles
// around it.  The values are stored as plain 32-bit integers in Corner.
namespace CornerType
{
enum Value : int32_t
{
  Solid = 0,
  Floor = 1,
  Wall = 2,
  Pit = 3,
  None = 4
};
}

// One corner of the grid that the wall mesh generator lays over a room and
// the wall meshes turn into triangles.  Position holds x and z in the room's
// normalised space (-0.5 to 0.5) and the height in y.  A wall corner also
// carries a vertical column of points from y 0.5 (top) down to y 0 (foot),
// and says what lies above its top edge (UpperType: solid ground or floor)
// and below its foot (LowerType: floor or pit).
struct Corner
{
  Math::Point3D Position;
  std::vector<Math::Point3D> Points;
  int32_t Type = CornerType::Solid;
  int32_t UpperType = CornerType::None;
  int32_t LowerType = CornerType::None;
};

using CornerGrid = std::vector<std::vector<Corner>>;
