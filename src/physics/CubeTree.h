#pragma once
#include "math/Point3D.h"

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
  const Node& GetNode(int index) const { return m_Nodes[static_cast<std::size_t>(index)]; }
  std::size_t GetNodeCount() const { return m_Nodes.size(); }
  // The depth of the deepest leaf (1 for a lone root); 0 when empty.
  int GetHeight() const;

  // Box helpers, shared with the tests.
  static bool Overlap(const Node& a, const Node& b);
  static bool Contains(const Node& box, const Math::Point3D& min, const Math::Point3D& max);

private:
  int AllocateNode();
  void ReleaseNode(int index);
  void InsertLeaf(int leaf);
  void InsertInto(int leaf, int parent, bool secondSide);
  void RemoveLeaf(int leaf);
  void UpdateNodeBox(int index);
  void CollectMoved(int index);
  void QueryLeaf(int leaf, std::vector<int>& stack);
  // Puts the sibling of a leaf in the place of their parent; returns the
  // parent, which is left for the caller to release.
  int Unlink(int leaf);
  // Unlinks a leaf and releases its parent; the leaf is left detached.
  void Detach(int leaf);
  // The cost of descending to a child: how much its box grows in volume.
  float Growth(int child, const Math::Point3D& min, const Math::Point3D& max) const;

  Node& At(int index) { return m_Nodes[static_cast<std::size_t>(index)]; }
  const Node& At(int index) const { return m_Nodes[static_cast<std::size_t>(index)]; }

  int m_Root = -1;
  PairList m_Pairs;
  float m_Margin = 0.0f;
  std::vector<int> m_Moved;
  std::vector<Node> m_Nodes;
  std::vector<int> m_Free;
  // Traversal stacks, kept to save allocations; they grow as deep as the
  // tree needs.
  std::vector<int> m_Stack;
  std::vector<int> m_LeafStack;
};
