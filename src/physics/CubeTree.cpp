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

bool BoxesOverlap(const Math::Point3D& aMin, const Math::Point3D& aMax, const Math::Point3D& bMin,
                  const Math::Point3D& bMax)
{
  return !(aMin.x > bMax.x || bMin.x > aMax.x || aMin.y > bMax.y || bMin.y > aMax.y ||
           aMin.z > bMax.z || bMin.z > aMax.z);
}

bool BoxContains(const Math::Point3D& boxMin, const Math::Point3D& boxMax, const Math::Point3D& min,
                 const Math::Point3D& max)
{
  return max.x <= boxMax.x && max.y <= boxMax.y && max.z <= boxMax.z && min.x >= boxMin.x &&
         min.y >= boxMin.y && min.z >= boxMin.z;
}
}

bool CubeTree::Overlap(const Node& a, const Node& b)
{
  return BoxesOverlap(a.boxMin, a.boxMax, b.boxMin, b.boxMax);
}

bool CubeTree::Contains(const Node& box, const Math::Point3D& min, const Math::Point3D& max)
{
  return BoxContains(box.boxMin, box.boxMax, min, max);
}

CubeTree::Node CubeTree::GetNode(int index) const
{
  const Box& box = BoxAt(index);
  Node node;
  node.parent = ParentOf(index);
  node.child1 = box.child1;
  node.child2 = box.child2;
  node.boxMax = box.max;
  node.boxMin = box.min;
  node.collider = ColliderOf(index);
  node.released = m_Released[static_cast<std::size_t>(index)] != 0;
  return node;
}

int CubeTree::AllocateNode()
{
  if (!m_Free.empty())
  {
    const int index = m_Free.back();
    m_Free.pop_back();
    BoxAt(index) = Box();
    ParentOf(index) = -1;
    ColliderOf(index) = nullptr;
    m_Released[static_cast<std::size_t>(index)] = 0;
    return index;
  }
  m_Boxes.emplace_back();
  m_Parents.push_back(-1);
  m_Colliders.push_back(nullptr);
  m_Released.push_back(0);
  return static_cast<int>(m_Boxes.size()) - 1;
}

void CubeTree::ReleaseNode(int index)
{
  m_Released[static_cast<std::size_t>(index)] = 1;
  ColliderOf(index) = nullptr;
  m_Free.push_back(index);
}

void CubeTree::UpdateNodeBox(int index)
{
  Box& box = BoxAt(index);
  if (box.IsLeaf())
  {
    const Collider* collider = ColliderOf(index);
    if (!collider)
      return;
    const Math::Vector3D margin(m_Margin, m_Margin, m_Margin);
    box.max = collider->GetMax() + margin;
    box.min = collider->GetMin() - margin;
    return;
  }
  const Box& a = BoxAt(box.child1);
  const Box& b = BoxAt(box.child2);
  box.min = Min(a.min, b.min);
  box.max = Max(a.max, b.max);
}

inline float CubeTree::Growth(const Box& child, const Math::Point3D& min, const Math::Point3D& max)
{
  return Volume(Min(child.min, min), Max(child.max, max)) - Volume(child.min, child.max);
}

void CubeTree::Insert(Collider* collider)
{
  const int leaf = AllocateNode();
  ColliderOf(leaf) = collider;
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
    ParentOf(leaf) = -1;
    m_Root = leaf;
    return;
  }
  if (BoxAt(m_Root).IsLeaf())
  {
    const int root = m_Root;
    const int parent = AllocateNode();
    BoxAt(parent).child1 = leaf;
    BoxAt(parent).child2 = root;
    ParentOf(leaf) = parent;
    ParentOf(root) = parent;
    m_Root = parent;
  }
  else
  {
    const Box& root = BoxAt(m_Root);
    const Math::Point3D min = BoxAt(leaf).min;
    const Math::Point3D max = BoxAt(leaf).max;
    const float cost1 = Growth(BoxAt(root.child1), min, max);
    const float cost2 = Growth(BoxAt(root.child2), min, max);
    InsertInto(leaf, m_Root, cost2 <= cost1);
  }
  UpdateNodeBox(m_Root);
}

void CubeTree::InsertInto(int leaf, int parent, bool secondSide)
{
  // Descends iteratively to the leaf to pair with, keeping the path, then
  // refits every box on it from the new node back up to (not including) the
  // starting node, which is what refitting each level as a recursion
  // returns would do.  Only the compact part of the node array is read on
  // the way down, two levels at a time: the costs of the grandchildren are
  // worked out beside those of the children, so that the choice at the next
  // level need not wait for this one's (the costs are the same either way).
  const Box* boxes = m_Boxes.data();
  const Math::Point3D min = boxes[leaf].min;
  const Math::Point3D max = boxes[leaf].max;
  // A node to compute a cost on when a leaf has no children; never chosen.
  const auto firstChild = [](const Box& box) { return box.IsLeaf() ? 0 : box.child1; };
  const auto secondChild = [](const Box& box) { return box.IsLeaf() ? 0 : box.child2; };
  std::vector<int>& path = m_Path;
  path.clear();
  int child = -1;
  for (;;)
  {
    child = secondSide ? boxes[parent].child2 : boxes[parent].child1;
    const Box& node = boxes[child];
    if (node.IsLeaf())
      break;
    const Box& a = boxes[node.child1];
    const Box& b = boxes[node.child2];
    const float cost1 = Growth(a, min, max);
    const float cost2 = Growth(b, min, max);
    const float costA1 = Growth(boxes[firstChild(a)], min, max);
    const float costA2 = Growth(boxes[secondChild(a)], min, max);
    const float costB1 = Growth(boxes[firstChild(b)], min, max);
    const float costB2 = Growth(boxes[secondChild(b)], min, max);
    path.push_back(child);
    const bool second = cost2 <= cost1;
    const int next = second ? node.child2 : node.child1;
    if ((second ? b : a).IsLeaf())
    {
      parent = child;
      secondSide = second;
      child = next;
      break;
    }
    path.push_back(next);
    parent = next;
    secondSide = second ? costB2 <= costB1 : costA2 <= costA1;
  }

  const int node = AllocateNode();
  Box& made = BoxAt(node);
  made.child1 = leaf;
  made.child2 = child;
  ParentOf(node) = parent;
  ParentOf(leaf) = node;
  ParentOf(child) = node;
  (secondSide ? BoxAt(parent).child2 : BoxAt(parent).child1) = node;

  // Each refitted box is the union of its two children, one of which is the
  // box refitted just before: that one is carried along rather than read
  // back, the other read, each in its own place in the union.
  Math::Point3D runMin = Min(BoxAt(leaf).min, BoxAt(child).min);
  Math::Point3D runMax = Max(BoxAt(leaf).max, BoxAt(child).max);
  made.min = runMin;
  made.max = runMax;
  int below = node;
  for (auto it = path.rbegin(); it != path.rend(); ++it)
  {
    Box& box = BoxAt(*it);
    if (box.child1 == below)
    {
      const Box& other = BoxAt(box.child2);
      runMin = Min(runMin, other.min);
      runMax = Max(runMax, other.max);
    }
    else
    {
      const Box& other = BoxAt(box.child1);
      runMin = Min(other.min, runMin);
      runMax = Max(other.max, runMax);
    }
    box.min = runMin;
    box.max = runMax;
    below = *it;
  }
}

void CubeTree::Remove(Collider* collider)
{
  for (std::size_t i = 0; i < m_Colliders.size(); ++i)
  {
    if (m_Colliders[i] == collider && !m_Released[i])
    {
      m_Colliders[i] = nullptr;
      RemoveLeaf(static_cast<int>(i));
      return;
    }
  }
}

int CubeTree::Unlink(int leaf)
{
  const int parent = ParentOf(leaf);
  const Box& parentBox = BoxAt(parent);
  const int sibling = parentBox.child1 == leaf ? parentBox.child2 : parentBox.child1;
  const int grand = ParentOf(parent);
  ParentOf(sibling) = grand;
  if (grand == -1)
    m_Root = sibling;
  else if (BoxAt(grand).child1 == parent)
    BoxAt(grand).child1 = sibling;
  else
    BoxAt(grand).child2 = sibling;
  return parent;
}

void CubeTree::Detach(int leaf)
{
  ReleaseNode(Unlink(leaf));
  ParentOf(leaf) = -1;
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
  if (BoxAt(m_Root).IsLeaf())
  {
    if (Collider* collider = ColliderOf(m_Root))
      collider->DrawDebug();
    UpdateNodeBox(m_Root);
    return;
  }
  m_Moved.clear();
  m_MovedBounds.clear();
  CollectMoved(m_Root);
  for (std::size_t i = 0; i < m_Moved.size(); ++i)
  {
    const int leaf = m_Moved[i];
    Detach(leaf);
    // The leaf's box from its collider's bounds, as read when it was found
    // moved (nothing changes them in between).
    const Math::Vector3D margin(m_Margin, m_Margin, m_Margin);
    BoxAt(leaf).max = m_MovedBounds[i].second + margin;
    BoxAt(leaf).min = m_MovedBounds[i].first - margin;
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
    const Box& box = BoxAt(index);
    if (!box.IsLeaf())
    {
      stack.push_back(box.child2);
      stack.push_back(box.child1);
      continue;
    }
    Collider* collider = ColliderOf(index);
    if (!collider)
      continue;
    collider->DrawDebug();
    const Math::Point3D& min = collider->GetMin();
    const Math::Point3D& max = collider->GetMax();
    if (!BoxContains(box.min, box.max, min, max))
    {
      m_Moved.push_back(index);
      m_MovedBounds.emplace_back(min, max);
    }
  }
}

CubeTree::PairList& CubeTree::QueryPairs()
{
  m_Pairs.clear();
  if (m_Root == -1 || BoxAt(m_Root).IsLeaf())
    return m_Pairs;
  std::vector<int>& stack = m_Stack;
  stack.clear();
  stack.push_back(m_Root);
  while (!stack.empty())
  {
    const int index = stack.back();
    stack.pop_back();
    const Box& box = BoxAt(index);
    if (!box.IsLeaf())
    {
      stack.push_back(box.child1);
      stack.push_back(box.child2);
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
  const Box& target = BoxAt(leaf);
  Collider* const targetCollider = ColliderOf(leaf);
  while (!stack.empty())
  {
    const int index = stack.back();
    stack.pop_back();
    if (index < 0)
      continue;
    const Box& box = BoxAt(index);
    if (!BoxesOverlap(box.min, box.max, target.min, target.max))
      continue;
    if (index == leaf || !box.IsLeaf())
    {
      stack.push_back(box.child1);
      stack.push_back(box.child2);
    }
    else
      m_Pairs.emplace_back(ColliderOf(index), targetCollider);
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
    const Box& box = BoxAt(index);
    if (!box.IsLeaf())
    {
      stack.emplace_back(box.child1, depth + 1);
      stack.emplace_back(box.child2, depth + 1);
    }
  }
  return height;
}
