#include "rooms/RoomRectangles.h"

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
  for (WallInfo& w : set.rectangles)
  {
    if (!w.active)
      continue;
    bool top = true, bottom = true, left = true, right = true;
    while (top || bottom || left || right)
    {
      for (int x = w.minX; x < w.maxX; ++x)
      {
        if (w.minY == 0 || g[w.minY - 1][x] < 0)
          top = false;
        if (w.maxY >= rows || g[w.maxY][x] < 0)
          bottom = false;
      }
      for (int y = w.minY; y < w.maxY; ++y)
      {
        if (w.minX == 0 || g[y][w.minX - 1] < 0)
          left = false;
        if (w.maxX >= columns || g[y][w.maxX] < 0)
          right = false;
      }
      w.minY -= top ? 1 : 0;
      w.maxY += bottom ? 1 : 0;
      w.minX -= left ? 1 : 0;
      w.maxX += right ? 1 : 0;
    }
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
