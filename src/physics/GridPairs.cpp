#include "physics/GridPairs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
bool Finite(const Math::Point3D& p)
{
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Touching counts as overlapping.
// Worked out without branches, as the cells' tests follow no pattern.
bool Overlap(const GridPairs::Box& a, const GridPairs::Box& b)
{
  return !((a.min.x > b.max.x) | (b.min.x > a.max.x) | (a.min.y > b.max.y) | (b.min.y > a.max.y) |
           (a.min.z > b.max.z) | (b.min.z > a.max.z));
}

// The cell of a coordinate at or above the origin: the same rounding for
// every box, and never smaller for a larger coordinate, so that boxes
// sharing a point share the cell of that point.  (The difference from the
// origin is not negative, so dropping its fraction rounds it down.)
int CellOf(float value, float origin, float scale, int count)
{
  const float at = (value - origin) * scale;
  return at >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(at);
}
}

bool GridPairs::Find(const std::vector<Box>& boxes)
{
  m_Found.clear();
  m_Pairs.clear();
  if (!ChooseGrid(boxes))
    return false;
  FillCells(boxes);
  if (m_Large.size() > kMaxLargeBoxes)
    return false;
  PairInCells(boxes);
  PairLarge(boxes);
  Order(boxes.size());
  return true;
}

bool GridPairs::ChooseGrid(const std::vector<Box>& boxes)
{
  if (boxes.empty())
    return false;
  float minX = boxes[0].min.x;
  float maxX = boxes[0].max.x;
  float minZ = boxes[0].min.z;
  float maxZ = boxes[0].max.z;
  double extents = 0.0;
  for (const Box& box : boxes)
  {
    if (!Finite(box.min) || !Finite(box.max))
      return false;
    minX = std::min(minX, box.min.x);
    maxX = std::max(maxX, box.max.x);
    minZ = std::min(minZ, box.min.z);
    maxZ = std::max(maxZ, box.max.z);
    extents += static_cast<double>(box.max.x - box.min.x) + (box.max.z - box.min.z);
  }
  const double count = static_cast<double>(boxes.size());
  const double width = static_cast<double>(maxX) - minX;
  const double depth = static_cast<double>(maxZ) - minZ;
  // Cells about as large as a box, and about as many as the boxes.
  double cell = std::max(extents / (2.0 * count), std::sqrt(width * depth / count));
  if (!(cell > 0.0))
    cell = std::max({width, depth, 1.0});
  const double most = 4.0 * count + 16.0;
  double columns = std::floor(width / cell) + 1.0;
  double rows = std::floor(depth / cell) + 1.0;
  while (columns * rows > most)
  {
    cell *= 2.0;
    columns = std::floor(width / cell) + 1.0;
    rows = std::floor(depth / cell) + 1.0;
  }
  m_OriginX = minX;
  m_OriginZ = minZ;
  m_Scale = static_cast<float>(1.0 / cell);
  m_Columns = static_cast<int>(columns);
  m_Rows = static_cast<int>(rows);
  return m_Scale > 0.0f && std::isfinite(m_Scale);
}

void GridPairs::FillCells(const std::vector<Box>& boxes)
{
  const std::size_t count = boxes.size();
  const std::size_t cells = static_cast<std::size_t>(m_Columns) * static_cast<std::size_t>(m_Rows);
  m_Spans.resize(count);
  m_IsLarge.assign(count, 0);
  m_Large.clear();
  m_CellStarts.assign(cells + 1, 0);
  for (std::size_t i = 0; i < count; ++i)
  {
    const Box& box = boxes[i];
    Span& span = m_Spans[i];
    span.x0 = CellOf(box.min.x, m_OriginX, m_Scale, m_Columns);
    span.x1 = CellOf(box.max.x, m_OriginX, m_Scale, m_Columns);
    span.z0 = CellOf(box.min.z, m_OriginZ, m_Scale, m_Rows);
    span.z1 = CellOf(box.max.z, m_OriginZ, m_Scale, m_Rows);
    if ((span.x1 - span.x0 + 1) * (span.z1 - span.z0 + 1) > kMaxCellsPerBox)
    {
      m_IsLarge[i] = 1;
      m_Large.push_back(static_cast<int>(i));
      continue;
    }
    for (int z = span.z0; z <= span.z1; ++z)
      for (int x = span.x0; x <= span.x1; ++x)
        ++m_CellStarts[static_cast<std::size_t>(z * m_Columns + x) + 1];
  }
  if (m_Large.size() > kMaxLargeBoxes)
    return;
  for (std::size_t c = 1; c <= cells; ++c)
    m_CellStarts[c] += m_CellStarts[c - 1];
  // Each cell's boxes in the order of the boxes.
  m_CellBoxes.resize(static_cast<std::size_t>(m_CellStarts[cells]));
  m_Starts.assign(m_CellStarts.begin(), m_CellStarts.end() - 1);
  for (std::size_t i = 0; i < count; ++i)
  {
    if (m_IsLarge[i])
      continue;
    const Span& span = m_Spans[i];
    for (int z = span.z0; z <= span.z1; ++z)
      for (int x = span.x0; x <= span.x1; ++x)
        m_CellBoxes[static_cast<std::size_t>(
          m_Starts[static_cast<std::size_t>(z * m_Columns + x)]++)] = static_cast<int>(i);
  }
}

void GridPairs::PairInCells(const std::vector<Box>& boxes)
{
  // Every two boxes of a cell are tested, and the test decides without a
  // branch whether the pair is kept (the outcomes follow no pattern): each
  // is written at the end of the list, which moves on only for a kept one.
  const int* starts = m_CellStarts.data();
  const int* cellBoxes = m_CellBoxes.data();
  const Span* spans = m_Spans.data();
  const Box* all = boxes.data();
  std::size_t found = 0;
  for (int z = 0; z < m_Rows; ++z)
    for (int x = 0; x < m_Columns; ++x)
    {
      const int cell = z * m_Columns + x;
      const int begin = starts[cell];
      const int end = starts[cell + 1];
      const std::size_t most = static_cast<std::size_t>(end - begin) * (end - begin - 1) / 2;
      if (m_Found.size() < found + most)
        m_Found.resize(std::max(found + most, 2 * m_Found.size()));
      Pair* out = m_Found.data();
      for (int i = begin; i + 1 < end; ++i)
      {
        const int a = cellBoxes[i];
        const Span& sa = spans[a];
        const Box& boxA = all[a];
        for (int j = i + 1; j < end; ++j)
        {
          const int b = cellBoxes[j];
          const Span& sb = spans[b];
          // Only in the cell where their common part starts.
          const bool here = (std::max(sa.x0, sb.x0) == x) & (std::max(sa.z0, sb.z0) == z);
          out[found] = {a, b};
          found += static_cast<std::size_t>(here & Overlap(boxA, all[b]));
        }
      }
    }
  m_Found.resize(found);
}

void GridPairs::PairLarge(const std::vector<Box>& boxes)
{
  const int count = static_cast<int>(boxes.size());
  for (const int large : m_Large)
    for (int other = 0; other < count; ++other)
    {
      // Two large boxes are tested once, from the first of them.
      if (other == large || (m_IsLarge[static_cast<std::size_t>(other)] && other < large))
        continue;
      if (Overlap(boxes[static_cast<std::size_t>(large)], boxes[static_cast<std::size_t>(other)]))
        m_Found.emplace_back(std::min(large, other), std::max(large, other));
    }
}

void GridPairs::Order(std::size_t boxCount)
{
  // Grouped by the first box, then each group sorted by the second (the
  // groups are small and mostly in order already).
  m_Starts.assign(boxCount + 1, 0);
  for (const Pair& pair : m_Found)
    ++m_Starts[static_cast<std::size_t>(pair.first) + 1];
  for (std::size_t i = 1; i <= boxCount; ++i)
    m_Starts[i] += m_Starts[i - 1];
  m_Pairs.resize(m_Found.size());
  for (const Pair& pair : m_Found)
    m_Pairs[static_cast<std::size_t>(m_Starts[static_cast<std::size_t>(pair.first)]++)] = pair;
  for (std::size_t i = 1; i < m_Pairs.size(); ++i)
  {
    const Pair item = m_Pairs[i];
    std::size_t j = i;
    for (; j > 0 && item < m_Pairs[j - 1]; --j)
      m_Pairs[j] = m_Pairs[j - 1];
    m_Pairs[j] = item;
  }
}
