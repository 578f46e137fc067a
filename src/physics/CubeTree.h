#pragma once
#include "math/Point3D.h"
#include "physics/GridPairs.h"
#include "physics/LargePageAllocator.h"

#include <unordered_map>
#include <utility>
#include <vector>

class Collider;

// The broad phase: a tree of axis-aligned boxes over the non-plane colliders
// of one space.  Each leaf holds one collider and a box around its bounds;
// each internal node has two children and a box around both.  Nodes live in
// one array and name each other by index; released nodes are reused last in,
// first out.  The tree is never rebalanced: its shape follows the order of
// insertions, each new leaf descending towards the child whose box grows
// least in volume.
//
// The array is kept as parallel arrays of the same length.  What descents
// and queries read lives in one 64-byte line per internal node: the boxes of
// its two children side by side, axis by axis, with their volumes and the
// children's indices, so that choosing a child at a level reads a single
// line (and the two costs are worked out together).  A node's own box is
// thus kept in its parent's line (the root's apart); parents, colliders and
// released marks are kept beside it.
class CubeTree
{
public:
  using Pair = std::pair<Collider*, Collider*>;
  using PairList = std::vector<Pair>;

  struct Node
  {
    int parent = -1;
    int child1 = -1;
    int child2 = -1;
    Math::Point3D boxMax{0.0f, 0.0f, 0.0f};
    Math::Point3D boxMin{0.0f, 0.0f, 0.0f};
    Collider* collider = nullptr;
    bool released = false;

    bool IsLeaf() const { return child1 == -1; }
  };

  // Adds a leaf for the collider with its current bounds.
  void Insert(Collider* collider);
  // Removes the collider's leaf; nothing when it has none.
  void Remove(Collider* collider);
  // Refreshes every collider's bounds (Collider::DrawDebug) and re-inserts
  // the leaves whose colliders left their boxes.
  void UpdateTree();
  // Every pair of leaves whose boxes overlap (touching counts), each
  // unordered pair once.  The list stays valid, and may be appended to,
  // until the next query.
  PairList& QueryPairs();

  bool IsEmpty() const { return m_Root == -1; }
  int GetRoot() const { return m_Root; }
  // The node at the index, gathered from the arrays.
  Node GetNode(int index) const;
  std::size_t GetNodeCount() const { return m_Lines.size(); }
  // The depth of the deepest leaf (1 for a lone root); 0 when empty.
  int GetHeight() const;

  // Box helpers, shared with the tests.
  static bool Overlap(const Node& a, const Node& b);
  static bool Contains(const Node& box, const Math::Point3D& min, const Math::Point3D& max);

private:
  // A box by its corners.
  struct Bounds
  {
    Math::Point3D min;
    Math::Point3D max;
  };
  // What a descent or a query reads of a node: the boxes of its children
  // (child 1 in the first of each pair, child 2 in the second), their
  // volumes and the children.  A child is named by a code: its index times
  // two, plus one when it is a leaf; a leaf's own children are -1.
  struct alignas(64) Line
  {
    float minX[2] = {0.0f, 0.0f};
    float minY[2] = {0.0f, 0.0f};
    float minZ[2] = {0.0f, 0.0f};
    float maxX[2] = {0.0f, 0.0f};
    float maxY[2] = {0.0f, 0.0f};
    float maxZ[2] = {0.0f, 0.0f};
    float volume[2] = {0.0f, 0.0f};
    int child[2] = {-1, -1};
  };
  static_assert(sizeof(Line) == 64, "a line is one cache line");

  // Picks the side a leaf's box descends to at a node.
  class Chooser;
  // Tests a leaf's box against both children's boxes of a node.
  class Overlapper;

  static int Code(int index, bool leaf) { return index * 2 + (leaf ? 1 : 0); }
  static int IndexOf(int code) { return code < 0 ? -1 : code >> 1; }
  static bool IsLeafCode(int code) { return (code & 1) != 0; }
  // The very same corners, bit for bit.
  static bool SameBox(const Bounds& a, const Bounds& b);

  int AllocateNode();
  void ReleaseNode(int index);
  bool IsLeaf(int index) const { return LineAt(index).child[0] == -1; }
  // The box of a leaf's collider, enlarged by the margin.
  Bounds LeafBox(const Collider& collider) const;
  // A node's own box: in its parent's line, or the root's.
  Bounds BoxOf(int index) const;
  Bounds SlotBox(int index, int side) const;
  void SetSlot(int index, int side, const Bounds& box);
  // The union of a node's children's boxes (child 1's corner first).
  Bounds UnionOf(int index) const;
  // Which side of its parent a node is on.
  int SideOf(int index) const;
  // Inserts a leaf; `near`, when not -1, is a node the leaf is likely to be
  // paired with again (its sibling before it left its box), whose way from
  // the root is tried first.
  void InsertLeaf(int leaf, const Bounds& box, int near = -1);
  void InsertInto(int leaf, const Bounds& box, int parent, int side, int near);
  // Follows the way from the child of `parent` on `side` down to `near` for
  // as long as the leaf's choices agree with it, listing the internal nodes
  // it passes in the descent's path, and moves `parent` and `side` to where
  // the descent goes on; false (and nothing moved) when the way does not
  // start there.
  bool FollowGuess(const Chooser& chooser, int& parent, int& side, int near);
  void RemoveLeaf(int leaf);
  void UpdateNodeBox(int index);
  void CollectMoved();
  // CollectMoved's refresh when the colliders' drawing is not kept.
  void RefreshInMemoryOrder();
  // Reads the node array through once, so that it is in the cache.
  void WarmLines() const;
  // Visits every node below the root in the order of the pair query: depth
  // first, child 2's subtree before child 1's.  `leaf(index, box, stack)`
  // runs for each leaf, the stack then holding (by parent and side) the
  // subtrees not visited yet; `internal(index, box)` for each internal node,
  // and a false from it ends the visit, which then returns false.
  template <class Leaf, class Internal>
  bool VisitInQueryOrder(Leaf&& leaf, Internal&& internal);
  // Lists the pairs through a grid of the leaves' boxes, in the order of the
  // leaf-by-leaf query; false, with nothing listed, when a box does not hold
  // its children's boxes (a bound that is not a number) or the boxes do not
  // suit a grid.
  bool QueryByGrid();
  // Whether a box holds both children's boxes of a line (touching counts).
  static bool HoldsBoth(const Bounds& box, const Line& line);
  // Trees with fewer leaves are queried leaf by leaf.
  static constexpr std::size_t kGridLeaves = 256;
  // Pairs the leaf with the overlapping leaves below the stack's entries.
  void QueryLeaf(int leaf, const Bounds& box, const std::vector<int>& stack);
  // Puts the sibling of a leaf in the place of their parent; returns the
  // parent, which is left for the caller to release.
  int Unlink(int leaf);
  // Unlinks a leaf and releases its parent; the leaf is left detached.
  void Detach(int leaf);

  Line& LineAt(int index) { return m_Lines[static_cast<std::size_t>(index)]; }
  const Line& LineAt(int index) const { return m_Lines[static_cast<std::size_t>(index)]; }
  int& ParentOf(int index) { return m_Parents[static_cast<std::size_t>(index)]; }
  int ParentOf(int index) const { return m_Parents[static_cast<std::size_t>(index)]; }
  Collider*& ColliderOf(int index) { return m_Colliders[static_cast<std::size_t>(index)]; }
  Collider* ColliderOf(int index) const { return m_Colliders[static_cast<std::size_t>(index)]; }

  int m_Root = -1;
  PairList m_Pairs;
  float m_Margin = 0.0f;
  std::vector<int> m_Moved;
  // The fresh bounds of each moved leaf, read from its collider once.
  std::vector<std::pair<Math::Point3D, Math::Point3D>> m_MovedBounds;
  // The root's box (the other boxes are in their parents' lines).
  Bounds m_RootBox;
  // The node array, in parts: what descents read, then the rest.
  std::vector<Line, Physics::LargePageAllocator<Line>> m_Lines;
  std::vector<int> m_Parents;
  std::vector<Collider*> m_Colliders;
  std::vector<unsigned char> m_Released;
  // Set on a node whose box may be larger than the union of its children's
  // (a removal below it replaced one of them); cleared when it is refitted.
  std::vector<unsigned char> m_Stale;
  std::vector<int> m_Free;
  // Traversal stacks and the path of a descent (each node with its side
  // in its parent), kept to save allocations; they grow as deep as the
  // tree needs.  Stack entries name a child by its parent and side, as
  // parent * 2 + side, since its box is in its parent's line.
  std::vector<int> m_Stack;
  // The children still to visit below an entry of a leaf's query, by code.
  std::vector<int> m_Below;
  // The grid query: the leaves' boxes and indices in query order, and the grid.
  std::vector<GridPairs::Box> m_GridBoxes;
  std::vector<int> m_GridLeaves;
  GridPairs m_Grid;
  // A leaf of a refresh: its index and its box as the refresh found it.
  struct LeafRecord
  {
    int index;
    Bounds box;
  };
  // The leaves of a refresh, in depth-first order.
  std::vector<LeafRecord> m_LeafRecords;
  // The leaves in the order of their colliders' addresses (valid until a
  // leaf is added or removed), and each leaf's fresh bounds by index.
  std::vector<int> m_ByAddress;
  bool m_ByAddressValid = false;
  std::vector<Bounds> m_Fresh;
  std::vector<std::pair<int, int>> m_Path;
  // The way up from a guessed node, bottom first.
  std::vector<int> m_Guess;
  // What WarmLines read, kept so that the reading is not left out.
  mutable int m_Warmth = 0;
  // The leaf of each collider in the tree, so that a removal need not
  // search the node array (removing a level's colliders one by one would
  // cost the square of their number).  A collider inserted a second time
  // without its removal has two leaves: the searches in index order then
  // take over until the tree is empty again.
  std::unordered_map<const Collider*, int> m_LeafOf;
  bool m_LeavesShared = false;
};
