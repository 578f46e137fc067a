// The quad tree: the node shapes the bottom-up build gives, placement by
// the per-frame push-down, slot reuse and the two queries.
#include "SceneTestSupport.h"

#include "graphics/DebugDraw.h"
#include "graphics/QuadTree.h"
#include "math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <algorithm>

using Graphics::QuadTree;

namespace
{
// A grid of 10 x 10 cells from the origin, 2 high.
void SetGrid(QuadTree& tree, int rows, int columns)
{
  tree.m_GridOrigin = Math::Point3D(0.0f, 0.0f, 0.0f);
  tree.m_CellSize = Math::Vector3D(10.0f, 2.0f, 10.0f);
  tree.m_Rows = rows;
  tree.m_Columns = columns;
}

int ChildCount(const QuadTree& tree, uint32_t node)
{
  const auto& children = tree.GetNode(node).Children;
  return static_cast<int>(std::count_if(children.begin(), children.end(),
                                        [](uint32_t child) { return child != QuadTree::kNone; }));
}

// A view-projection that sees the box from (-1000, -1000, -1000) to (1000, 1000, 1000).
Math::Matrix4x4 SeeEverything()
{
  return Math::MatrixOrthographicOffCenter(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f);
}
}

TEST(QuadTree, BuildGivesTheShapeOfEachGrid)
{
  struct Case
  {
    int rows, columns;
    uint32_t nodes;
    // Children of the root in child order (-1: absent), and of each of them.
    std::vector<int> rootChildren;
  };
  const Case cases[] = {
    // 16 leaves, 4 parents of 4, one root.
    {4, 4, 21, {4, 4, 4, 4}},
    // 9 leaves; a full parent, two parents of two and the corner leaf moved
    // up; a root over the four.
    {3, 3, 13, {4, 2, 2, 0}},
    // 2 x 5: one merge to a 1 x 3 level, whose first node is the root.
    {2, 5, 13, {0, 0, 0, 0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    QuadTree tree;
    SetGrid(tree, c.rows, c.columns);
    tree.Build();
    ASSERT_TRUE(tree.HasTree());
    EXPECT_EQ(tree.GetNodesInUse(), c.nodes);
    const auto& children = tree.GetNode(tree.GetRoot()).Children;
    for (int i = 0; i < 4; ++i)
    {
      ASSERT_NE(children[i], QuadTree::kNone);
      EXPECT_EQ(ChildCount(tree, children[i]), c.rootChildren[i]) << "child " << i;
      EXPECT_EQ(tree.GetNode(children[i]).Parent, tree.GetRoot());
    }
  }
  // In the 3 x 3 grid the parent of the last row pairs two columns
  // (children 0 and 2), the parent of the last column two rows (0 and 1).
  QuadTree tree;
  SetGrid(tree, 3, 3);
  tree.Build();
  const auto& root = tree.GetNode(tree.GetRoot());
  EXPECT_NE(tree.GetNode(root.Children[1]).Children[2], QuadTree::kNone);
  EXPECT_EQ(tree.GetNode(root.Children[1]).Children[1], QuadTree::kNone);
  EXPECT_NE(tree.GetNode(root.Children[2]).Children[1], QuadTree::kNone);
  EXPECT_EQ(tree.GetNode(root.Children[2]).Children[2], QuadTree::kNone);
  // The root spans the whole grid.
  EXPECT_FLOAT_EQ(root.Centre.x, 15.0f);
  EXPECT_FLOAT_EQ(root.HalfSize.z, 15.0f);
}

TEST(QuadTree, AGridWithoutRowsOrColumnsBuildsNoTree)
{
  for (auto shape : {std::make_pair(0, 4), std::make_pair(4, 0), std::make_pair(0, 0)})
  {
    QuadTree tree;
    SetGrid(tree, shape.first, shape.second);
    SceneTest::FakeDrawable drawable;
    tree.Insert(Math::Point3D(5.0f, 0.0f, 5.0f), Math::Vector3D(1.0f, 1.0f, 1.0f),
                Math::Quaternion(), &drawable);
    tree.Build();
    tree.Update();
    EXPECT_FALSE(tree.HasTree());
    EXPECT_TRUE(tree.GetObjectsInFrustum(Math::Frustum(SeeEverything())).empty());
    EXPECT_TRUE(tree.GetObjectsInRadius(Math::Point3D(5.0f, 0.0f, 5.0f), 100.0f).empty());
  }
}

TEST(QuadTree, EntriesWaitForTheBuildAndArePlacedByTheNextUpdate)
{
  QuadTree tree;
  SceneTest::FakeDrawable drawable(7);
  const uint32_t slot =
    tree.Insert(Math::Point3D(5.0f, 0.0f, 5.0f), Math::Vector3D(1.0f, 1.0f, 1.0f),
                Math::Quaternion(), &drawable);
  tree.Update();
  EXPECT_EQ(tree.GetEntry(slot).Node, QuadTree::kNone);

  SetGrid(tree, 4, 4);
  tree.Build();
  EXPECT_EQ(tree.GetEntry(slot).Node, QuadTree::kNone);
  tree.Update();
  // The leaf of row 0, column 0 is the first node of the pool.
  EXPECT_EQ(tree.GetEntry(slot).Node, 0u);
  const auto found = tree.GetObjectsInFrustum(Math::Frustum(SeeEverything()));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->Component, &drawable);

  // A rebuild queues the entry again; the next Update places it again.
  tree.Build();
  EXPECT_EQ(tree.GetEntry(slot).Node, QuadTree::kNone);
  tree.Update();
  EXPECT_EQ(tree.GetEntry(slot).Node, 0u);
}

TEST(QuadTree, ContainmentAllowsFivePercentOverTheNodesBox)
{
  struct Case
  {
    float size; // the entry's extent on x and z
    bool inLeaf;
  };
  // A leaf is 10 wide, its half size 5; 5 % of it is 0.25 on each side.
  const Case cases[] = {{9.0f, true}, {10.4f, true}, {10.6f, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.size);
    QuadTree tree;
    SetGrid(tree, 4, 4);
    tree.Build();
    SceneTest::FakeDrawable drawable;
    const uint32_t slot =
      tree.Insert(Math::Point3D(5.0f, 0.0f, 5.0f), Math::Vector3D(c.size, 1.0f, c.size),
                  Math::Quaternion(), &drawable);
    tree.Update();
    const uint32_t node = tree.GetEntry(slot).Node;
    EXPECT_EQ(ChildCount(tree, node) == 0, c.inLeaf);
  }
}

TEST(QuadTree, MovedEntriesAreReplacedAndFreedSlotsReusedOldestFirst)
{
  QuadTree tree;
  SetGrid(tree, 4, 4);
  tree.Build();
  SceneTest::FakeDrawable drawable;
  std::vector<uint32_t> slots;
  for (int i = 0; i < 8; ++i)
    slots.push_back(tree.Insert(Math::Point3D(5.0f, 0.0f, 5.0f), Math::Vector3D(1.0f, 1.0f, 1.0f),
                                Math::Quaternion(), &drawable));
  tree.Update();
  tree.Move(slots[0], Math::Point3D(35.0f, 0.0f, 35.0f), Math::Vector3D(1.0f, 1.0f, 1.0f),
            Math::Quaternion());
  tree.Update();
  EXPECT_EQ(tree.GetNode(tree.GetEntry(slots[0]).Node).Centre.x, 35.0f);
  EXPECT_EQ(tree.GetNode(tree.GetEntry(slots[1]).Node).Centre.x, 5.0f);

  // Moved and not yet placed again: no query finds it in its old node.
  tree.Move(slots[1], Math::Point3D(5.0f, 0.0f, 5.0f), Math::Vector3D(1.0f, 1.0f, 1.0f),
            Math::Quaternion());
  EXPECT_EQ(tree.GetObjectsInRadius(Math::Point3D(5.0f, 0.0f, 5.0f), 1.0f).size(), 6u);
  EXPECT_EQ(tree.GetObjectsInFrustum(Math::Frustum(SeeEverything())).size(), 7u);
  tree.Update();
  EXPECT_EQ(tree.GetObjectsInRadius(Math::Point3D(5.0f, 0.0f, 5.0f), 1.0f).size(), 7u);

  tree.Remove(3);
  tree.Remove(7);
  EXPECT_EQ(tree.GetObjectsInRadius(Math::Point3D(5.0f, 0.0f, 5.0f), 1.0f).size(), 5u);
  EXPECT_EQ(tree.Insert(Math::Point3D(), Math::Vector3D(), Math::Quaternion(), &drawable), 3u);
  EXPECT_EQ(tree.Insert(Math::Point3D(), Math::Vector3D(), Math::Quaternion(), &drawable), 7u);
  EXPECT_EQ(tree.Insert(Math::Point3D(), Math::Vector3D(), Math::Quaternion(), &drawable), 8u);
  // Slot 3 comes back into the node it left: it is listed once.
  tree.Move(3, Math::Point3D(5.0f, 0.0f, 5.0f), Math::Vector3D(1.0f, 1.0f, 1.0f),
            Math::Quaternion());
  tree.Update();
  EXPECT_EQ(tree.GetObjectsInRadius(Math::Point3D(5.0f, 0.0f, 5.0f), 1.0f).size(), 6u);
}

TEST(QuadTree, InvisibleEntriesAreFoundByRadiusButNotByFrustum)
{
  QuadTree tree;
  SetGrid(tree, 4, 4);
  tree.Build();
  SceneTest::FakeDrawable shown(1);
  SceneTest::FakeDrawable hidden(2);
  tree.Insert(Math::Point3D(5.0f, 0.0f, 5.0f), Math::Vector3D(1.0f, 1.0f, 1.0f), Math::Quaternion(),
              &shown);
  const uint32_t slot = tree.Insert(Math::Point3D(6.0f, 0.0f, 5.0f),
                                    Math::Vector3D(1.0f, 1.0f, 1.0f), Math::Quaternion(), &hidden);
  tree.SetVisible(slot, false);
  tree.Update();

  const auto visible = tree.GetObjectsInFrustum(Math::Frustum(SeeEverything()));
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0]->Component, &shown);
  const auto near = tree.GetObjectsInRadius(Math::Point3D(5.0f, 0.0f, 5.0f), 3.0f);
  ASSERT_EQ(near.size(), 2u);
  EXPECT_EQ(near[1], hidden.GetDrawableOwner());
}

TEST(QuadTree, RadiusQueryIsStrictAndTestsTheWholeNodeBox)
{
  QuadTree tree;
  SetGrid(tree, 4, 4);
  tree.Build();
  SceneTest::FakeDrawable corner(1);
  // Near the outer corner of the first leaf (box 0..10).
  tree.Insert(Math::Point3D(1.0f, 0.0f, 1.0f), Math::Vector3D(0.5f, 0.5f, 0.5f), Math::Quaternion(),
              &corner);
  tree.Update();
  struct Case
  {
    Math::Point3D centre;
    float radius;
    size_t found;
  };
  const Case cases[] = {
    {{1.0f, 0.0f, 4.0f}, 3.0f, 0}, // exactly at the radius: not within
    {{1.0f, 0.0f, 4.0f}, 3.01f, 1},
    // Outside the grid, within reach of the entry; a test against half the
    // node's half size (the box 2.5..7.5) would never enter the leaf.
    {{-1.0f, 0.0f, 1.0f}, 2.5f, 1},
    {{1.0f, 0.0f, 1.0f}, 0.0f, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tree.GetObjectsInRadius(c.centre, c.radius).size(), c.found)
      << c.centre.x << " " << c.centre.z << " r " << c.radius;
}

TEST(QuadTree, QueriesFindEntriesPastTheirLeafsEdgeAndOutsideTheGrid)
{
  QuadTree tree;
  SetGrid(tree, 4, 4);
  tree.Build();
  // Just past the first leaf's edge at x = 10, within its 5 % margin (up
  // to 10.25): it lives in that leaf, not in the next one.
  SceneTest::FakeDrawable edge(1);
  const uint32_t edgeSlot = tree.Insert(Math::Point3D(10.1f, 0.0f, 5.0f),
                                        Math::Vector3D(0.1f, 0.1f, 0.1f), Math::Quaternion(), &edge);
  // Wholly outside the grid: it stays in the root.
  SceneTest::FakeDrawable outside(2);
  const uint32_t outsideSlot =
    tree.Insert(Math::Point3D(-20.0f, 0.0f, 5.0f), Math::Vector3D(1.0f, 1.0f, 1.0f),
                Math::Quaternion(), &outside);
  // Mirrored (a negative scale), a row further: its box is 10.1..11.1 on x,
  // too wide for the margin of the leaf below x = 10, so it lives in the
  // leaf beside it.
  SceneTest::FakeDrawable mirrored(3);
  const uint32_t mirroredSlot =
    tree.Insert(Math::Point3D(10.6f, 0.0f, 15.0f), Math::Vector3D(-1.0f, 1.0f, -1.0f),
                Math::Quaternion(), &mirrored);
  tree.Update();
  EXPECT_EQ(tree.GetNode(tree.GetEntry(edgeSlot).Node).Centre.x, 5.0f);
  EXPECT_EQ(ChildCount(tree, tree.GetEntry(edgeSlot).Node), 0);
  EXPECT_EQ(tree.GetEntry(outsideSlot).Node, tree.GetRoot());
  EXPECT_EQ(tree.GetNode(tree.GetEntry(mirroredSlot).Node).Centre.x, 15.0f);

  struct Case
  {
    const char* what;
    Math::Point3D centre;
    float radius;
    const SceneTest::FakeDrawable* found;
  };
  const Case cases[] = {
    // 0.3 from the entry, 0.4 from its leaf's box.
    {"past the leaf's edge", {10.4f, 0.0f, 5.0f}, 0.35f, &edge},
    // Far from the root's box: the root's entries are looked at regardless.
    {"outside the grid", {-20.5f, 0.0f, 5.0f}, 1.0f, &outside},
    // 0.6 from the entry, 0.95 from the first leaf's grown box.
    {"mirrored", {11.2f, 0.0f, 15.0f}, 0.7f, &mirrored},
  };
  for (const Case& c : cases)
  {
    const auto near = tree.GetObjectsInRadius(c.centre, c.radius);
    ASSERT_EQ(near.size(), 1u) << c.what;
    EXPECT_EQ(near[0], c.found->GetDrawableOwner()) << c.what;
  }

  // A view of x from 10.08 to 11 sees the edge entry's box (10.05..10.15)
  // and the mirrored one, though it misses the first leaf's own box.
  const Math::Matrix4x4 sliver =
    Math::MatrixOrthographicOffCenter(10.08f, 11.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f);
  const auto seen = tree.GetObjectsInFrustum(Math::Frustum(sliver));
  std::vector<const Graphics::Drawable*> components;
  for (const QuadTree::Entry* entry : seen)
    components.push_back(entry->Component);
  EXPECT_NE(std::find(components.begin(), components.end(), &edge), components.end());
  EXPECT_NE(std::find(components.begin(), components.end(), &mirrored), components.end());
}

TEST(QuadTree, TheTwoByFiveRootKeepsWhatItsChildrenCannotHold)
{
  QuadTree tree;
  SetGrid(tree, 2, 5);
  tree.Build();
  SceneTest::FakeDrawable far(1);
  // Column 4 lies outside the root's children (the root covers columns 0 to 1).
  const uint32_t slot = tree.Insert(Math::Point3D(45.0f, 0.0f, 5.0f),
                                    Math::Vector3D(1.0f, 1.0f, 1.0f), Math::Quaternion(), &far);
  tree.Update();
  EXPECT_EQ(tree.GetEntry(slot).Node, tree.GetRoot());
  // The root is collected without a frustum test: a frustum far away still returns it.
  const Math::Matrix4x4 elsewhere =
    Math::MatrixOrthographicOffCenter(5000.0f, 5001.0f, 5000.0f, 5001.0f, -1.0f, 1.0f);
  EXPECT_EQ(tree.GetObjectsInFrustum(Math::Frustum(elsewhere)).size(), 1u);
}

TEST(QuadTree, UpdateDrawsTheNodesOnTheirDepthChannels)
{
  Graphics::DebugDraw& draw = Graphics::DebugDraw::Get();
  Graphics::DebugDraw::DebugMode(true, "QuadTree0");
  Graphics::DebugDraw::DebugMode(true, "QuadTree2");
  QuadTree tree;
  SetGrid(tree, 4, 4);
  tree.Build();
  tree.Update();
  EXPECT_EQ(draw.GetChannels().at("QuadTree0").Wireframes.size(), 1u);
  EXPECT_EQ(draw.GetChannels().at("QuadTree2").Wireframes.size(), 16u);
  EXPECT_TRUE(draw.GetChannels().at("QuadTree1").Wireframes.empty());
  // The root's box: twice its half size, at its centre.
  const Math::Matrix4x4& world = draw.GetChannels().at("QuadTree0").Wireframes[0].World;
  EXPECT_FLOAT_EQ(world.m[0][0], 40.0f);
  EXPECT_FLOAT_EQ(world.m[3][0], 20.0f);
  draw.ClearAll();
  Graphics::DebugDraw::DebugMode(false, "QuadTree0");
  Graphics::DebugDraw::DebugMode(false, "QuadTree2");
}
