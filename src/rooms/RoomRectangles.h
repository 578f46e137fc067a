#pragma once
#include <functional>
#include <vector>

// The decomposition of a room's padded tile grid into rectangles of solid
// cells (walls and pits), on which the room's boxes rest.

// One rectangle of cells: columns [minX, maxX), rows [minY, maxY).  A
// rectangle merged into another one is no longer active.
struct WallInfo
{
  int minX;
  int maxX;
  int minY;
  int maxY;
  bool active;

  bool operator==(const WallInfo& other) const
  {
    return minX == other.minX && maxX == other.maxX && minY == other.minY && maxY == other.maxY &&
           active == other.active;
  }
};

using IndexGrid = std::vector<std::vector<int>>;

// A set of rectangles: the index of the rectangle that holds each cell (-1
// for cells outside the set) and the rectangles.
struct RectangleSet
{
  IndexGrid cells;
  std::vector<WallInfo> rectangles;
};

// The merge step of a set's cell rule: (x, y, rectangles, index grid).
using CellRule = std::function<void(unsigned, unsigned, std::vector<WallInfo>&, IndexGrid&)>;

namespace RoomRectangles
{
// The rows with one wall cell (0) around them.  The width comes from the
// first row; a cell missing from a shorter row reads as wall and cells
// beyond the first row's length are ignored.
std::vector<std::vector<int>> PaddedGrid(const std::vector<std::vector<int>>& rows);

// Solid cells (walls 0 and pits 2) merged row by row, then column by column.
RectangleSet RowMajorSet(const std::vector<std::vector<int>>& padded);
RectangleSet ColumnMajorSet(const std::vector<std::vector<int>>& padded);

// Grows every active rectangle outward, side by side, while every cell next
// to that side belongs to the set.  A rectangle that grows into the very
// rectangle an earlier one of the set grew into is made inactive.
void Grow(RectangleSet& set);

// A side on the padded grid's edge moves 30 cells beyond it.
WallInfo ExtendToBorder(WallInfo rectangle, int columns, int rows);
}
