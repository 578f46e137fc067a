#include "rooms/RoomRectangles.h"

#include <set>
#include <tuple>
#include <vector>

namespace
{
const int kBorderReach = 30;

bool IsSolid(int value)
{
  return value == 0 || value == 2;
}

int AddCell(unsigned x, unsigned y, std::vector<WallInfo>& list)
{
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  list.push_back({ix, ix + 1, iy, iy + 1, true});
  return static_cast<int>(list.size()) - 1;
}

// Joins the cell to the rectangle on its left while it is one row high, or
// to the one above while it is one column wide; a left rectangle that then
// lines up with the one above is merged into it.
void RowMajorRule(unsigned x, unsigned y, std::vector<WallInfo>& w, IndexGrid& g)
{
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  if (x == 0 && y > 0)
  {
    const int u = g[y - 1][0];
    if (u >= 0 && w[u].maxY == iy && w[u].maxX == 1)
    {
      g[y][x] = u;
      ++w[u].maxY;
      return;
    }
  }
  else if (x > 0 && y == 0)
  {
    const int l = g[0][x - 1];
    if (l >= 0 && w[l].maxX == ix)
    {
      g[y][x] = l;
      ++w[l].maxX;
      return;
    }
  }
  else if (x > 0 && y > 0)
  {
    const int l = g[y][x - 1];
    const int u = g[y - 1][x];
    if (l >= 0 && w[l].maxX == ix && w[l].maxY - w[l].minY == 1)
    {
      g[y][x] = l;
      ++w[l].maxX;
      if (u >= 0 && w[u].maxY == iy && w[u].maxX == ix + 1 && w[u].minX == w[l].minX)
      {
        ++w[u].maxY;
        w[l].active = false;
        for (int c = w[l].minX; c < w[l].maxX; ++c)
          g[y][c] = u;
      }
      return;
    }
    if (u >= 0 && w[u].maxY == iy && w[u].maxX - w[u].minX == 1)
    {
      g[y][x] = u;
      ++w[u].maxY;
      return;
    }
  }
  g[y][x] = AddCell(x, y, w);
}

// The row rule with the axes exchanged.
void ColumnMajorRule(unsigned x, unsigned y, std::vector<WallInfo>& w, IndexGrid& g)
{
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  if (x == 0 && y > 0)
  {
    const int u = g[y - 1][0];
    if (u >= 0 && w[u].maxY == iy)
    {
      g[y][x] = u;
      ++w[u].maxY;
      return;
    }
  }
  else if (x > 0 && y == 0)
  {
    const int l = g[0][x - 1];
    if (l >= 0 && w[l].maxX == ix && w[l].maxY == 1)
    {
      g[y][x] = l;
      ++w[l].maxX;
      return;
    }
  }
  else if (x > 0 && y > 0)
  {
    const int u = g[y - 1][x];
    const int l = g[y][x - 1];
    if (u >= 0 && w[u].maxY == iy && w[u].maxX - w[u].minX == 1)
    {
      g[y][x] = u;
      ++w[u].maxY;
      if (l >= 0 && w[l].maxY == iy + 1 && w[l].maxX == ix && w[l].minY == w[u].minY)
      {
        ++w[l].maxX;
        w[u].active = false;
        for (int r = w[u].minY; r < w[u].maxY; ++r)
          g[r][x] = l;
      }
      return;
    }
    if (l >= 0 && w[l].maxX == ix && w[l].maxY - w[l].minY == 1)
    {
      g[y][x] = l;
      ++w[l].maxX;
      return;
    }
  }
  g[y][x] = AddCell(x, y, w);
}

RectangleSet EmptySet(const std::vector<std::vector<int>>& padded)
{
  RectangleSet set;
  const std::size_t columns = padded.empty() ? 0 : padded[0].size();
  set.cells.assign(padded.size(), std::vector<int>(columns, -1));
  return set;
}
}

namespace RoomRectangles
{
std::vector<std::vector<int>> PaddedGrid(const std::vector<std::vector<int>>& rows)
{
  const std::size_t columns = rows.empty() ? 0 : rows[0].size();
  std::vector<std::vector<int>> padded(rows.size() + 2, std::vector<int>(columns + 2, 0));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < columns && x < rows[y].size(); ++x)
      padded[y + 1][x + 1] = rows[y][x];
  return padded;
}

RectangleSet RowMajorSet(const std::vector<std::vector<int>>& padded)
{
  RectangleSet set = EmptySet(padded);
  for (unsigned y = 0; y < padded.size(); ++y)
  {
    const CellRule rule = [](unsigned x, unsigned row, std::vector<WallInfo>& w, IndexGrid& g) {
      RowMajorRule(x, row, w, g);
    };
    for (unsigned x = 0; x < padded[y].size(); ++x)
      if (IsSolid(padded[y][x]))
        rule(x, y, set.rectangles, set.cells);
  }
  return set;
}

RectangleSet ColumnMajorSet(const std::vector<std::vector<int>>& padded)
{
  RectangleSet set = EmptySet(padded);
  const unsigned columns = padded.empty() ? 0 : static_cast<unsigned>(padded[0].size());
  for (unsigned x = 0; x < columns; ++x)
  {
    const CellRule rule = [](unsigned column, unsigned y, std::vector<WallInfo>& w, IndexGrid& g) {
      ColumnMajorRule(column, y, w, g);
    };
    for (unsigned y = 0; y < padded.size(); ++y)
      if (IsSolid(padded[y][x]))
        rule(x, y, set.rectangles, set.cells);
  }
  return set;
}

void Grow(RectangleSet& set)
{
  const IndexGrid& g = set.cells;
  const int rows = static_cast<int>(g.size());
  const int columns = g.empty() ? 0 : static_cast<int>(g[0].size());
  // The cells of the set counted along each row and each column, so that
  // whether a whole side's line of cells belongs to the set is one
  // subtraction: walking each line at every step would cost a long
  // rectangle the square of its length.
  std::vector<std::vector<int>> alongRow(static_cast<std::size_t>(rows),
                                         std::vector<int>(static_cast<std::size_t>(columns) + 1));
  std::vector<std::vector<int>> alongColumn(static_cast<std::size_t>(columns),
                                            std::vector<int>(static_cast<std::size_t>(rows) + 1));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x)
    {
      const int in = g[y][x] >= 0 ? 1 : 0;
      alongRow[y][x + 1] = alongRow[y][x] + in;
      alongColumn[x][y + 1] = alongColumn[x][y] + in;
    }
  // Whether the cells of row y from x0 to x1 (exclusive) all belong to the
  // set; column x from y0 to y1 likewise.
  const auto wholeRow = [&](int y, int x0, int x1) {
    return alongRow[y][x1] - alongRow[y][x0] == x1 - x0;
  };
  const auto wholeColumn = [&](int x, int y0, int y1) {
    return alongColumn[x][y1] - alongColumn[x][y0] == y1 - y0;
  };

  std::set<std::tuple<int, int, int, int>> grown;
  for (WallInfo& w : set.rectangles)
  {
    if (!w.active)
      continue;
    bool top = true, bottom = true, left = true, right = true;
    while (top || bottom || left || right)
    {
      if (w.minY == 0 || !wholeRow(w.minY - 1, w.minX, w.maxX))
        top = false;
      if (w.maxY >= rows || !wholeRow(w.maxY, w.minX, w.maxX))
        bottom = false;
      if (w.minX == 0 || !wholeColumn(w.minX - 1, w.minY, w.maxY))
        left = false;
      if (w.maxX >= columns || !wholeColumn(w.maxX, w.minY, w.maxY))
        right = false;
      w.minY -= top ? 1 : 0;
      w.maxY += bottom ? 1 : 0;
      w.minX -= left ? 1 : 0;
      w.maxX += right ? 1 : 0;
    }
    // Rectangles of one set may grow into the very same one (the cells of a
    // comb of walls, each grown along its whole tooth): a second box in the
    // same place would add nothing but its cost, and every pair of them
    // would meet in the physics each frame.
    if (!grown.insert({w.minX, w.maxX, w.minY, w.maxY}).second)
      w.active = false;
  }
}

WallInfo ExtendToBorder(WallInfo w, int columns, int rows)
{
  if (w.minX == 0)
    w.minX = -kBorderReach;
  if (w.maxX == columns)
    w.maxX = columns + kBorderReach;
  if (w.minY == 0)
    w.minY = -kBorderReach;
  if (w.maxY == rows)
    w.maxY = rows + kBorderReach;
  return w;
}
}
