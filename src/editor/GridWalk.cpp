#include "editor/GridWalk.h"

#include <cmath>
#include <limits>

namespace GridWalk
{
namespace
{
// Cuts the way from `from` to `to` down to its part inside the area
// (Liang-Barsky); false when none of it lies inside.
bool Clip(Math::Point2D& from, Math::Point2D& to, const Area& area)
{
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  float enter = 0.0f;
  float leave = 1.0f;
  // Each edge as p * t <= q: the way's parameter t stays on the area's side.
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {from.x - area.minX, area.maxX - from.x, from.y - area.minY,
                      area.maxY - from.y};
  for (int edge = 0; edge < 4; ++edge)
  {
    if (p[edge] == 0.0f)
    {
      if (q[edge] < 0.0f)
        return false;
      continue;
    }
    const float t = q[edge] / p[edge];
    if (p[edge] < 0.0f)
      enter = std::fmax(enter, t);
    else
      leave = std::fmin(leave, t);
  }
  if (enter > leave)
    return false;
  const Math::Point2D start(from.x + enter * dx, from.y + enter * dy);
  to = Math::Point2D(from.x + leave * dx, from.y + leave * dy);
  from = start;
  return true;
}

int CellOf(float coordinate)
{
  return static_cast<int>(std::floor(coordinate));
}

// The way's parameter at which it first leaves its cell along one axis, and
// the parameter it takes to cross a whole cell along that axis.
void Crossings(float start, float delta, int cell, float& next, float& step)
{
  constexpr float kNever = std::numeric_limits<float>::infinity();
  if (delta > 0.0f)
  {
    next = (static_cast<float>(cell) + 1.0f - start) / delta;
    step = 1.0f / delta;
  }
  else if (delta < 0.0f)
  {
    next = (start - static_cast<float>(cell)) / -delta;
    step = 1.0f / -delta;
  }
  else
  {
    next = kNever;
    step = kNever;
  }
}
}

void CellsAlong(Math::Point2D from, Math::Point2D to, const Area& area, std::vector<Cell>& cells)
{
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
      !std::isfinite(to.y) || !Clip(from, to, area))
    return;
  int column = CellOf(from.x);
  int row = CellOf(from.y);
  const int lastColumn = CellOf(to.x);
  const int lastRow = CellOf(to.y);
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  float nextX = 0.0f, stepX = 0.0f, nextY = 0.0f, stepY = 0.0f;
  Crossings(from.x, dx, column, nextX, stepX);
  Crossings(from.y, dy, row, nextY, stepY);
  cells.emplace_back(column, row);
  // Each step moves toward the last cell along at least one axis, so the
  // walk ends there.
  while (column != lastColumn || row != lastRow)
  {
    const bool acrossColumn = column != lastColumn && (row == lastRow || nextX <= nextY);
    const bool acrossRow = row != lastRow && (column == lastColumn || nextY <= nextX);
    if (acrossColumn)
    {
      column += dx > 0.0f ? 1 : -1;
      nextX += stepX;
    }
    if (acrossRow)
    {
      row += dy > 0.0f ? 1 : -1;
      nextY += stepY;
    }
    cells.emplace_back(column, row);
  }
}
}
