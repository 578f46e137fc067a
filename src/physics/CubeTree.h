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
//
// The array is kept as parallel arrays of the same length: what descents
// and queries read of every node they pass (its children and its box, 32
// bytes, two nodes to a cache line), the parents, the colliders and the
// released marks, so that the re-insertions of a step of thousands of moved
// leaves stay in cache.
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
  // The node at the index, gathered from the two arrays.
  Node GetNode(int index) const;
  std::size_t GetNodeCount() const { return m_Boxes.size(); }
  // The depth of the deepest leaf (1 for a lone root); 0 when empty.
  int GetHeight() const;

  // Box helpers, shared with the tests.
  static bool Overlap(const Node& a, const Node& b);
  static bool Contains(const Node& box, const Math::Point3D& min, const Math::Point3D& max);

private:
  // What a descent or a query reads of a node.
  struct alignas(32) Box
  {
    int child1 = -1;
    int child2 = -1;
    Math::Point3D min{0.0f, 0.0f, 0.0f};
    Math::Point3D max{0.0f, 0.0f, 0.0f};

    bool IsLeaf() const { return child1 == -1; }
  };
  static_assert(sizeof(Math::Point3D) == 3 * sizeof(float), "a box is 32 bytes");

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
  static float Growth(const Box& child, const Math::Point3D& min, const Math::Point3D& max);

  Box& BoxAt(int index) { return m_Boxes[static_cast<std::size_t>(index)]; }
  const Box& BoxAt(int index) const { return m_Boxes[static_cast<std::size_t>(index)]; }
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
  // The node array, in parts: what descents read, then the rest.
  std::vector<Box> m_Boxes;
  std::vector<int> m_Parents;
  std::vector<Collider*> m_Colliders;
  std::vector<unsigned char> m_Released;
  std::vector<int> m_Free;
  // Traversal stacks and the path of a descent, kept to save allocations;
  // they grow as deep as the tree needs.
  std::vector<int> m_Stack;
  std::vector<int> m_LeafStack;
  std::vector<int> m_Path;
};
