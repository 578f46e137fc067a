// The grid's pairs against testing every two boxes: the same pairs, once
// each, in order of the first box and then the second.
#include "physics/GridPairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
using Box = GridPairs::Box;

// The reference answer. With j starting at i + 1, no box meets itself and no pair comes twice, and
// the two loops yield the pairs already sorted by first and then second index. The tests compare
// whole vectors, so the grid must match this order as well as the set of pairs.
std::vector<GridPairs::Pair> BrutePairs(const std::vector<Box>& boxes)
{
  std::vector<GridPairs::Pair> pairs;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
    {
      const Box& a = boxes[i];
      const Box& b = boxes[j];
      // Strict comparisons make boxes that share just a face, edge or corner count as overlapping:
      // 0..1 and 1..2 on an axis are not apart.
      if (!(a.min.x > b.max.x || b.min.x > a.max.x || a.min.y > b.max.y || b.min.y > a.max.y ||
            a.min.z > b.max.z || b.min.z > a.max.z))
        pairs.emplace_back(static_cast<int>(i), static_cast<int>(j));
    }
  return pairs;
}

Box Cube(float x, float y, float z, float size)
{
  return {{x, y, z}, {x + size, y + size, z + size}};
}

struct Case
{
  std::string name;
  std::vector<Box> boxes;
};

// The fixed seed makes a failing case repeatable on the same build. Each box is a random minimum
// corner plus a size drawn separately for each axis.
std::vector<Box> Scattered(unsigned seed, int count, float spread, float smallest, float largest)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> where(-spread, spread);
  std::uniform_real_distribution<float> size(smallest, largest);
  std::vector<Box> boxes;
  for (int i = 0; i < count; ++i)
  {
    // Heights spread over a tenth of the ground range, so a spread of 50 gives minimum y values
    // between -5 and 5. The boxes lie in a flat layer, and many that share ground also meet in
    // height.
    const Math::Point3D min(where(random), where(random) * 0.1f, where(random));
    boxes.push_back({min, {min.x + size(random), min.y + size(random), min.z + size(random)}});
  }
  return boxes;
}

TEST(GridPairsTest, FindsTheOverlappingPairsOnceEachInOrder)
{
  std::vector<Case> cases;
  cases.push_back({"scattered small boxes", Scattered(1, 2000, 50.0f, 0.2f, 2.0f)});
  cases.push_back({"crowded", Scattered(2, 1500, 5.0f, 0.5f, 3.0f)});
  cases.push_back({"a few large among small", Scattered(3, 800, 40.0f, 0.5f, 1.5f)});
  // Overwrites boxes 0, 37, 74 up to 333 rather than appending, so the large boxes have indices
  // scattered among the small ones and appear both as first and as second of a pair. Their minimum
  // x runs from -30 to 15, and at 40 units wide they overlap one another too.
  for (int i = 0; i < 10; ++i)
    cases.back().boxes[static_cast<std::size_t>(i) * 37] =
      Cube(-30.0f + 5.0f * i, 0.0f, -30.0f, 40.0f);
  // Faces, edges and corners that only touch, on a lattice whose spacing is
  // the boxes' size, so that many touch exactly at cell boundaries.
  std::vector<Box> lattice;
  for (int x = 0; x < 12; ++x)
    for (int z = 0; z < 12; ++z)
      lattice.push_back(Cube(static_cast<float>(x), 0.0f, static_cast<float>(z), 1.0f));
  cases.push_back({"touching lattice", lattice});
  // Fifty boxes of no size at the same point all touch, which gives 50 * 49 / 2 = 1225 pairs.
  cases.push_back({"all at one point", std::vector<Box>(50, Box{{1, 1, 1}, {1, 1, 1}})});
  // Setting max.x to min.x leaves boxes of zero width, which still overlap whatever spans their x.
  std::vector<Box> flat = Scattered(4, 300, 20.0f, 0.0f, 1.0f);
  for (Box& box : flat)
    box.max.x = box.min.x;
  cases.push_back({"boxes without width", flat});
  cases.push_back({"one box", {Cube(0, 0, 0, 1)}});
  // The boxes span heights 0..1, 2..3 and 1..2 over the same ground. The third touches both
  // others, so the pairs are (0, 2) and (1, 2), without (0, 1).
  cases.push_back({"apart in height only", {Cube(0, 0, 0, 1), Cube(0, 2, 0, 1), Cube(0, 1, 0, 1)}});

  // One grid serves all the cases in turn, so anything left over from a previous, larger case
  // would show up as a wrong pair.
  GridPairs grid;
  for (const Case& c : cases)
  {
    ASSERT_TRUE(grid.Find(c.boxes)) << c.name;
    EXPECT_EQ(grid.GetPairs(), BrutePairs(c.boxes)) << c.name;
  }
}

TEST(GridPairsTest, BoxesThatDoNotSuitAGridAreRefused)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Box> boxes = Scattered(5, 100, 10.0f, 0.5f, 1.0f);
  GridPairs grid;
  // A single bad coordinate in one box out of a hundred is enough to refuse the whole set, and a
  // refusal must leave no pairs to read.
  for (const float bad : {inf, -inf, nan})
  {
    std::vector<Box> withBad = boxes;
    withBad[40].max.z = bad;
    EXPECT_FALSE(grid.Find(withBad)) << bad;
    EXPECT_TRUE(grid.GetPairs().empty());
  }
  // Boxes that each cover most of the ground, too many of them.
  std::vector<Box> manyLarge = Scattered(6, 200, 100.0f, 0.5f, 1.0f);
  // The bound is inclusive, so this places kMaxLargeBoxes + 1 large boxes, one more than is
  // accepted, at indices 0, 5, 10 and so on. The last index, 5 * kMaxLargeBoxes, has to stay below
  // the 200 boxes made above.
  for (std::size_t i = 0; i <= GridPairs::kMaxLargeBoxes; ++i)
    manyLarge[i * 5] = Cube(-60.0f, 0.0f, -60.0f, 100.0f);
  EXPECT_FALSE(grid.Find(manyLarge));
  // Cuts off the last large box, at index 5 * kMaxLargeBoxes, and keeps the one before it, at 5 *
  // kMaxLargeBoxes - 5. Exactly kMaxLargeBoxes remain, which is still accepted.
  manyLarge.resize(5 * GridPairs::kMaxLargeBoxes - 1);
  ASSERT_TRUE(grid.Find(manyLarge));
  EXPECT_EQ(grid.GetPairs(), BrutePairs(manyLarge));
  EXPECT_FALSE(grid.Find({}));
  // The same grid has just refused an empty set; a refusal must not spoil the next search.
  ASSERT_TRUE(grid.Find(boxes));
  EXPECT_EQ(grid.GetPairs(), BrutePairs(boxes));
}
}
