#pragma once
#include "math/Point3D.h"

#include <cstddef>
#include <utility>
#include <vector>

// Every pair of overlapping boxes among many, found through a grid over the
// x-z plane rather than a tree: each box is listed in the cells its x and z
// ranges cover, and two boxes are tested where they share a cell.  Boxes
// that overlap (touching counts) share at least the cell of a point they
// have in common; a pair is kept only in the cell of the lower corner of
// their common part, so that it comes once.  Boxes that cover many cells
// are tested against all others instead.
class GridPairs
{
public:
  struct Box
  {
    Math::Point3D min;
    Math::Point3D max;
  };
  using Pair = std::pair<int, int>;

  // Finds the pairs (i, j), i < j, of the boxes' positions whose boxes
  // overlap, ordered by i and then by j.  False, with nothing found, when
  // the boxes do not suit a grid: a bound that is not finite, or too many
  // boxes that cover many cells.
  bool Find(const std::vector<Box>& boxes);
  const std::vector<Pair>& GetPairs() const { return m_Pairs; }

  // A box covering more cells than this is tested against every box.
  static constexpr int kMaxCellsPerBox = 16;
  // With more such boxes than this, the grid is not used.
  static constexpr std::size_t kMaxLargeBoxes = 32;

private:
  struct Span
  {
    int x0, x1, z0, z1;
  };

  bool ChooseGrid(const std::vector<Box>& boxes);
  void FillCells(const std::vector<Box>& boxes);
  void PairInCells(const std::vector<Box>& boxes);
  void PairLarge(const std::vector<Box>& boxes);
  // Puts the found pairs in order of their first box, then their second.
  void Order(std::size_t boxCount);

  float m_OriginX = 0.0f;
  float m_OriginZ = 0.0f;
  float m_Scale = 1.0f;
  int m_Columns = 0;
  int m_Rows = 0;
  std::vector<Span> m_Spans;
  std::vector<int> m_Large;
  std::vector<unsigned char> m_IsLarge;
  // The cells' lists of boxes, one after the other, and where each starts.
  std::vector<int> m_CellStarts;
  std::vector<int> m_CellBoxes;
  std::vector<Pair> m_Found;
  std::vector<int> m_Starts;
  std::vector<Pair> m_Pairs;
};
