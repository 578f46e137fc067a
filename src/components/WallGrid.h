#pragma once
#include "components/Corner.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <random>
#include <vector>

// The corner grid of a room, as the wall mesh generator lays it: the room's
// tile grid padded with solid ground, one corner per grid point classified
// from the four tiles around it, a column of points at every wall corner,
// and Gaussian jitter on floors, pits and the inner points of the columns.
namespace WallGrid
{
using TileGrid = std::vector<std::vector<int32_t>>;

// The jitter bounds in world units per axis.
struct JitterBounds
{
  Math::Vector3D Min;
  Math::Vector3D Max;
};

// The grid surrounded by one more ring of tile 0: (rows + 2) x (columns + 2)
// with the columns of the first row.  A row shorter than the first reads as
// tile 0 where it ends; a longer one is cut.
TileGrid Pad(const TileGrid& grid);

// The (rows + 1) x (columns + 1) corners over a padded grid of rows + 2 by
// columns + 2 tiles, spread from -0.5 to 0.5 in x and z, classified and
// with their wall columns of `wallPoints` points (one when fewer than two).
CornerGrid Classify(const TileGrid& padded, int32_t wallPoints);

// One jittered coordinate on an axis of extent `extent`: a normal deviate
// around the middle of [min, max] / extent with a sixth of that range times
// `deviation` as standard deviation, clamped to the range.  A fresh
// distribution draws every value, so no cached deviate carries over.  An
// axis without extent is not jittered.
float JitterValue(float min, float max, float extent, float deviation, std::mt19937& generator);
// The three coordinates, drawn x first, then y, then z.
Math::Vector3D JitterVector(const JitterBounds& bounds, const Math::Vector3D& extent,
                            float deviation, std::mt19937& generator);

// Moves the inner points of every wall column (when it has more than two),
// every floor corner and every pit corner, in row-major order.
void Jitter(CornerGrid& corners, const JitterBounds& floor, const JitterBounds& wall,
            const JitterBounds& pit, int32_t wallPoints, const Math::Vector3D& extent,
            float deviation, std::mt19937& generator);
}
