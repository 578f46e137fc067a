// The broad-phase tree: overlapping pairs, each once, compared with a
// brute-force check; insertion, removal and re-insertion of moved leaves.
#include "PhysicsTestSupport.h"

#include "physics/ColliderAxisCube.h"
#include "physics/ColliderSphere.h"
#include "physics/CubeTree.h"

#include <algorithm>
#include <random>
#include <set>

using namespace PhysicsTest;

namespace
{
using PairSet = std::set<std::pair<const Collider*, const Collider*>>;

std::pair<const Collider*, const Collider*> Unordered(const Collider* a, const Collider* b)
{
  return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// The tree's pairs; fails when an unordered pair is reported twice.
PairSet TreePairs(CubeTree& tree)
{
  PairSet set;
  for (const CubeTree::Pair& pair : tree.QueryPairs())
    EXPECT_TRUE(set.insert(Unordered(pair.first, pair.second)).second) << "a pair came twice";
  return set;
}

bool BoxesOverlap(const Collider& a, const Collider& b)
{
  return !(a.GetMin().x > b.GetMax().x || b.GetMin().x > a.GetMax().x ||
           a.GetMin().y > b.GetMax().y || b.GetMin().y > a.GetMax().y ||
           a.GetMin().z > b.GetMax().z || b.GetMin().z > a.GetMax().z);
}

PairSet BrutePairs(const std::vector<Collider*>& colliders)
{
  PairSet set;
  for (std::size_t i = 0; i < colliders.size(); ++i)
    for (std::size_t j = i + 1; j < colliders.size(); ++j)
      if (BoxesOverlap(*colliders[i], *colliders[j]))
        set.insert(Unordered(colliders[i], colliders[j]));
  return set;
}

// Colliders with bounds set by hand, outside any space.
class FixedBox : public ColliderAxisCube
{
public:
  FixedBox(Math::Point3D min, Math::Point3D max) { Place(min, max); }
  void Place(Math::Point3D min, Math::Point3D max)
  {
    m_Min = min;
    m_Max = max;
  }
  void DrawDebug() override { ++refreshes; }
  int refreshes = 0;
};

std::vector<std::unique_ptr<FixedBox>> Boxes(std::initializer_list<std::pair<float, float>> spans)
{
  std::vector<std::unique_ptr<FixedBox>> boxes;
  for (const auto& [from, to] : spans)
    boxes.push_back(std::make_unique<FixedBox>(Math::Point3D(from, 0, 0), Math::Point3D(to, 1, 1)));
  return boxes;
}

TEST(CubeTreeTest, TwoThousandCollidersInALineGiveTheBruteForcePairs)
{
  World world;
  std::vector<Collider*> colliders;
  for (int i = 0; i < 2000; ++i)
  {
    // Spheres of radius 0.6 one unit apart overlap their neighbours; every
    // seventh is larger and reaches two further.
    const float radius = i % 7 == 0 ? 2.1f : 0.6f;
    GameObject* object =
      world.Add({static_cast<float>(i), (i % 3) * 0.1f, 0}, Sphere(radius), false);
    colliders.push_back(object->GetComponent<ColliderSphere>());
  }
  CubeTree& tree = const_cast<CubeTree&>(world.GetPhysics().GetTree());
  tree.UpdateTree();
  const PairSet brute = BrutePairs(colliders);
  EXPECT_EQ(TreePairs(tree), brute);

  // After a step in which everything moved, the pairs still agree.
  for (std::size_t i = 0; i < colliders.size(); i += 3)
    TransformOf(colliders[i]->GetOwner()).m_Position.y += 1.5f;
  tree.UpdateTree();
  EXPECT_EQ(TreePairs(tree), BrutePairs(colliders));
}

TEST(CubeTreeTest, TouchingBoxesPairAndSeparatedOnesDoNot)
{
  auto boxes = Boxes({{0, 1}, {1, 2}, {2.001f, 3}});
  CubeTree tree;
  for (auto& box : boxes)
    tree.Insert(box.get());
  EXPECT_EQ(TreePairs(tree), (PairSet{Unordered(boxes[0].get(), boxes[1].get())}));
}

TEST(CubeTreeTest, EmptyAndSingleTreesGiveNoPairsButStillRefresh)
{
  CubeTree tree;
  EXPECT_TRUE(tree.QueryPairs().empty());
  tree.UpdateTree();
  auto boxes = Boxes({{0, 1}});
  tree.Insert(boxes[0].get());
  tree.UpdateTree();
  EXPECT_EQ(boxes[0]->refreshes, 1);
  EXPECT_TRUE(tree.QueryPairs().empty());
}

TEST(CubeTreeTest, ThreeMutuallyOverlappingCollidersGiveThreePairs)
{
  auto boxes = Boxes({{0, 2}, {1, 3}, {1.5f, 2.5f}});
  CubeTree tree;
  for (auto& box : boxes)
    tree.Insert(box.get());
  EXPECT_EQ(TreePairs(tree), BrutePairs({boxes[0].get(), boxes[1].get(), boxes[2].get()}));
  EXPECT_EQ(tree.QueryPairs().size(), 3u);
}

TEST(CubeTreeTest, RemovalReleasesNodesForReuse)
{
  auto boxes = Boxes({{0, 1}, {5, 6}});
  CubeTree tree;
  tree.Insert(boxes[0].get());
  tree.Remove(boxes[0].get());
  EXPECT_TRUE(tree.IsEmpty());
  tree.Insert(boxes[1].get());
  EXPECT_EQ(tree.GetNodeCount(), 1u) << "the released node is reused";

  tree.Insert(boxes[0].get());
  tree.Remove(boxes[1].get());
  ASSERT_FALSE(tree.IsEmpty());
  EXPECT_EQ(tree.GetNode(tree.GetRoot()).collider, boxes[0].get());
  EXPECT_EQ(tree.GetNode(tree.GetRoot()).parent, -1);
  tree.Remove(boxes[1].get()); // no leaf: nothing happens
  EXPECT_FALSE(tree.IsEmpty());
}

TEST(CubeTreeTest, LeavesAreReinsertedOnlyWhenTheyLeaveTheirBoxes)
{
  auto boxes = Boxes({{0, 1}, {3, 4}, {10, 11}});
  CubeTree tree;
  for (auto& box : boxes)
    tree.Insert(box.get());
  // Shrinking inside its box keeps the leaf's old box.
  boxes[1]->Place({3.2f, 0, 0}, {3.8f, 1, 1});
  tree.UpdateTree();
  EXPECT_TRUE(TreePairs(tree).empty());
  // Moving out of it re-inserts the leaf and finds its new neighbour at once.
  boxes[1]->Place({10.5f, 0, 0}, {11.5f, 1, 1});
  tree.UpdateTree();
  EXPECT_EQ(TreePairs(tree), (PairSet{Unordered(boxes[1].get(), boxes[2].get())}));
  for (auto& box : boxes)
    EXPECT_EQ(box->refreshes, 2);
}

TEST(CubeTreeTest, TreesDeeperThanAThousandLevelsAreQueriedWhole)
{
  // Nested boxes, each larger than the last, make a chain: the tree is never
  // rebalanced, so it grows as deep as the number of boxes.
  std::vector<std::unique_ptr<FixedBox>> boxes;
  CubeTree tree;
  for (int i = 1; i <= 1100; ++i)
  {
    const float h = static_cast<float>(i);
    boxes.push_back(std::make_unique<FixedBox>(Math::Point3D(-h, -h, -h), Math::Point3D(h, h, h)));
    tree.Insert(boxes.back().get());
  }
  ASSERT_GT(tree.GetHeight(), 1024);
  std::vector<Collider*> all;
  for (auto& box : boxes)
    all.push_back(box.get());
  EXPECT_EQ(TreePairs(tree), BrutePairs(all));
  tree.UpdateTree();
  for (auto& box : boxes)
    EXPECT_EQ(box->refreshes, 1);
}
}

namespace
{
// Checks the tree's links and boxes: children name their parent, every
// internal node has two children, and every box holds its children's boxes.
void ExpectConsistent(const CubeTree& tree, std::size_t leaves)
{
  if (tree.IsEmpty())
  {
    EXPECT_EQ(leaves, 0u);
    return;
  }
  EXPECT_EQ(tree.GetNode(tree.GetRoot()).parent, -1);
  std::size_t found = 0;
  std::vector<int> stack{tree.GetRoot()};
  while (!stack.empty())
  {
    const int index = stack.back();
    stack.pop_back();
    const CubeTree::Node& node = tree.GetNode(index);
    ASSERT_FALSE(node.released);
    if (node.IsLeaf())
    {
      ++found;
      ASSERT_NE(node.collider, nullptr);
      continue;
    }
    for (const int child : {node.child1, node.child2})
    {
      ASSERT_GE(child, 0);
      const CubeTree::Node& c = tree.GetNode(child);
      EXPECT_EQ(c.parent, index);
      EXPECT_TRUE(CubeTree::Contains(node, c.boxMin, c.boxMax));
      stack.push_back(child);
    }
  }
  EXPECT_EQ(found, leaves);
}

TEST(CubeTreeTest, RandomInsertionsRemovalsAndMovesKeepTheTreeWholeAndItsPairsRight)
{
  std::mt19937 random(2024);
  std::uniform_real_distribution<float> where(0.0f, 30.0f);
  std::uniform_real_distribution<float> extent(0.2f, 3.0f);
  std::uniform_int_distribution<int> action(0, 9);
  std::vector<std::unique_ptr<FixedBox>> boxes;
  std::vector<FixedBox*> inTree;
  CubeTree tree;
  auto place = [&](FixedBox& box) {
    const Math::Point3D min(where(random), where(random), where(random));
    box.Place(min, min + Math::Vector3D(extent(random), extent(random), extent(random)));
  };
  for (int step = 0; step < 3000; ++step)
  {
    const int what = action(random);
    if (what < 4 || inTree.size() < 2)
    {
      boxes.push_back(std::make_unique<FixedBox>(Math::Point3D(), Math::Point3D()));
      place(*boxes.back());
      tree.Insert(boxes.back().get());
      inTree.push_back(boxes.back().get());
    }
    else if (what < 6)
    {
      std::uniform_int_distribution<std::size_t> pick(0, inTree.size() - 1);
      const std::size_t i = pick(random);
      tree.Remove(inTree[i]);
      inTree.erase(inTree.begin() + static_cast<std::ptrdiff_t>(i));
    }
    else
    {
      for (FixedBox* box : inTree)
        if (action(random) < 3)
          place(*box);
      tree.UpdateTree();
    }
    if (step % 100 == 99)
    {
      ExpectConsistent(tree, inTree.size());
      EXPECT_EQ(TreePairs(tree), BrutePairs({inTree.begin(), inTree.end()})) << "step " << step;
    }
  }
}
}
