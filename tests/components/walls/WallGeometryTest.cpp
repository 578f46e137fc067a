// The corner grid of a room and the triangles of its chunks.
#include "components/WallGeometry.h"
#include "components/WallGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using WallGrid::TileGrid;

// The corner grid of a room given without its ring of solid ground, with
// the columns' jitter left out.
CornerGrid Corners(const TileGrid& room, int32_t wallPoints)
{
  TileGrid ringed(room.size() + 2, std::vector<int32_t>(room.empty() ? 2 : room[0].size() + 2, 0));
  for (size_t r = 0; r < room.size(); ++r)
    for (size_t c = 0; c < room[r].size(); ++c)
      ringed[r + 1][c + 1] = room[r][c];
  return WallGrid::Classify(WallGrid::Pad(ringed), wallPoints);
}

std::vector<Vertex> Build(const CornerGrid& corners, bool upper)
{
  CornerGrid chunk;
  std::vector<Vertex> vertices;
  if (WallGeometry::CutChunk(corners, 0, 0, static_cast<int>(corners[0].size()),
                             static_cast<int>(corners.size()), chunk))
    WallGeometry::BuildChunk(chunk, upper, vertices);
  return vertices;
}

// A square grid of corners of one type spread over -0.5 .. 0.5.
CornerGrid Uniform(int size, int32_t type)
{
  CornerGrid grid(size, std::vector<Corner>(size));
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c)
    {
      grid[r][c].Type = type;
      grid[r][c].Position =
        Math::Point3D(-0.5f + c / float(size - 1), 0.0f, -0.5f + r / float(size - 1));
    }
  return grid;
}

Corner WallCorner(float x, float z, int points, int32_t upperType, int32_t lowerType)
{
  Corner corner;
  corner.Type = CornerType::Wall;
  corner.UpperType = upperType;
  corner.LowerType = lowerType;
  corner.Position = Math::Point3D(x, 0.0f, z);
  for (int k = 0; k < points; ++k)
    corner.Points.emplace_back(x, points > 1 ? 0.5f - 0.5f * k / (points - 1) : 0.5f, z);
  return corner;
}
}

TEST(WallGrid, AOneTileFloorRoomIsRingedByWallCornersAndHasNoFloorCorner)
{
  // The room builder's 3 x 3 grid: one floor tile in its ring of solid ground.
  const TileGrid grid{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  const TileGrid padded = WallGrid::Pad(grid);
  ASSERT_EQ(padded.size(), 5u);
  ASSERT_EQ(padded[0].size(), 5u);
  const CornerGrid corners = WallGrid::Classify(padded, 10);
  ASSERT_EQ(corners.size(), 4u);
  for (int r = 0; r < 4; ++r)
  {
    ASSERT_EQ(corners[r].size(), 4u);
    for (int c = 0; c < 4; ++c)
    {
      const Corner& corner = corners[r][c];
      const bool aroundFloor = (r == 1 || r == 2) && (c == 1 || c == 2);
      SCOPED_TRACE(testing::Message() << "corner " << r << "," << c);
      EXPECT_EQ(corner.Type, aroundFloor ? CornerType::Wall : CornerType::Solid);
      EXPECT_EQ(corner.UpperType, aroundFloor ? CornerType::Solid : CornerType::None);
      EXPECT_EQ(corner.LowerType, aroundFloor ? CornerType::Floor : CornerType::None);
      EXPECT_EQ(corner.Points.size(), aroundFloor ? 10u : 0u);
      EXPECT_FLOAT_EQ(corner.Position.x, -0.5f + c / 3.0f);
      EXPECT_FLOAT_EQ(corner.Position.z, -0.5f + r / 3.0f);
    }
  }
  // The column runs from the top down to the foot at exactly 0.
  const auto& column = corners[1][1].Points;
  EXPECT_FLOAT_EQ(column.front().y, 0.5f);
  EXPECT_FLOAT_EQ(column[1].y, 0.5f - 0.5f / 9.0f);
  EXPECT_EQ(column.back().y, 0.0f);
}

TEST(WallGrid, CornersTakeTheirTypeFromTheFourTilesAround)
{
  struct Case
  {
    std::vector<int32_t> tiles; // the 2 x 2 tiles around the middle corner
    int32_t type, upper, lower;
  };
  const Case cases[] = {
    {{0, 0, 0, 0}, CornerType::Solid, CornerType::None, CornerType::None},
    {{1, 1, 1, 1}, CornerType::Floor, CornerType::None, CornerType::None},
    {{2, 3, 3, 2}, CornerType::Pit, CornerType::None, CornerType::None},
    {{1, 1, 2, 2}, CornerType::Wall, CornerType::Floor, CornerType::Pit},
    {{0, 1, 1, 1}, CornerType::Wall, CornerType::Solid, CornerType::Floor},
    {{0, 1, 3, 1}, CornerType::Wall, CornerType::Solid, CornerType::Pit},
    {{0, 0, 0, 2}, CornerType::Wall, CornerType::Solid, CornerType::Pit},
  };
  for (const Case& test : cases)
  {
    // The middle corner of the 3 x 3 corners of a 2 x 2 grid.
    const TileGrid room{{test.tiles[0], test.tiles[1]}, {test.tiles[2], test.tiles[3]}};
    const Corner middle = WallGrid::Classify(WallGrid::Pad(room), 4)[1][1];
    SCOPED_TRACE(testing::Message()
                 << test.tiles[0] << test.tiles[1] << test.tiles[2] << test.tiles[3]);
    EXPECT_EQ(middle.Type, test.type);
    EXPECT_EQ(middle.UpperType, test.upper);
    EXPECT_EQ(middle.LowerType, test.lower);
  }
}

TEST(WallGrid, ShortRowsReadAsSolidAndAnEmptyGridHasNoCorners)
{
  const TileGrid ragged{{1, 1, 1}, {1}, {1, 1, 1, 1}};
  const TileGrid padded = WallGrid::Pad(ragged);
  const TileGrid expected{
    {0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}};
  EXPECT_EQ(padded, expected);

  EXPECT_TRUE(WallGrid::Classify(WallGrid::Pad(TileGrid{}), 10).size() <= 1u);
  for (const TileGrid& empty : {TileGrid{}, TileGrid{{}}, TileGrid{{}, {}}})
  {
    const CornerGrid corners = WallGrid::Classify(WallGrid::Pad(empty), 10);
    for (const auto& row : corners)
      for (const Corner& corner : row)
        EXPECT_EQ(corner.Type, CornerType::Solid);
  }
}

TEST(WallGrid, ColumnsHoldTheGivenNumberOfPointsAndOnlyInnerOnesAreJittered)
{
  struct Case
  {
    int32_t points;
    size_t expected;
  };
  for (const Case& test :
       {Case{10, 10}, Case{3, 3}, Case{2, 2}, Case{1, 1}, Case{0, 1}, Case{-4, 1}})
  {
    CornerGrid corners = Corners({{1}}, test.points);
    const Corner before = corners[1][1];
    ASSERT_EQ(before.Points.size(), test.expected);
    std::mt19937 generator(5489u);
    const WallGrid::JitterBounds none{};
    const WallGrid::JitterBounds wall{Math::Vector3D(-1, -1, -1), Math::Vector3D(1, 1, 1)};
    WallGrid::Jitter(corners, none, wall, none, test.points, Math::Vector3D(1, 10, 1), 1.0f,
                     generator);
    const Corner& after = corners[1][1];
    SCOPED_TRACE(test.points);
    for (size_t k = 0; k < test.expected; ++k)
    {
      const bool inner = k > 0 && k + 1 < test.expected;
      const bool moved = after.Points[k].x != before.Points[k].x ||
                         after.Points[k].y != before.Points[k].y ||
                         after.Points[k].z != before.Points[k].z;
      EXPECT_EQ(moved, inner) << "point " << k;
    }
    // Without inner points no value is drawn: the generator is untouched.
    if (test.expected <= 2)
    {
      EXPECT_EQ(generator, std::mt19937(5489u));
    }
  }
}

TEST(WallGrid, JitterStaysWithinItsBoundsOverTheRoomExtent)
{
  std::mt19937 generator(7u);
  struct Case
  {
    float min, max, extent, deviation;
    // The share of values clamped to a bound: at most / at least.
    double clampedAtMost, clampedAtLeast;
  };
  const Case cases[] = {
    {-0.1f, 0.1f, 10.0f, 1.0f, 0.02, 0.0},     {-0.1f, 0.1f, 2.0f, 5.0f, 1.0, 0.3},
    {0.0001f, 0.001f, 20.0f, 1.0f, 0.02, 0.0}, {-2.0f, 1.0f, 1.0f, 0.1f, 0.0, 0.0},
    {0.3f, 0.3f, 3.0f, 1.0f, 1.0, 1.0},        {0.0f, 0.0f, 4.0f, 1.0f, 1.0, 1.0},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(testing::Message() << test.min << " .. " << test.max << " over " << test.extent);
    const float lo = test.min / test.extent;
    const float hi = test.max / test.extent;
    int clamped = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i)
    {
      const float value =
        WallGrid::JitterValue(test.min, test.max, test.extent, test.deviation, generator);
      ASSERT_GE(value, lo);
      ASSERT_LE(value, hi);
      clamped += value == lo || value == hi ? 1 : 0;
    }
    // Equal bounds move by exactly min / extent.
    EXPECT_LE(clamped, test.clampedAtMost * draws);
    EXPECT_GE(clamped, test.clampedAtLeast * draws);
  }
  // A room without height has no y jitter instead of infinities.
  EXPECT_EQ(WallGrid::JitterValue(-1.0f, 1.0f, 0.0f, 1.0f, generator), 0.0f);
}

TEST(WallGrid, TheSameSeedGivesTheSameCornersAndAnotherSeedOthers)
{
  const TileGrid room{{1, 1, 2}, {1, 0, 2}, {1, 1, 1}};
  const WallGrid::JitterBounds bounds{Math::Vector3D(-0.1f, -0.1f, -0.1f),
                                      Math::Vector3D(0.1f, 0.1f, 0.1f)};
  const auto run = [&](unsigned seed) {
    CornerGrid corners = Corners(room, 5);
    std::mt19937 generator(seed);
    WallGrid::Jitter(corners, bounds, bounds, bounds, 5, Math::Vector3D(3, 10, 3), 1.0f, generator);
    std::vector<float> values;
    for (const auto& row : corners)
      for (const Corner& corner : row)
      {
        values.insert(values.end(), {corner.Position.x, corner.Position.y, corner.Position.z});
        for (const auto& point : corner.Points)
          values.insert(values.end(), {point.x, point.y, point.z});
      }
    return values;
  };
  EXPECT_EQ(run(42u), run(42u));
  EXPECT_NE(run(42u), run(43u));
}

TEST(WallChunk, CuttingMapsTheChunkOntoTheUnitSquareAndLeavesTheGridAlone)
{
  // 21 x 21 corners (a 20 x 20 room): chunks of 10 cells span 11 corners.
  CornerGrid corners = Uniform(21, CornerType::Floor);
  const CornerGrid original = corners;
  struct Case
  {
    int x0, y0, x1, y1;
    size_t rows, columns;
    float firstX, firstZ;
    float cellX = 0.1f, cellZ = 0.1f;
  };
  const Case cases[] = {
    {0, 0, 11, 11, 11, 11, -0.5f, -0.5f},
    {10, 10, 21, 21, 11, 11, -0.5f, -0.5f},
    // The last chunk of a row is cut at the grid but keeps the chunk's scale.
    {20, 0, 31, 11, 11, 1, -0.5f, -0.5f},
    {15, 5, 26, 16, 11, 6, -0.5f, -0.5f},
    // A negative start counts from the grid's first corner: the range is
    // then the corners from there to its end.
    {-3, -1, 8, 10, 10, 8, -0.5f, -0.5f, 1.0f / 7.0f, 1.0f / 9.0f},
  };
  for (const Case& test : cases)
  {
    CornerGrid chunk;
    SCOPED_TRACE(testing::Message() << test.x0 << "," << test.y0);
    ASSERT_TRUE(WallGeometry::CutChunk(corners, test.x0, test.y0, test.x1, test.y1, chunk));
    ASSERT_EQ(chunk.size(), test.rows);
    ASSERT_EQ(chunk[0].size(), test.columns);
    EXPECT_NEAR(chunk[0][0].Position.x, test.firstX, 1e-5f);
    EXPECT_NEAR(chunk[0][0].Position.z, test.firstZ, 1e-5f);
    // One cell is a tenth of the full chunk's side, wherever the chunk is cut.
    if (test.columns > 1)
    {
      EXPECT_NEAR(chunk[0][1].Position.x - chunk[0][0].Position.x, test.cellX, 1e-5f);
    }
    EXPECT_NEAR(chunk[1][0].Position.z - chunk[0][0].Position.z, test.cellZ, 1e-5f);
  }
  CornerGrid full;
  ASSERT_TRUE(WallGeometry::CutChunk(corners, 0, 0, 11, 11, full));
  EXPECT_NEAR(full[10][10].Position.x, 0.5f, 1e-5f);
  EXPECT_NEAR(full[10][10].Position.z, 0.5f, 1e-5f);
  for (size_t r = 0; r < corners.size(); ++r)
    for (size_t c = 0; c < corners[r].size(); ++c)
      ASSERT_EQ(corners[r][c].Position.x, original[r][c].Position.x);
}

TEST(WallChunk, RangesWithoutExtentAndRaggedGridsAreRefused)
{
  const CornerGrid corners = Uniform(5, CornerType::Floor);
  CornerGrid ragged = corners;
  ragged[3].resize(2);
  struct Case
  {
    const CornerGrid* grid;
    int x0, y0, x1, y1;
  };
  const CornerGrid single(1, std::vector<Corner>(1));
  const CornerGrid empty;
  const Case cases[] = {
    {&corners, 0, 0, 1, 5}, {&corners, 2, 0, 3, 5},   {&corners, 0, 4, 5, 5},
    {&corners, 3, 3, 1, 1}, {&corners, -5, 0, -4, 5}, {&single, 0, 0, 11, 11},
    {&empty, 0, 0, 11, 11}, {&ragged, 0, 0, 5, 5},
  };
  for (const Case& test : cases)
  {
    CornerGrid chunk(2);
    EXPECT_FALSE(WallGeometry::CutChunk(*test.grid, test.x0, test.y0, test.x1, test.y1, chunk))
      << test.x0 << "," << test.y0 << "," << test.x1 << "," << test.y1;
    EXPECT_TRUE(chunk.empty());
  }
  // The rows above the ragged one still make a chunk.
  CornerGrid top;
  EXPECT_TRUE(WallGeometry::CutChunk(ragged, 0, 0, 5, 3, top));
}

TEST(WallChunk, FloorsLieFlatWithUpwardNormalsAndSolidGroundGetsTops)
{
  struct Case
  {
    int32_t type;
    bool upper;
    size_t vertices;
    float height;
  };
  // 11 x 11 corners: 100 cells, two triangles each, or nothing.
  const Case cases[] = {
    {CornerType::Floor, true, 600, 0.0f}, {CornerType::Floor, false, 0, 0.0f},
    {CornerType::Solid, true, 600, 0.5f}, {CornerType::Solid, false, 0, 0.0f},
    {CornerType::Pit, true, 0, 0.0f},     {CornerType::Pit, false, 600, 0.0f},
  };
  for (const Case& test : cases)
  {
    SCOPED_TRACE(testing::Message() << "type " << test.type << (test.upper ? " upper" : " lower"));
    const std::vector<Vertex> vertices = Build(Uniform(11, test.type), test.upper);
    ASSERT_EQ(vertices.size(), test.vertices);
    for (const Vertex& vertex : vertices)
    {
      ASSERT_EQ(vertex.position[1], test.height);
      ASSERT_FLOAT_EQ(vertex.normal[0], 0.0f);
      ASSERT_FLOAT_EQ(vertex.normal[1], 1.0f);
      ASSERT_FLOAT_EQ(vertex.normal[2], 0.0f);
      ASSERT_FLOAT_EQ(vertex.uv[0], vertex.position[0] + 0.5f);
      ASSERT_FLOAT_EQ(vertex.uv[1], 0.5f);
      ASSERT_GE(vertex.position[0], -0.5f - 1e-5f);
      ASSERT_LE(vertex.position[0], 0.5f + 1e-5f);
    }
  }
}

TEST(WallChunk, AWallEdgeWithNPointsGivesTwoTrianglesPerStep)
{
  // A row of two wall corners under solid ground, the floor below them: one
  // strip along the edge, nothing in the lower pass.
  for (int points : {1, 2, 3, 10})
  {
    const int32_t solid = CornerType::Solid;
    const CornerGrid row{{WallCorner(-0.5f, 0.5f, points, solid, CornerType::Floor),
                          WallCorner(0.5f, 0.5f, points, solid, CornerType::Floor)}};
    std::vector<Vertex> upper;
    std::vector<Vertex> lower;
    WallGeometry::BuildChunk(row, true, upper);
    WallGeometry::BuildChunk(row, false, lower);
    SCOPED_TRACE(points);
    EXPECT_EQ(upper.size(), points > 1 ? 3u * 2u * (points - 1) : 0u);
    EXPECT_TRUE(lower.empty());
    for (const Vertex& vertex : upper)
    {
      // The strip goes from the second corner to the first: it faces -z.
      EXPECT_FLOAT_EQ(vertex.normal[2], -1.0f);
      EXPECT_EQ(vertex.uv[0], 0.0f);
      EXPECT_EQ(vertex.uv[1], 0.0f);
    }
  }
  // Over pits the strip is drawn by the lower pass instead.
  const CornerGrid pitRow{{WallCorner(-0.5f, 0.5f, 4, CornerType::Floor, CornerType::Pit),
                           WallCorner(0.5f, 0.5f, 4, CornerType::Floor, CornerType::Pit)}};
  std::vector<Vertex> upper;
  std::vector<Vertex> lower;
  WallGeometry::BuildChunk(pitRow, true, upper);
  WallGeometry::BuildChunk(pitRow, false, lower);
  EXPECT_TRUE(upper.empty());
  EXPECT_EQ(lower.size(), 18u);
}

TEST(WallChunk, ColumnsOfUnequalLengthPairAsFarAsBothReach)
{
  std::vector<Vertex> vertices;
  WallGeometry::AddWallStrip(WallCorner(0, 0, 6, CornerType::Solid, CornerType::Floor),
                             WallCorner(1, 0, 3, CornerType::Solid, CornerType::Floor), true,
                             vertices);
  EXPECT_EQ(vertices.size(), 12u);
}

TEST(WallChunk, TheVertexCountsOfSmallRoomsMatchAHandCount)
{
  // One tile ringed by solid ground: 4 x 4 corners, the four around the
  // tile are wall corners under solid ground.  Upper pass: every one of the
  // 9 cells has its two surface triangles (18), and the four walls around
  // the tile are one strip each of 2 (n - 1) triangles.  Lower pass: the
  // floor tile has nothing; the pit tile has its four strips.
  struct Case
  {
    int32_t tile;
    int points;
    size_t upper, lower;
  };
  const Case cases[] = {
    {1, 10, 3 * (18 + 4 * 18), 0},          {1, 3, 3 * (18 + 4 * 4), 0},         {1, 1, 3 * 18, 0},
    {2, 10, 3 * (18 + 4 * 18), 3 * 4 * 18}, {3, 2, 3 * (18 + 4 * 2), 3 * 4 * 2},
  };
  for (const Case& test : cases)
  {
    const CornerGrid corners = Corners({{test.tile}}, test.points);
    SCOPED_TRACE(testing::Message() << "tile " << test.tile << ", points " << test.points);
    EXPECT_EQ(Build(corners, true).size(), test.upper);
    EXPECT_EQ(Build(corners, false).size(), test.lower);
  }
}

TEST(WallChunk, TheWallsOfAFloorRoomFaceTheFloor)
{
  // A 4 x 3 room of floor without jitter: every floor triangle faces up,
  // nothing lies below the floor, and the wall faces along the sides face
  // the room.  (In the four corner cells the wall runs along the diagonal
  // and the edge strips lie under the cell's top, facing out.)
  const CornerGrid corners =
    WallGrid::Classify(WallGrid::Pad({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}), 4);
  const std::vector<Vertex> vertices = Build(corners, true);
  ASSERT_EQ(vertices.size() % 3, 0u);
  size_t wallVertices = 0;
  size_t checked = 0;
  for (size_t i = 0; i < vertices.size(); i += 3)
  {
    const Vertex& first = vertices[i];
    ASSERT_GE(first.position[1], 0.0f);
    if (std::fabs(first.normal[1]) > 0.5f)
    {
      ASSERT_FLOAT_EQ(first.normal[1], 1.0f);
      continue;
    }
    wallVertices += 3;
    float cx = 0.0f;
    float cz = 0.0f;
    for (size_t k = i; k < i + 3; ++k)
    {
      cx += vertices[k].position[0] / 3.0f;
      cz += vertices[k].position[2] / 3.0f;
    }
    if (std::fabs(cx) > 0.25f && std::fabs(cz) > 1.0f / 6.0f)
      continue; // a corner cell
    ++checked;
    EXPECT_GT(-cx * first.normal[0] - cz * first.normal[2], 0.0f) << "triangle " << i / 3;
  }
  // 18 strips of 3 steps: 4 along each long side, 3 along each short side
  // and the 4 diagonals of the corner cells.
  EXPECT_EQ(wallVertices, 18u * 3u * 2u * 3u);
  EXPECT_EQ(checked, 6u * 3u * 2u);
  EXPECT_TRUE(Build(corners, false).empty());
}
