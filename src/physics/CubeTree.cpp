#include "physics/CubeTree.h"

#include "physics/Collider.h"

#include <algorithm>

namespace
{
float Volume(const Math::Point3D& min, const Math::Point3D& max)
{
  return (max.x - min.x) * (max.y - min.y) * (max.z - min.z);
}

Math::Point3D Min(const Math::Point3D& a, const Math::Point3D& b)
{
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Math::Point3D Max(const Math::Point3D& a, const Math::Point3D& b)
{
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
}

bool CubeTree::Overlap(const Node& a, const Node& b)
{
  return !(a.boxMin.x > b.boxMax.x || b.boxMin.x > a.boxMax.x || a.boxMin.y > b.boxMax.y ||
           b.boxMin.y > a.boxMax.y || a.boxMin.z > b.boxMax.z || b.boxMin.z > a.boxMax.z);
}

bool CubeTree::Contains(const Node& box, const Math::Point3D& min, const Math::Point3D& max)
{
  return max.x <= box.boxMax.x && max.y <= box.boxMax.y && max.z <= box.boxMax.z &&
         min.x >= box.boxMin.x && min.y >= box.boxMin.y && min.z >= box.boxMin.z;
}

int CubeTree::AllocateNode()
{
  if (!m_Free.empty())
  {
    const int index = m_Free.back();
    m_Free.pop_back();
    At(index) = Node();
    return index;
  }
  m_Nodes.emplace_back();
  return static_cast<int>(m_Nodes.size()) - 1;
}

void CubeTree::ReleaseNode(int index)
{
  At(index).released = true;
  At(index).collider = nullptr;
  m_Free.push_back(index);
}

void CubeTree::UpdateNodeBox(int index)
{
  Node& node = At(index);
  if (node.IsLeaf())
  {
    if (!node.collider)
      return;
    const Math::Vector3D margin(m_Margin, m_Margin, m_Margin);
    node.boxMax = node.collider->GetMax() + margin;
    node.boxMin = node.collider->GetMin() - margin;
    return;
  }
  const Node& a = At(node.child1);
  const Node& b = At(node.child2);
  node.boxMin = Min(a.boxMin, b.boxMin);
  node.boxMax = Max(a.boxMax, b.boxMax);
}

float CubeTree::Growth(int child, const Math::Point3D& min, const Math::Point3D& max) const
{
  const Node& c = At(child);
  return Volume(Min(c.boxMin, min), Max(c.boxMax, max)) - Volume(c.boxMin, c.boxMax);
}

void CubeTree::Insert(Collider* collider)
{
  const int leaf = AllocateNode();
  At(leaf).collider = collider;
  UpdateNodeBox(leaf);
  if (m_Root == -1)
    m_Root = leaf;
  else
    InsertLeaf(leaf);
}

void CubeTree::InsertLeaf(int leaf)
{
  if (m_Root == -1)
  {
    At(leaf).parent = -1;
    m_Root = leaf;
    return;
  }
  if (At(m_Root).IsLeaf())
  {
    const int root = m_Root;
    const int parent = AllocateNode();
    At(parent).child1 = leaf;
    At(parent).child2 = root;
    At(leaf).parent = parent;
    At(root).parent = parent;
    m_Root = parent;
  }
  else
  {
    const Math::Point3D min = At(leaf).boxMin;
    const Math::Point3D max = At(leaf).boxMax;
    const float cost1 = Growth(At(m_Root).child1, min, max);
    const float cost2 = Growth(At(m_Root).child2, min, max);
    InsertInto(leaf, m_Root, cost2 <= cost1);
  }
  UpdateNodeBox(m_Root);
}

void CubeTree::InsertInto(int leaf, int parent, bool secondSide)
{
  // Descends iteratively to the leaf to pair with, then refits every box
  // from the new node back up to (not including) the starting node, which
  // is what refitting each level as a recursion returns would do.
  const Math::Point3D min = At(leaf).boxMin;
  const Math::Point3D max = At(leaf).boxMax;
  const int top = parent;
  int node = -1;
  for (;;)
  {
    const int child = secondSide ? At(parent).child2 : At(parent).child1;
    if (At(child).IsLeaf())
    {
      node = AllocateNode();
      At(node).parent = parent;
      At(node).child1 = leaf;
      At(node).child2 = child;
      At(leaf).parent = node;
      At(child).parent = node;
      (secondSide ? At(parent).child2 : At(parent).child1) = node;
      break;
    }
    const float cost1 = Growth(At(child).child1, min, max);
    const float cost2 = Growth(At(child).child2, min, max);
    parent = child;
    secondSide = cost2 <= cost1;
  }
  for (; node != top; node = At(node).parent)
    UpdateNodeBox(node);
}

void CubeTree::Remove(Collider* collider)
{
  for (std::size_t i = 0; i < m_Nodes.size(); ++i)
  {
    Node& node = m_Nodes[i];
    if (node.collider == collider && !node.released)
    {
      node.collider = nullptr;
      RemoveLeaf(static_cast<int>(i));
      return;
    }
  }
}

int CubeTree::Unlink(int leaf)
{
  const int parent = At(leaf).parent;
  const int sibling = At(parent).child1 == leaf ? At(parent).child2 : At(parent).child1;
  const int grand = At(parent).parent;
  At(sibling).parent = grand;
  if (grand == -1)
    m_Root = sibling;
  else if (At(grand).child1 == parent)
    At(grand).child1 = sibling;
  else
    At(grand).child2 = sibling;
  return parent;
}

void CubeTree::Detach(int leaf)
{
  ReleaseNode(Unlink(leaf));
  At(leaf).parent = -1;
}

void CubeTree::RemoveLeaf(int leaf)
{
  if (leaf == m_Root)
  {
    m_Root = -1;
    ReleaseNode(leaf);
    return;
  }
  const int parent = Unlink(leaf);
  // The leaf first, then its parent, so that the parent is reused first.
  ReleaseNode(leaf);
  ReleaseNode(parent);
}

void CubeTree::UpdateTree()
{
  if (m_Root == -1)
    return;
  if (At(m_Root).IsLeaf())
  {
    if (Collider* collider = At(m_Root).collider)
      collider->DrawDebug();
    UpdateNodeBox(m_Root);
    return;
  }
  m_Moved.clear();
  CollectMoved(m_Root);
  for (const int leaf : m_Moved)
  {
    Detach(leaf);
    UpdateNodeBox(leaf);
    InsertLeaf(leaf);
  }
  m_Moved.clear();
}

void CubeTree::CollectMoved(int root)
{
  // Depth first, child 1's subtree before child 2's.
  std::vector<int>& stack = m_Stack;
  stack.clear();
  stack.push_back(root);
  while (!stack.empty())
  {
    const int index = stack.back();
    stack.pop_back();
    const Node& node = At(index);
    if (!node.IsLeaf())
    {
      stack.push_back(node.child2);
      stack.push_back(node.child1);
      continue;
    }
    Collider* collider = node.collider;
    if (!collider)
      continue;
    collider->DrawDebug();
    if (!Contains(At(index), collider->GetMin(), collider->GetMax()))
      m_Moved.push_back(index);
  }
}

CubeTree::PairList& CubeTree::QueryPairs()
{
  m_Pairs.clear();
  if (m_Root == -1 || At(m_Root).IsLeaf())
    return m_Pairs;
  std::vector<int>& stack = m_Stack;
  stack.clear();
  stack.push_back(m_Root);
  while (!stack.empty())
  {
    const int index = stack.back();
    stack.pop_back();
    const Node& node = At(index);
    if (!node.IsLeaf())
    {
      stack.push_back(node.child1);
      stack.push_back(node.child2);
      continue;
    }
    // The stack now holds exactly the subtrees not visited yet.
    m_LeafStack.assign(stack.begin(), stack.end());
    QueryLeaf(index, m_LeafStack);
  }
  return m_Pairs;
}

void CubeTree::QueryLeaf(int leaf, std::vector<int>& stack)
{
  const Node& target = At(leaf);
  while (!stack.empty())
  {
    const int index = stack.back();
    stack.pop_back();
    if (index < 0)
      continue;
    const Node& node = At(index);
    if (!Overlap(node, target))
      continue;
    if (index == leaf || !node.IsLeaf())
    {
      stack.push_back(node.child1);
      stack.push_back(node.child2);
    }
    else
      m_Pairs.emplace_back(node.collider, target.collider);
  }
}

int CubeTree::GetHeight() const
{
  if (m_Root == -1)
    return 0;
  int height = 0;
  std::vector<std::pair<int, int>> stack{{m_Root, 1}};
  while (!stack.empty())
  {
    const auto [index, depth] = stack.back();
    stack.pop_back();
    height = std::max(height, depth);
    const Node& node = At(index);
    if (!node.IsLeaf())
    {
      stack.emplace_back(node.child1, depth + 1);
      stack.emplace_back(node.child2, depth + 1);
    }
  }
  return height;
}
