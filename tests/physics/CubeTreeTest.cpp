// The broad-phase tree: overlapping pairs, each once, compared with a
// brute-force check; insertion, removal and re-insertion of moved leaves.
#include "PhysicsTestSupport.h"

#include "graphics/DebugDraw.h"
#include "physics/ColliderAxisCube.h"
#include "physics/ColliderSphere.h"
#include "physics/CubeTree.h"

#include <algorithm>
#include <limits>
#include <random>
#include <set>

using namespace PhysicsTest;

namespace
{
using PairSet = std::set<std::pair<const Collider*, const Collider*>>;

// Puts the lower pointer first, so that (a, b) and (b, a) become the same set key. Without this a
// pair reported in the other order would count as a different one.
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
  // The comparisons are strict, so boxes that share a face overlap: for spans 0 to 1 and 1 to 2
  // the test 1 > 1 is false, and nothing separates them.
  return !(a.GetMin().x > b.GetMax().x || b.GetMin().x > a.GetMax().x ||
           a.GetMin().y > b.GetMax().y || b.GetMin().y > a.GetMax().y ||
           a.GetMin().z > b.GetMax().z || b.GetMin().z > a.GetMax().z);
}

// Starting j at i + 1 meets each pair once and never pairs a collider with itself. The cost is
// quadratic: 2000 colliders take 1,999,000 box tests.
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
    // Writes only the collider's own bounds. A tree that already holds the box keeps its old leaf
    // box until UpdateTree runs, so a test must update before it queries.
    m_Min = min;
    m_Max = max;
  }
  // Takes the place of the base class's refresh and leaves m_Min and m_Max alone, so bounds set by
  // Place survive an update. The tree calls it for its leaves during UpdateTree, which is what the
  // counter and the log observe.
  void DrawDebug() override
  {
    ++refreshes;
    if (log)
      log->push_back(this);
  }
  int refreshes = 0;
  // Where the refreshes are noted in order, when set.
  std::vector<const Collider*>* log = nullptr;
};

// Each span is a range on x, while y and z run from 0 to 1 for every box, so x alone decides
// whether two overlap. The boxes are held by pointer, so their addresses stay valid when the
// vector is returned.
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
  // Taken after UpdateTree, because BrutePairs reads the colliders' current bounds and both sides
  // must see the same ones.
  const PairSet brute = BrutePairs(colliders);
  EXPECT_EQ(TreePairs(tree), brute);

  // After a step in which everything moved, the pairs still agree.
  for (std::size_t i = 0; i < colliders.size(); i += 3)
    TransformOf(colliders[i]->GetOwner()).m_Position.y += 1.5f;
  // The moved spheres had y = 0, so a small one now spans 0.9 to 2.1 and clears its small
  // neighbours, whose tops are at 0.7 and 0.8. Pairs really change, and the brute-force set must
  // be computed again after this update.
  tree.UpdateTree();
  EXPECT_EQ(TreePairs(tree), BrutePairs(colliders));
}

TEST(CubeTreeTest, TouchingBoxesPairAndSeparatedOnesDoNot)
{
  // The first two boxes meet exactly at x = 1; the third starts 0.001 beyond the second. Leaf
  // boxes padded by more than that gap would report a second pair.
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
  // Exactly one: inserting does not refresh a collider, and an update does so even when the only
  // leaf is the root and there is nothing to pair.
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
  // States the number outright, so the test does not rest on BrutePairs alone: all three spans
  // share 1.5 to 2, which makes every one of the three possible pairs overlap.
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
  // The node count includes released slots. It would be 2 here if the second insertion had
  // appended a node instead of taking the freed one.
  EXPECT_EQ(tree.GetNodeCount(), 1u) << "the released node is reused";

  tree.Insert(boxes[0].get());
  tree.Remove(boxes[1].get());
  ASSERT_FALSE(tree.IsEmpty());
  // Two leaves hang under an internal root. Removing one must release that root as well and make
  // the remaining leaf the new root, with its parent link reset to -1.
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
  // The new span 10.5 to 11.5 lies outside the old leaf box and overlaps the third box, 10 to 11.
  // Had the leaf kept its old box, no pair would be found.
  EXPECT_EQ(TreePairs(tree), (PairSet{Unordered(boxes[1].get(), boxes[2].get())}));
  // Two updates give two refreshes for every box, whether it stayed, shrank or was re-inserted. A
  // re-inserted leaf must not be refreshed a second time.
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
    // Each new box goes to the child that grows least, which is the largest one so far. Box 3 has
    // volume 216: joining box 2 (64) costs 152, joining box 1 (8) costs 208, so it goes beside box
    // 2, and box 4 goes one level deeper again.
    tree.Insert(boxes.back().get());
  }
  // Guards the test's premise: if the insertion rule stopped producing a chain, the query below
  // would no longer exercise a deep tree.
  ASSERT_GT(tree.GetHeight(), 1024);
  std::vector<Collider*> all;
  for (auto& box : boxes)
    all.push_back(box.get());
  // All the boxes contain the origin, so every pair overlaps: 1100 * 1099 / 2 = 604,450 pairs, and
  // a query that dropped part of its pending nodes would come up short.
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
    // A reachable node that was released means a stale link. The walk stops here, because the
    // links of such a node cannot be followed with any meaning.
    ASSERT_FALSE(node.released);
    if (node.IsLeaf())
    {
      ++found;
      ASSERT_NE(node.collider, nullptr);
      continue;
    }
    for (const int child : {node.child1, node.child2})
    {
      // Checked before the index is used, so that a missing child is reported as a failure instead
      // of being looked up.
      ASSERT_GE(child, 0);
      const CubeTree::Node& c = tree.GetNode(child);
      EXPECT_EQ(c.parent, index);
      EXPECT_TRUE(CubeTree::Contains(node, c.boxMin, c.boxMax));
      stack.push_back(child);
    }
  }
  // The link checks only cover nodes that can be reached from the root. Comparing the count also
  // catches a leaf that was cut off from the tree.
  EXPECT_EQ(found, leaves);
}

TEST(CubeTreeTest, RandomInsertionsRemovalsAndMovesKeepTheTreeWholeAndItsPairsRight)
{
  // The fixed seed repeats the same run with a given standard library, so a failing step can be
  // reproduced. The distributions may give other numbers with another library.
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
    // Values 0 to 3 insert, 4 and 5 remove, 6 to 9 move and update. Insertions outnumber removals
    // two to one, so the tree keeps growing, and with fewer than two boxes the step inserts
    // whatever was drawn.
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
      // Each box has a 3 in 10 chance of being placed elsewhere. The update follows in the same
      // branch, so later steps never work on a tree that has yet to see these moves.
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

namespace
{
// The tree's rules written as plainly as they read, with a recursive
// descent that refits each box as it returns: what any faster form must
// match node for node (indices, links, boxes) and pair for pair (order).
class PlainTree
{
public:
  using Node = CubeTree::Node;

  void Insert(Collider* collider)
  {
    const int leaf = Allocate();
    nodes[static_cast<std::size_t>(leaf)].collider = collider;
    // The leaf needs its box before InsertLeaf, which compares costs computed from it.
    Refit(leaf);
    if (root == -1)
      root = leaf;
    else
      InsertLeaf(leaf);
  }

  void Remove(Collider* collider)
  {
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
      if (nodes[i].collider == collider && !nodes[i].released)
      {
        nodes[i].collider = nullptr;
        const int leaf = static_cast<int>(i);
        if (leaf == root)
        {
          root = -1;
          Release(leaf);
          return;
        }
        const int parent = Unlink(leaf);
        // The order matters: the free list is last in, first out, so the next allocation takes the
        // parent's slot and the one after it the leaf's. Swapping the two lines would change later
        // node indices. The boxes further up are not refitted and may stay larger than needed.
        Release(leaf);
        Release(parent);
        return;
      }
    }
  }

  void UpdateTree()
  {
    if (root == -1)
      return;
    if (At(root).IsLeaf())
    {
      At(root).collider->DrawDebug();
      Refit(root);
      return;
    }
    // The moved leaves are gathered first and re-inserted afterwards, since re-insertion changes
    // the very links that Collect is following.
    std::vector<int> moved;
    Collect(root, moved);
    for (const int leaf : moved)
    {
      // Only the old parent is released; the leaf keeps its index. InsertLeaf then allocates one
      // node and gets that slot back, so moving a leaf leaves the node count unchanged.
      Release(Unlink(leaf));
      At(leaf).parent = -1;
      Refit(leaf);
      InsertLeaf(leaf);
    }
  }

  std::vector<CubeTree::Pair> QueryPairs() const
  {
    std::vector<CubeTree::Pair> pairs;
    if (root == -1 || At(root).IsLeaf())
      return pairs;
    std::vector<int> stack{root};
    while (!stack.empty())
    {
      const int index = stack.back();
      stack.pop_back();
      if (!At(index).IsLeaf())
      {
        stack.push_back(At(index).child1);
        stack.push_back(At(index).child2);
        continue;
      }
      // The stack now holds just the subtrees not yet visited. Searching a copy of it finds this
      // leaf's partners among later leaves only, so each pair comes once. With two leaves, child 2
      // is popped first and finds child 1; child 1 then finds an empty stack.
      std::vector<int> rest = stack;
      while (!rest.empty())
      {
        const int other = rest.back();
        rest.pop_back();
        // Skipping an internal node drops its whole subtree, which is sound as long as each box
        // holds the boxes of its children.
        if (!CubeTree::Overlap(At(other), At(index)))
          continue;
        if (other == index || !At(other).IsLeaf())
        {
          rest.push_back(At(other).child1);
          rest.push_back(At(other).child2);
        }
        else
          pairs.emplace_back(At(other).collider, At(index).collider);
      }
    }
    return pairs;
  }

  std::vector<Node> nodes;
  int root = -1;

private:
  Node& At(int i) { return nodes[static_cast<std::size_t>(i)]; }
  const Node& At(int i) const { return nodes[static_cast<std::size_t>(i)]; }

  int Allocate()
  {
    if (!free.empty())
    {
      // Reuses the slot released last and resets it, so no old links or flags remain. When the
      // list is empty the vector grows instead and may move its nodes, so a reference from At must
      // not be held across a call to Allocate.
      const int i = free.back();
      free.pop_back();
      At(i) = Node();
      return i;
    }
    nodes.emplace_back();
    return static_cast<int>(nodes.size()) - 1;
  }
  void Release(int i)
  {
    At(i).released = true;
    At(i).collider = nullptr;
    free.push_back(i);
  }
  static float Volume(const Math::Point3D& min, const Math::Point3D& max)
  {
    return (max.x - min.x) * (max.y - min.y) * (max.z - min.z);
  }
  // The volume the child's box would gain by taking in the leaf. A unit cube joined by a unit cube
  // right beside it grows from 1 to 2, a cost of 1; a leaf already inside costs 0.
  float Cost(int child, const Node& leaf) const
  {
    const Node& c = At(child);
    const Math::Point3D min(std::min(c.boxMin.x, leaf.boxMin.x),
                            std::min(c.boxMin.y, leaf.boxMin.y),
                            std::min(c.boxMin.z, leaf.boxMin.z));
    const Math::Point3D max(std::max(c.boxMax.x, leaf.boxMax.x),
                            std::max(c.boxMax.y, leaf.boxMax.y),
                            std::max(c.boxMax.z, leaf.boxMax.z));
    return Volume(min, max) - Volume(c.boxMin, c.boxMax);
  }
  void Refit(int i)
  {
    Node& n = At(i);
    if (n.IsLeaf())
    {
      n.boxMin = n.collider->GetMin();
      n.boxMax = n.collider->GetMax();
      return;
    }
    const Node& a = At(n.child1);
    const Node& b = At(n.child2);
    // An internal box is built from its children's, so they must be refitted first. The argument
    // order counts too: std::min and std::max return the first argument when a comparison involves
    // a value that is not a number.
    n.boxMin = {std::min(a.boxMin.x, b.boxMin.x), std::min(a.boxMin.y, b.boxMin.y),
                std::min(a.boxMin.z, b.boxMin.z)};
    n.boxMax = {std::max(a.boxMax.x, b.boxMax.x), std::max(a.boxMax.y, b.boxMax.y),
                std::max(a.boxMax.z, b.boxMax.z)};
  }
  void InsertLeaf(int leaf)
  {
    if (At(root).IsLeaf())
    {
      const int p = Allocate();
      At(p).child1 = leaf;
      At(p).child2 = root;
      At(leaf).parent = p;
      At(root).parent = p;
      root = p;
    }
    else
    {
      const float cost1 = Cost(At(root).child1, At(leaf));
      const float cost2 = Cost(At(root).child2, At(leaf));
      // A tie goes to child 2. If either cost is not a number the comparison is false and the leaf
      // goes to child 1.
      InsertInto(leaf, root, cost2 <= cost1);
    }
    // InsertInto refits from the root's child downwards, so the root itself is left to be done
    // last, from boxes that are already right.
    Refit(root);
  }
  void InsertInto(int leaf, int parent, bool second)
  {
    int child = second ? At(parent).child2 : At(parent).child1;
    if (!At(child).IsLeaf())
    {
      const float cost1 = Cost(At(child).child1, At(leaf));
      const float cost2 = Cost(At(child).child2, At(leaf));
      InsertInto(leaf, child, cost2 <= cost1);
    }
    else
    {
      const int n = Allocate();
      At(n).parent = parent;
      At(n).child1 = leaf;
      At(n).child2 = child;
      At(leaf).parent = n;
      At(child).parent = n;
      (second ? At(parent).child2 : At(parent).child1) = n;
      // The refit below must reach the new node, which has no box of its own yet. Left as it was,
      // child would name the old leaf and read its collider's bounds again.
      child = n;
    }
    Refit(child);
  }
  // Puts the sibling in the parent's place and returns the parent, which the caller must release.
  // The leaf must not be the root, as it needs a parent and a sibling; its own parent link is left
  // as it was.
  int Unlink(int leaf)
  {
    const int parent = At(leaf).parent;
    const int sibling = At(parent).child1 == leaf ? At(parent).child2 : At(parent).child1;
    const int grand = At(parent).parent;
    At(sibling).parent = grand;
    if (grand == -1)
      root = sibling;
    else if (At(grand).child1 == parent)
      At(grand).child1 = sibling;
    else
      At(grand).child2 = sibling;
    return parent;
  }
  void Collect(int index, std::vector<int>& moved)
  {
    if (!At(index).IsLeaf())
    {
      Collect(At(index).child1, moved);
      Collect(At(index).child2, moved);
      return;
    }
    Collider* collider = At(index).collider;
    // The refresh comes before the bounds are read, so the test compares the new bounds with the
    // old leaf box. The order of the moved list is the order of re-insertion and so shapes the
    // tree.
    collider->DrawDebug();
    if (!CubeTree::Contains(At(index), collider->GetMin(), collider->GetMax()))
      moved.push_back(index);
  }

  std::vector<int> free;
};

// Node for node and pair for pair the same as the plain rules.
void ExpectSameTree(const CubeTree& tree, const PlainTree& plain, int step)
{
  ASSERT_EQ(tree.GetRoot(), plain.root) << "step " << step;
  ASSERT_EQ(tree.GetNodeCount(), plain.nodes.size()) << "step " << step;
  for (std::size_t i = 0; i < plain.nodes.size(); ++i)
  {
    const CubeTree::Node& expected = plain.nodes[i];
    const CubeTree::Node& actual = tree.GetNode(static_cast<int>(i));
    ASSERT_EQ(actual.released, expected.released) << "node " << i << ", step " << step;
    if (expected.released)
      continue;
    ASSERT_EQ(actual.parent, expected.parent) << "node " << i << ", step " << step;
    ASSERT_EQ(actual.child1, expected.child1) << "node " << i << ", step " << step;
    ASSERT_EQ(actual.child2, expected.child2) << "node " << i << ", step " << step;
    ASSERT_EQ(actual.collider, expected.collider) << "node " << i << ", step " << step;
    for (int axis = 0; axis < 3; ++axis)
    {
      // Compared exactly, without a tolerance: the same bounds combined by the same rules should
      // give the same floats, and a small difference could later send a leaf down another branch.
      ASSERT_EQ(actual.boxMin.Data()[axis], expected.boxMin.Data()[axis]) << "node " << i;
      ASSERT_EQ(actual.boxMax.Data()[axis], expected.boxMax.Data()[axis]) << "node " << i;
    }
  }
}

// Small moves, as bodies make them each step, and now and then an insertion,
// a removal or a jump: the tree stays the very tree of the plain rules.
TEST(CubeTreeTest, TheTreeIsNodeForNodeTheTreeOfThePlainRules)
{
  std::mt19937 random(99);
  std::uniform_real_distribution<float> where(0.0f, 40.0f);
  std::uniform_real_distribution<float> extent(0.3f, 2.0f);
  std::uniform_real_distribution<float> nudge(-0.2f, 0.2f);
  std::uniform_int_distribution<int> action(0, 19);
  std::vector<std::unique_ptr<FixedBox>> boxes;
  std::vector<FixedBox*> inTree;
  CubeTree tree;
  PlainTree plain;
  const auto add = [&] {
    const Math::Point3D min(where(random), where(random), where(random));
    boxes.push_back(std::make_unique<FixedBox>(
      min, min + Math::Vector3D(extent(random), extent(random), extent(random))));
    // Both trees hold the same collider, so node pointers can be compared directly and one Place
    // changes what both will read.
    tree.Insert(boxes.back().get());
    plain.Insert(boxes.back().get());
    inTree.push_back(boxes.back().get());
  };
  for (int i = 0; i < 400; ++i)
    add();
  ExpectSameTree(tree, plain, -1);
  for (int step = 0; step < 120; ++step)
  {
    const int what = action(random);
    if (what == 0)
      add();
    else if (what == 1 && inTree.size() > 2)
    {
      std::uniform_int_distribution<std::size_t> pick(0, inTree.size() - 1);
      const std::size_t i = pick(random);
      tree.Remove(inTree[i]);
      plain.Remove(inTree[i]);
      inTree.erase(inTree.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (FixedBox* box : inTree)
    {
      // Of 20 values, 0 to 11 nudge the box by at most 0.2 on each axis, 12 makes it jump while
      // keeping its size, and 13 to 19 leave it where it is.
      const int kind = action(random);
      if (kind < 12)
      {
        const Math::Vector3D by(nudge(random), nudge(random), nudge(random));
        box->Place(box->GetMin() + by, box->GetMax() + by);
      }
      else if (kind == 12)
      {
        const Math::Point3D min(where(random), where(random), where(random));
        box->Place(min, min + (box->GetMax() - box->GetMin()));
      }
    }
    tree.UpdateTree();
    plain.UpdateTree();
    ExpectSameTree(tree, plain, step);
    const std::vector<CubeTree::Pair> expected = plain.QueryPairs();
    const CubeTree::PairList& actual = tree.QueryPairs();
    ASSERT_EQ(actual.size(), expected.size()) << "step " << step;
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(actual[i], expected[i]) << "pair " << i << ", step " << step;
  }
}
}

namespace
{
// The leaves' colliders in the tree's depth-first order, child 1 first.
std::vector<const Collider*> DepthFirstColliders(const CubeTree& tree)
{
  std::vector<const Collider*> order;
  // The walk starts at the root without a check, so the tree must not be empty. Child 2 is pushed
  // before child 1 so that child 1 is popped first.
  std::vector<int> stack{tree.GetRoot()};
  while (!stack.empty())
  {
    const CubeTree::Node node = tree.GetNode(stack.back());
    stack.pop_back();
    if (node.IsLeaf())
    {
      order.push_back(node.collider);
      continue;
    }
    stack.push_back(node.child2);
    stack.push_back(node.child1);
  }
  return order;
}

// While the colliders' drawing is kept (a target that keeps everything, or
// the renderer's "Collision" channel switched on) they refresh, and so draw,
// in the tree's depth-first order; while it is not, the order does not show
// and each is still refreshed once.
TEST(CubeTreeTest, CollidersRefreshInTheTreesOrderWhileTheirDrawingIsKept)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<float> where(0.0f, 30.0f);
  std::vector<std::unique_ptr<FixedBox>> boxes;
  std::vector<const Collider*> log;
  CubeTree tree;
  for (int i = 0; i < 60; ++i)
  {
    const Math::Point3D min(where(random), where(random), where(random));
    boxes.push_back(std::make_unique<FixedBox>(min, min + Math::Vector3D(1.0f, 1.0f, 1.0f)));
    boxes.back()->log = &log;
    tree.Insert(boxes.back().get());
  }
  // Taken before the updates. The boxes never move in this test, so no leaf is re-inserted and
  // this order holds for all three updates.
  const std::vector<const Collider*> depthFirst = DepthFirstColliders(tree);
  ASSERT_EQ(depthFirst.size(), boxes.size());
  {
    RecordingDraw draw;
    tree.UpdateTree();
    EXPECT_EQ(log, depthFirst);
  }

  log.clear();
  tree.UpdateTree();
  std::vector<const Collider*> once = log;
  // Only the order is left open here. Sorting keeps duplicates, so a collider refreshed twice or
  // left out still makes the lists differ.
  std::sort(once.begin(), once.end());
  std::vector<const Collider*> all = depthFirst;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(once, all);

  Graphics::DebugDraw::DebugMode(true, Physics::kCollisionChannel);
  log.clear();
  tree.UpdateTree();
  EXPECT_EQ(log, depthFirst);
  // The channel switch and the stored drawing are shared by the whole process, so both are put
  // back for the tests that follow.
  Graphics::DebugDraw::DebugMode(false, Physics::kCollisionChannel);
  Graphics::DebugDraw::Get().ClearAll();
}
}

namespace
{
// A box that is not a number among many: the pairs and their order are
// still those of the plain rules (the grid is not used where a box does not
// hold its children's), and so are they once the box is whole again.
TEST(CubeTreeTest, ABoundThatIsNotANumberKeepsThePairsOfThePlainRules)
{
  std::mt19937 random(11);
  std::uniform_real_distribution<float> where(0.0f, 30.0f);
  std::vector<std::unique_ptr<FixedBox>> boxes;
  CubeTree tree;
  PlainTree plain;
  for (int i = 0; i < 400; ++i)
  {
    const Math::Point3D min(where(random), where(random), where(random));
    boxes.push_back(std::make_unique<FixedBox>(min, min + Math::Vector3D(1.5f, 1.5f, 1.5f)));
    tree.Insert(boxes.back().get());
    plain.Insert(boxes.back().get());
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  FixedBox& odd = *boxes[123];
  // Both corners are copied before the box is changed, because the second pass needs the original
  // minimum to make it whole again.
  const Math::Point3D min = odd.GetMin();
  const Math::Point3D max = odd.GetMax();
  for (const Math::Point3D& placed : {Math::Point3D(min.x, nan, min.z), min})
  {
    odd.Place(placed, max);
    tree.UpdateTree();
    plain.UpdateTree();
    const std::vector<CubeTree::Pair> expected = plain.QueryPairs();
    const CubeTree::PairList& actual = tree.QueryPairs();
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(actual[i], expected[i]) << "pair " << i;
  }
}
}
