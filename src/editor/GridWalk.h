#pragma once
#include "math/Point2D.h"

#include <utility>
#include <vector>

// A straight way across a grid of unit cells, as a brush that follows the
// pointer paints it.  Coordinates are counted in cells: cell (c, r) covers
// [c, c + 1) x [r, r + 1).
namespace GridWalk
{
using Cell = std::pair<int, int>;

// The part of the coordinates that a walk may visit: [minX, maxX] x [minY,
// maxY].
struct Area
{
  float minX;
  float maxX;
  float minY;
  float maxY;
};

// Appends to `cells`, in order from `from` to `to`, every cell that the
// straight way between the two points passes through; where the way passes
// exactly through a corner of cells it goes on diagonally.  Only the part of
// the way inside `area` is walked, so that a point far outside the grid costs
// no more than one inside it; a way with a coordinate that is not a finite
// number visits nothing.
void CellsAlong(Math::Point2D from, Math::Point2D to, const Area& area, std::vector<Cell>& cells);
}
