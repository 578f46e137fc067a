/*
 * Turns a tile grid into classified, jittered corners in three steps that must run in this order.
 * Pad puts a ring around the room so that every corner has four tiles to look at, and Classify
 * reads those four to choose the corner's type and raise its wall column. Jitter then moves points
 * according to the types and columns Classify left. Positions run from -0.5 to 0.5 whatever the
 * room's size, so jitter bounds are divided by the extent before they are added. The only state
 * that lives on between calls is the caller's random generator.
 */
#include "components/WallGrid.h"

#include <algorithm>
#include <cstddef>

namespace WallGrid
{
TileGrid Pad(const TileGrid& grid)
{
  const std::size_t rows = grid.size();
  const std::size_t columns = rows > 0 ? grid.front().size() : 0;
  TileGrid padded(rows + 2, std::vector<int32_t>(columns + 2, 0));
  for (std::size_t r = 0; r < rows; ++r)
  {
    const std::size_t length = std::min(grid[r].size(), columns);
    std::copy(grid[r].begin(), grid[r].begin() + static_cast<std::ptrdiff_t>(length),
              padded[r + 1].begin() + 1);
  }
  return padded;
}

CornerGrid Classify(const TileGrid& padded, int32_t wallPoints)
{
  if (padded.size() < 2 || padded.front().size() < 2)
    return {};
  const std::size_t rows = padded.size() - 2;
  const std::size_t columns = padded.front().size() - 2;
  CornerGrid corners(rows + 1, std::vector<Corner>(columns + 1));
  const float stepX = columns > 0 ? 1.0f / static_cast<float>(columns) : 0.0f;
  const float stepZ = rows > 0 ? 1.0f / static_cast<float>(rows) : 0.0f;

  float z = -0.5f;
  for (std::size_t r = 0; r <= rows; ++r, z += stepZ)
  {
    float x = -0.5f;
    for (std::size_t c = 0; c <= columns; ++c, x += stepX)
    {
      Corner& corner = corners[r][c];
      corner.Position = Math::Point3D(x, 0.0f, z);

      int count[4] = {0, 0, 0, 0};
      // Corner (r, c) is the point where these four padded tiles meet. For corner (0, 0) only
      // padded[1][1] is a room tile, the other three belong to the ring.
      for (const int32_t tile :
           {padded[r][c], padded[r][c + 1], padded[r + 1][c], padded[r + 1][c + 1]})
        if (tile >= 0 && tile <= 3)
          ++count[tile];
      const int pits = count[2] + count[3];

      if (count[0] == 4)
        corner.Type = CornerType::Solid;
      else if (pits == 4)
        corner.Type = CornerType::Pit;
      else if (count[1] != 4)
      {
        // The corner touches different kinds of tile, so it gets a column. Tiles 0, 0, 1, 2 give
        // Solid above and Pit below; tiles 1, 1, 2, 2 give Floor above and Pit below. A tile
        // outside 0 to 3 is counted nowhere, so a corner touching one also lands here.
        corner.Type = CornerType::Wall;
        corner.UpperType = count[0] < 1 ? CornerType::Floor : CornerType::Solid;
        corner.LowerType = pits < 1 ? CornerType::Floor : CornerType::Pit;
        corner.Points.emplace_back(x, 0.5f, z);
        if (wallPoints > 1)
        {
          // Points go from the top down: three points stand at 0.5, 0.25 and 0. The last is set to
          // 0 exactly, because repeated subtraction may miss it by a rounding error.
          const float step = 0.5f / static_cast<float>(wallPoints - 1);
          float y = 0.5f;
          for (int32_t k = 1; k < wallPoints; ++k)
          {
            y -= step;
            corner.Points.emplace_back(x, k + 1 == wallPoints ? 0.0f : y, z);
          }
        }
      }
      else
        corner.Type = CornerType::Floor;
    }
  }
  return corners;
}

float JitterValue(float min, float max, float extent, float deviation, std::mt19937& generator)
{
  if (extent == 0.0f)
    return 0.0f;
  const float lo = min / extent;
  const float hi = max / extent;
  const float mean = (lo + hi) * 0.5f;
  // At deviation 1 the bounds lie three standard deviations from the middle: -0.1 to 0.1 on an
  // extent of 20 gives lo -0.005, hi 0.005 and a spread of about 0.00167.
  const float spread = (hi - lo) / 6.0f * deviation;
  // A standard deviate scaled by hand: the same value the distribution of
  // that mean and spread gives, and defined for a spread of zero as well.
  std::normal_distribution<float> standard(0.0f, 1.0f);
  const float value = standard(generator) * spread + mean;
  return std::max(lo, std::min(value, hi));
}

Math::Vector3D JitterVector(const JitterBounds& bounds, const Math::Vector3D& extent,
                            float deviation, std::mt19937& generator)
{
  // Separate statements fix the order of the draws; as arguments of one call they could be
  // evaluated in any order, and a seed would no longer give one result.
  const float x = JitterValue(bounds.Min.x, bounds.Max.x, extent.x, deviation, generator);
  const float y = JitterValue(bounds.Min.y, bounds.Max.y, extent.y, deviation, generator);
  const float z = JitterValue(bounds.Min.z, bounds.Max.z, extent.z, deviation, generator);
  return Math::Vector3D(x, y, z);
}

void Jitter(CornerGrid& corners, const JitterBounds& floor, const JitterBounds& wall,
            const JitterBounds& pit, int32_t wallPoints, const Math::Vector3D& extent,
            float deviation, std::mt19937& generator)
{
  for (auto& row : corners)
  {
    for (Corner& corner : row)
    {
      switch (corner.Type)
      {
      case CornerType::Wall:
        if (wallPoints > 2)
        {
          // The first and last points keep their heights and places. The minimum keeps the loop
          // inside a column shorter than wallPoints.
          const std::size_t inner =
            std::min(static_cast<std::size_t>(wallPoints - 1), corner.Points.size());
          for (std::size_t k = 1; k < inner; ++k)
            corner.Points[k] = corner.Points[k] + JitterVector(wall, extent, deviation, generator);
        }
        break;
      case CornerType::Floor:
        corner.Position = corner.Position + JitterVector(floor, extent, deviation, generator);
        break;
      case CornerType::Pit:
        corner.Position = corner.Position + JitterVector(pit, extent, deviation, generator);
        break;
      // Solid corners stay where they are and draw nothing from the generator.
      default: break;
      }
    }
  }
}
}
