/*
 * Cuts a rectangular piece out of a corner grid, rescales it to a unit square and turns it into
 * triangles. CutChunk prepares the piece; BuildChunk then walks its cells, sends two triangles per
 * cell to AddSurfaceTriangle and wall edges to AddWallStrip. Both helpers decide by corner types
 * whether the current pass draws the shape, so BuildChunk offers the same shapes to the upper and
 * the lower pass. Vertices are appended without indices, three per triangle, and the output vector
 * is not cleared.
 */
#include "components/WallGeometry.h"

#include "math/Vector3D.h"

#include <algorithm>
#include <cstddef>

namespace WallGeometry
{
namespace
{
bool IsWall(const Corner& corner)
{
  return corner.Type == CornerType::Wall;
}

// The order of the points sets the direction: swapping q and s flips the normal.
Math::Vector3D FaceNormal(const Math::Point3D& p, const Math::Point3D& q, const Math::Point3D& s)
{
  Math::Vector3D normal = (q - p).CrossProduct(s - p);
  normal.Normalize();
  return normal;
}

void Append(std::vector<Vertex>& vertices, const Math::Point3D& position,
            const Math::Vector3D& normal, float u, float v)
{
  Vertex vertex;
  vertex.position[0] = position.x;
  vertex.position[1] = position.y;
  vertex.position[2] = position.z;
  vertex.normal[0] = normal.x;
  vertex.normal[1] = normal.y;
  vertex.normal[2] = normal.z;
  vertex.uv[0] = u;
  vertex.uv[1] = v;
  vertices.push_back(vertex);
}

// Shifts first and scales second, as the offsets are in the grid's units. The wall column's points
// get the same mapping as the position so that both stay aligned.
void MapCorner(Corner& corner, float tx, float tz, float sx, float sz)
{
  const auto map = [&](Math::Point3D& point) {
    point.x = (point.x + tx) * sx;
    point.z = (point.z + tz) * sz;
  };
  map(corner.Position);
  for (Math::Point3D& point : corner.Points)
    map(point);
}
}

bool CutChunk(const CornerGrid& corners, int x0, int y0, int x1, int y1, CornerGrid& chunk)
{
  // Cleared before `corners` is read, so the two must not be the same grid.
  chunk.clear();
  const int rows = static_cast<int>(corners.size());
  const int columns = rows > 0 ? static_cast<int>(corners.front().size()) : 0;
  // Clamping comes before the width is measured: a range of -2 to 3 is treated as 0 to 3, three
  // corners wide.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  // The mapping divides by the range less one and by the grid's size less
  // one: a single column or row (or none) has no extent to map.
  if (rows < 2 || columns < 2 || x1 - x0 < 2 || y1 - y0 < 2)
    return false;
  // Only the copying is cut to the grid; w and h below keep the requested size. In a grid of 10
  // columns, the range 8 to 16 has w = 7, and columns 8 and 9 land at -0.5 and about -0.36.
  const int endColumn = std::min(x1, columns);
  const int endRow = std::min(y1, rows);
  for (int r = y0; r < endRow; ++r)
    if (static_cast<int>(corners[r].size()) < endColumn)
      return false;

  const float w = static_cast<float>(x1 - x0 - 1);
  const float h = static_cast<float>(y1 - y0 - 1);
  const float c1 = static_cast<float>(columns - 1);
  const float r1 = static_cast<float>(rows - 1);
  // The offset moves the range's centre to 0 and the scale stretches it to length 1. With 9
  // columns and the range 4 to 9, c1 = 8 and w = 4 give tx = -0.25 and sx = 2, so x = 0 (column 4)
  // becomes -0.5 and x = 0.5 (column 8) stays 0.5.
  const float tx = 0.5f - static_cast<float>(x0) / c1 - w / (2.0f * c1);
  const float tz = 0.5f - static_cast<float>(y0) / r1 - h / (2.0f * r1);
  const float sx = c1 / w;
  const float sz = r1 / h;

  for (int r = y0; r < endRow; ++r)
  {
    std::vector<Corner> row;
    // A start beyond the last column leaves the row empty instead of forming a reversed iterator
    // range. A start beyond the last row yields an empty chunk, yet the result is still true.
    if (x0 < endColumn)
      row.assign(corners[r].begin() + x0, corners[r].begin() + endColumn);
    for (Corner& corner : row)
      MapCorner(corner, tx, tz, sx, sz);
    chunk.push_back(std::move(row));
  }
  return true;
}

// A triangle with solid, wall and floor corners is drawn by the upper pass at 0.5 and refused by
// the lower one. One with a pit corner is refused by the upper pass and, without solid or floor
// corners, drawn at 0 by the lower one unless all three upper types are solid.
bool AddSurfaceTriangle(const Corner& p, const Corner& q, const Corner& s, bool upper,
                        std::vector<Vertex>& vertices)
{
  int count[4] = {0, 0, 0, 0};
  int upperSolid = 0;
  int upperFloor = 0;
  for (const Corner* corner : {&p, &q, &s})
  {
    // The range check protects the array index; a corner of another type is simply not counted.
    if (corner->Type >= CornerType::Solid && corner->Type <= CornerType::Pit)
      ++count[corner->Type];
    upperSolid += corner->UpperType == CornerType::Solid ? 1 : 0;
    upperFloor += corner->UpperType == CornerType::Floor ? 1 : 0;
  }

  float lift = 0.0f;
  if (upper)
  {
    if (count[CornerType::Pit] > 0 || upperFloor == 3)
      return false;
    // Solid is tested before floor, so one solid corner lifts the whole triangle even beside floor
    // corners. The last two branches are reached with neither: there a single floor upper type
    // refuses the triangle, and otherwise it becomes a wall top.
    if (count[CornerType::Solid] > 0)
      lift = 0.5f;
    else if (count[CornerType::Floor] > 0)
      lift = 0.0f;
    else if (upperFloor > 0)
      return false;
    else
      lift = 0.5f;
  }
  else
  {
    if (count[CornerType::Solid] > 0 || count[CornerType::Floor] > 0 || upperSolid == 3)
      return false;
    // Three wall corners form a cap at floor level, which is 0.5 in the lower pass; any pit corner
    // puts the triangle on the pit's bottom.
    lift = count[CornerType::Wall] == 3 ? 0.5f : 0.0f;
  }

  const Math::Vector3D raise(0.0f, lift, 0.0f);
  const Math::Point3D a = p.Position + raise;
  const Math::Point3D b = q.Position + raise;
  const Math::Point3D c = s.Position + raise;
  const Math::Vector3D normal = FaceNormal(a, b, c);
  Append(vertices, a, normal, p.Position.x + 0.5f, p.Position.y + 0.5f);
  Append(vertices, b, normal, q.Position.x + 0.5f, q.Position.y + 0.5f);
  Append(vertices, c, normal, s.Position.x + 0.5f, s.Position.y + 0.5f);
  return true;
}

// Both corners must qualify for the pass, so BuildChunk can offer any wall edge. Exchanging `from`
// and `to` reverses the winding and the normals.
void AddWallStrip(const Corner& from, const Corner& to, bool upper, std::vector<Vertex>& vertices)
{
  if (upper && (from.UpperType != CornerType::Solid || to.UpperType != CornerType::Solid))
    return;
  if (!upper && (from.LowerType != CornerType::Pit || to.LowerType != CornerType::Pit))
    return;
  // Columns of unequal length (corners made by a script) pair up as far as
  // both reach.
  const std::size_t n = std::min(from.Points.size(), to.Points.size());
  // Writing k + 1 < n instead of k < n - 1 matters because n is unsigned and may be 0. Columns of
  // 3 points give 2 steps, 4 triangles and 12 vertices.
  for (std::size_t k = 0; k + 1 < n; ++k)
  {
    const Math::Point3D& f0 = from.Points[k];
    const Math::Point3D& f1 = from.Points[k + 1];
    const Math::Point3D& s0 = to.Points[k];
    const Math::Point3D& s1 = to.Points[k + 1];

    const Math::Vector3D first = FaceNormal(f0, s1, s0);
    Append(vertices, f0, first, 0.0f, 0.0f);
    Append(vertices, s1, first, 0.0f, 0.0f);
    Append(vertices, s0, first, 0.0f, 0.0f);

    // Uses s0 although the triangle ends in s1; the direction is the same as long as the two
    // columns' segments are parallel.
    Math::Vector3D second = (f1 - f0).CrossProduct(s0 - f0);
    second.Normalize();
    Append(vertices, f0, second, 0.0f, 0.0f);
    Append(vertices, f1, second, 0.0f, 0.0f);
    Append(vertices, s1, second, 0.0f, 0.0f);
  }
}

// Rows are assumed to be as long as the first one, as CutChunk produces them; a shorter row would
// be read past its end.
void BuildChunk(const CornerGrid& chunk, bool upper, std::vector<Vertex>& vertices)
{
  const int r = static_cast<int>(chunk.size());
  const int c = r > 0 ? static_cast<int>(chunk.front().size()) : 0;
  if (r <= 0 || c <= 0)
    return;

  for (int i = 0; i + 1 < r; ++i)
  {
    for (int j = 0; j + 1 < c; ++j)
    {
      const Corner& A = chunk[i][j];
      const Corner& B = chunk[i][j + 1];
      const Corner& C = chunk[i + 1][j];
      const Corner& D = chunk[i + 1][j + 1];

      // The cell's diagonal runs along a wall when A and D are wall corners.
      if (IsWall(A) && IsWall(D))
      {
        // The four calls here list their corners in the same turning sense, so both ways of
        // splitting a cell face the same side.
        AddSurfaceTriangle(A, C, D, upper, vertices);
        AddSurfaceTriangle(D, B, A, upper, vertices);
      }
      else
      {
        AddSurfaceTriangle(A, C, B, upper, vertices);
        AddSurfaceTriangle(B, C, D, upper, vertices);
      }

      // Each strip runs so that its faces show towards the side that is not
      // what lies above the wall.
      if (IsWall(A) && IsWall(B))
      {
        // A wall corner's Type cannot equal the type above a wall, so for a third corner that is
        // itself a wall the upper types are compared instead.
        if (C.Type == A.UpperType || (IsWall(C) && C.UpperType == A.UpperType))
          AddWallStrip(B, A, upper, vertices);
        else
          AddWallStrip(A, B, upper, vertices);
      }
      if (IsWall(A) && IsWall(C))
      {
        if (B.Type == A.UpperType || (IsWall(B) && B.UpperType == A.UpperType))
          AddWallStrip(A, C, upper, vertices);
        else
          AddWallStrip(C, A, upper, vertices);
      }
      // Differing A and D cannot both be walls, so the cell was split along B to C and the strip
      // stands on that diagonal. This case and the next exclude each other, since B and C being
      // walls makes their types equal.
      if (A.Type != D.Type && IsWall(B) && IsWall(C))
      {
        if (A.Type == B.UpperType || IsWall(A))
          AddWallStrip(C, B, upper, vertices);
        else
          AddWallStrip(B, C, upper, vertices);
      }
      if (B.Type != C.Type && IsWall(A) && IsWall(D))
      {
        if (B.Type == A.UpperType || IsWall(B))
          AddWallStrip(A, D, upper, vertices);
        else
          AddWallStrip(D, A, upper, vertices);
      }
    }
  }

  // The edges along the last row and the last column belong to no cell.
  for (int j = 0; j + 1 < c; ++j)
  {
    // Cells handle their top and left edges only, which keeps shared edges from being drawn twice
    // and leaves these outer ones over. The neighbour to test now lies in the row before.
    const Corner& A = chunk[r - 1][j];
    const Corner& B = chunk[r - 1][j + 1];
    if (!IsWall(A) || !IsWall(B))
      continue;
    // The r == 1 test must come first, as a single row has no row before it to read.
    if (r == 1 || chunk[r - 2][j].Type != A.UpperType)
      AddWallStrip(B, A, upper, vertices);
  }
  for (int i = 0; i + 1 < r; ++i)
  {
    const Corner& A = chunk[i][c - 1];
    const Corner& C = chunk[i + 1][c - 1];
    if (!IsWall(A) || !IsWall(C))
      continue;
    if (c == 1 || chunk[i][c - 2].Type != A.UpperType)
      AddWallStrip(A, C, upper, vertices);
  }
}
}
