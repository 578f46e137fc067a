#include "physics/CubeTree.h"

#include "physics/Collider.h"
#include "physics/ColliderDebugDraw.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The cost of descending to either child of a node for a leaf's box: how
// much each child's box grows in volume, volume(union) - volume(child),
// worked out for both children at once.  Every lane does the very float
// operations of the one-box form, in its order: a union corner is
// std::min(child, leaf) (std::max likewise), a volume (dx * dy) * dz.
class CubeTree::Chooser
{
public:
  explicit Chooser(const Bounds& box)
  {
#if defined(__SSE2__)
    m_Lane0 = _mm_setr_ps(box.min.x, box.min.x, box.min.y, box.min.y);
    m_Lane1 = _mm_setr_ps(box.min.z, box.min.z, box.max.x, box.max.x);
    m_Lane2 = _mm_setr_ps(box.max.y, box.max.y, box.max.z, box.max.z);
#else
    m_Box = box;
#endif
  }

  // True when the leaf goes to child 2: its cost is no more than child 1's
  // (a tie goes to child 2; a cost that is not a number loses).
  bool SecondSide(const Line& line) const
  {
#if defined(__SSE2__)
    // std::min(a, b) is (b < a ? b : a), which is _mm_min_ps(b, a); the
    // same holds for std::max and _mm_max_ps.
    const __m128 v0 = _mm_load_ps(line.minX);   // minX[2], minY[2]
    const __m128 v1 = _mm_load_ps(line.minZ);   // minZ[2], maxX[2]
    const __m128 v2 = _mm_load_ps(line.maxY);   // maxY[2], maxZ[2]
    const __m128 v3 = _mm_load_ps(line.volume); // volume[2], children
    const __m128 u0 = _mm_min_ps(m_Lane0, v0);
    const __m128 u1Min = _mm_min_ps(m_Lane1, v1);
    const __m128 u1Max = _mm_max_ps(m_Lane1, v1);
    const __m128 u2 = _mm_max_ps(m_Lane2, v2);
    // (maxX, maxY) - (minX, minY) of the unions, then maxZ - minZ.
    const __m128 upper = _mm_shuffle_ps(u1Max, u2, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 dxy = _mm_sub_ps(upper, u0);
    const __m128 dz = _mm_sub_ps(_mm_movehl_ps(u2, u2), u1Min);
    const __m128 volume = _mm_mul_ps(_mm_mul_ps(dxy, _mm_movehl_ps(dxy, dxy)), dz);
    const __m128 cost = _mm_sub_ps(volume, v3);
    const __m128 cost2 = _mm_shuffle_ps(cost, cost, _MM_SHUFFLE(1, 1, 1, 1));
    return (_mm_movemask_ps(_mm_cmple_ss(cost2, cost)) & 1) != 0;
#else
    return Cost(line, 1) <= Cost(line, 0);
#endif
  }

private:
#if defined(__SSE2__)
  __m128 m_Lane0;
  __m128 m_Lane1;
  __m128 m_Lane2;
#else
  float Cost(const Line& line, int side) const
  {
    const Math::Point3D min(line.minX[side], line.minY[side], line.minZ[side]);
    const Math::Point3D max(line.maxX[side], line.maxY[side], line.maxZ[side]);
    return Volume(Min(min, m_Box.min), Max(max, m_Box.max)) - line.volume[side];
  }
  Bounds m_Box;
#endif
};

// Which of a node's two children have boxes that overlap a leaf's box
// (touching counts), tested together: bit 0 for child 1, bit 1 for child 2.
// A box is apart when on some axis its lower corner is above the leaf's
// upper corner or its upper corner below the leaf's lower one; a comparison
// with a value that is not a number is false, as in the one-box test.
class CubeTree::Overlapper
{
public:
  explicit Overlapper(const Bounds& box)
  {
#if defined(__SSE2__)
    m_Lane0 = _mm_setr_ps(box.max.x, box.max.x, box.max.y, box.max.y);
    m_Lane1 = _mm_setr_ps(box.max.z, box.max.z, box.min.x, box.min.x);
    m_Lane2 = _mm_setr_ps(box.min.y, box.min.y, box.min.z, box.min.z);
#else
    m_Box = box;
#endif
  }

  int Overlapping(const Line& line) const
  {
#if defined(__SSE2__)
    const __m128 v0 = _mm_load_ps(line.minX); // minX[2], minY[2]
    const __m128 v1 = _mm_load_ps(line.minZ); // minZ[2], maxX[2]
    const __m128 v2 = _mm_load_ps(line.maxY); // maxY[2], maxZ[2]
    const __m128 above = _mm_cmpgt_ps(v0, m_Lane0);
    const __m128 mixed =
      _mm_shuffle_ps(_mm_cmpgt_ps(v1, m_Lane1), _mm_cmplt_ps(v1, m_Lane1), _MM_SHUFFLE(3, 2, 1, 0));
    const __m128 below = _mm_cmplt_ps(v2, m_Lane2);
    const int apart = _mm_movemask_ps(_mm_or_ps(_mm_or_ps(above, mixed), below));
    return ~(apart | (apart >> 2)) & 3;
#else
    int overlapping = 0;
    for (int side = 0; side < 2; ++side)
      if (BoxesOverlap({line.minX[side], line.minY[side], line.minZ[side]},
                       {line.maxX[side], line.maxY[side], line.maxZ[side]}, m_Box.min, m_Box.max))
        overlapping |= 1 << side;
    return overlapping;
#endif
  }

private:
#if defined(__SSE2__)
  __m128 m_Lane0;
  __m128 m_Lane1;
  __m128 m_Lane2;
#else
  Bounds m_Box;
#endif
};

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
  const Line& line = LineAt(index);
  Node node;
  node.parent = ParentOf(index);
  node.child1 = IndexOf(line.child[0]);
  node.child2 = IndexOf(line.child[1]);
  node.collider = ColliderOf(index);
  node.released = m_Released[static_cast<std::size_t>(index)] != 0;
  if (!node.released)
  {
    const Bounds box = BoxOf(index);
    node.boxMax = box.max;
    node.boxMin = box.min;
  }
  return node;
}

bool CubeTree::SameBox(const Bounds& a, const Bounds& b)
{
  // Bit for bit: a zero's sign counts, and a box that is not a number is
  // the same box again.
  static_assert(sizeof(Bounds) == 6 * sizeof(float), "corners only");
  return std::memcmp(&a, &b, sizeof(Bounds)) == 0;
}

CubeTree::Bounds CubeTree::LeafBox(const Collider& collider) const
{
  const Math::Vector3D margin(m_Margin, m_Margin, m_Margin);
  return {collider.GetMin() - margin, collider.GetMax() + margin};
}

int CubeTree::SideOf(int index) const
{
  return IndexOf(LineAt(ParentOf(index)).child[0]) == index ? 0 : 1;
}

CubeTree::Bounds CubeTree::BoxOf(int index) const
{
  if (index == m_Root || ParentOf(index) == -1)
    return index == m_Root ? m_RootBox : Bounds();
  return SlotBox(ParentOf(index), SideOf(index));
}

CubeTree::Bounds CubeTree::SlotBox(int index, int side) const
{
  const Line& line = LineAt(index);
  return {{line.minX[side], line.minY[side], line.minZ[side]},
          {line.maxX[side], line.maxY[side], line.maxZ[side]}};
}

void CubeTree::SetSlot(int index, int side, const Bounds& box)
{
  Line& line = LineAt(index);
  line.minX[side] = box.min.x;
  line.minY[side] = box.min.y;
  line.minZ[side] = box.min.z;
  line.maxX[side] = box.max.x;
  line.maxY[side] = box.max.y;
  line.maxZ[side] = box.max.z;
  line.volume[side] = Volume(box.min, box.max);
}

CubeTree::Bounds CubeTree::UnionOf(int index) const
{
  const Bounds a = SlotBox(index, 0);
  const Bounds b = SlotBox(index, 1);
  return {Min(a.min, b.min), Max(a.max, b.max)};
}

int CubeTree::AllocateNode()
{
  if (!m_Free.empty())
  {
    const int index = m_Free.back();
    m_Free.pop_back();
    LineAt(index) = Line();
    ParentOf(index) = -1;
    ColliderOf(index) = nullptr;
    m_Released[static_cast<std::size_t>(index)] = 0;
    m_Stale[static_cast<std::size_t>(index)] = 0;
    return index;
  }
  m_Lines.emplace_back();
  m_Parents.push_back(-1);
  m_Colliders.push_back(nullptr);
  m_Released.push_back(0);
  m_Stale.push_back(0);
  return static_cast<int>(m_Lines.size()) - 1;
}

void CubeTree::ReleaseNode(int index)
{
  m_Released[static_cast<std::size_t>(index)] = 1;
  ColliderOf(index) = nullptr;
  m_Free.push_back(index);
}

void CubeTree::UpdateNodeBox(int index)
{
  Bounds box;
  if (IsLeaf(index))
  {
    const Collider* collider = ColliderOf(index);
    if (!collider)
      return;
    box = LeafBox(*collider);
  }
  else
    box = UnionOf(index);
  if (index == m_Root)
    m_RootBox = box;
  else if (ParentOf(index) != -1)
    SetSlot(ParentOf(index), SideOf(index), box);
}

void CubeTree::Insert(Collider* collider)
{
  m_ByAddressValid = false;
  const int leaf = AllocateNode();
  ColliderOf(leaf) = collider;
  if (!m_LeafOf.emplace(collider, leaf).second)
    m_LeavesShared = true;
  const Bounds box = LeafBox(*collider);
  if (m_Root == -1)
  {
    m_Root = leaf;
    m_RootBox = box;
  }
  else
    InsertLeaf(leaf, box);
}

void CubeTree::InsertLeaf(int leaf, const Bounds& box, int near)
{
  if (m_Root == -1)
  {
    ParentOf(leaf) = -1;
    m_Root = leaf;
    m_RootBox = box;
    return;
  }
  if (IsLeaf(m_Root))
  {
    const int root = m_Root;
    const int parent = AllocateNode();
    Line& line = LineAt(parent);
    line.child[0] = Code(leaf, true);
    line.child[1] = Code(root, true);
    SetSlot(parent, 0, box);
    SetSlot(parent, 1, m_RootBox);
    ParentOf(leaf) = parent;
    ParentOf(root) = parent;
    m_Root = parent;
  }
  else
    InsertInto(leaf, box, m_Root, Chooser(box).SecondSide(LineAt(m_Root)) ? 1 : 0, near);
  m_RootBox = UnionOf(m_Root);
}

bool CubeTree::FollowGuess(const Chooser& chooser, int& parent, int& side, int near)
{
  // The nodes from near up to (not including) the start, read from the
  // parent links; then, top down, each level's choice is compared with the
  // side the guessed path takes.  The lines of the path are known before
  // any choice is made, so they are read together rather than one level
  // after the other, and the comparisons almost always come out the same.
  std::vector<int>& guess = m_Guess;
  guess.clear();
  for (int node = near; node != parent; node = ParentOf(node))
  {
    if (node == -1)
      return false;
    guess.push_back(node);
  }
  const Line* lines = m_Lines.data();
  const std::size_t count = guess.size();
  if (count == 0 || IndexOf(lines[parent].child[side]) != guess[count - 1])
    return false;
  std::size_t agreed = 1;
  while (agreed < count)
  {
    const int node = guess[count - agreed];
    const int next = guess[count - agreed - 1];
    const Line& line = lines[node];
    const int taken = IndexOf(line.child[0]) == next ? 0 : 1;
    if ((chooser.SecondSide(line) ? 1 : 0) != taken)
      break;
    ++agreed;
  }
  // The agreed nodes, top down, each with its side, as a descent lists
  // them; a leaf at the end (near itself) ends the descent there.
  int above = parent;
  for (std::size_t i = 0; i < agreed; ++i)
  {
    const int node = guess[count - 1 - i];
    const int nodeSide = IndexOf(lines[above].child[0]) == node ? 0 : 1;
    if (IsLeafCode(lines[above].child[nodeSide]))
    {
      parent = above;
      side = nodeSide;
      return true;
    }
    m_Path.emplace_back(node, nodeSide);
    above = node;
  }
  parent = above;
  side = chooser.SecondSide(lines[above]) ? 1 : 0;
  return true;
}

void CubeTree::InsertInto(int leaf, const Bounds& box, int parent, int side, int near)
{
  // Descends iteratively to the leaf to pair with, keeping the path, then
  // refits every box on it from the new node back up to (not including) the
  // starting node, which is what refitting each level as a recursion
  // returns would do.  A level's choice reads the one line of the node; the
  // choices of both its children are worked out beside it, so that the
  // next level need not wait for this one's (they are the same either way).
  const int made = AllocateNode();
  const Line* lines = m_Lines.data();
  const Chooser chooser(box);
  std::vector<std::pair<int, int>>& path = m_Path;
  path.clear();
  // Where the leaf is put back after leaving its box, the descent mostly
  // retraces the way to its old sibling: that way is checked first, and the
  // descent goes on from where it parts (the same choices either way).
  if (near != -1)
    FollowGuess(chooser, parent, side, near);
  int code = lines[parent].child[side];
  while (!IsLeafCode(code))
  {
    const int node = IndexOf(code);
    const Line& line = lines[node];
    path.emplace_back(node, side);
    const int code1 = line.child[0];
    const int code2 = line.child[1];
    const bool second1 = !IsLeafCode(code1) && chooser.SecondSide(lines[IndexOf(code1)]);
    const bool second2 = !IsLeafCode(code2) && chooser.SecondSide(lines[IndexOf(code2)]);
    const bool second = chooser.SecondSide(line);
    parent = node;
    side = second ? 1 : 0;
    code = line.child[side];
    if (IsLeafCode(code))
      break;
    path.emplace_back(IndexOf(code), side);
    parent = IndexOf(code);
    side = (second ? second2 : second1) ? 1 : 0;
    code = lines[parent].child[side];
  }

  const int child = IndexOf(code);
  const Bounds childBox = SlotBox(parent, side);
  Line& madeLine = LineAt(made);
  madeLine.child[0] = Code(leaf, true);
  madeLine.child[1] = Code(child, true);
  SetSlot(made, 0, box);
  SetSlot(made, 1, childBox);
  ParentOf(made) = parent;
  ParentOf(leaf) = made;
  ParentOf(child) = made;
  LineAt(parent).child[side] = Code(made, false);
  Bounds run{Min(box.min, childBox.min), Max(box.max, childBox.max)};
  SetSlot(parent, side, run);

  // Each node on the path takes the union of its children's boxes, into its
  // parent's line, the deepest first.  The box just refitted is carried
  // along rather than read back, each in its own place in the union.  Once
  // a box comes out as it was, the boxes above it come out as they were too,
  // unless one of them is stale (a removal below it changed one of its
  // children's boxes without refitting it): the refit stops there.
  std::size_t clean = 0;
  while (clean < path.size() && !m_Stale[static_cast<std::size_t>(path[clean].first)])
    ++clean;
  int below = side;
  for (std::size_t i = path.size(); i-- > 0;)
  {
    const int node = path[i].first;
    const Bounds other = SlotBox(node, 1 - below);
    if (below == 0)
      run = {Min(run.min, other.min), Max(run.max, other.max)};
    else
      run = {Min(other.min, run.min), Max(other.max, run.max)};
    const int above = i == 0 ? ParentOf(node) : path[i - 1].first;
    below = path[i].second;
    m_Stale[static_cast<std::size_t>(node)] = 0;
    if (i <= clean && SameBox(SlotBox(above, below), run))
      break;
    SetSlot(above, below, run);
  }
}

void CubeTree::Remove(Collider* collider)
{
  if (!m_LeavesShared)
  {
    const auto found = m_LeafOf.find(collider);
    if (found == m_LeafOf.end())
      return;
    const int leaf = found->second;
    m_LeafOf.erase(found);
    ColliderOf(leaf) = nullptr;
    RemoveLeaf(leaf);
    return;
  }
  // The first leaf of the collider in index order.
  for (std::size_t i = 0; i < m_Colliders.size(); ++i)
  {
    if (m_Colliders[i] == collider && !m_Released[i])
    {
      m_Colliders[i] = nullptr;
      RemoveLeaf(static_cast<int>(i));
      break;
    }
  }
  if (m_Root == -1)
  {
    m_LeafOf.clear();
    m_LeavesShared = false;
  }
}

int CubeTree::Unlink(int leaf)
{
  const int parent = ParentOf(leaf);
  const int side = SideOf(leaf);
  const Line& parentLine = LineAt(parent);
  const int siblingCode = parentLine.child[1 - side];
  const int sibling = IndexOf(siblingCode);
  const Bounds siblingBox = SlotBox(parent, 1 - side);
  const int grand = ParentOf(parent);
  ParentOf(sibling) = grand;
  if (grand == -1)
  {
    m_Root = sibling;
    m_RootBox = siblingBox;
  }
  else
  {
    const int parentSide = SideOf(parent);
    LineAt(grand).child[parentSide] = siblingCode;
    SetSlot(grand, parentSide, siblingBox);
    // The grandparent's own box is left as it was, perhaps larger than its
    // children's now.
    m_Stale[static_cast<std::size_t>(grand)] = 1;
  }
  return parent;
}

void CubeTree::Detach(int leaf)
{
  ReleaseNode(Unlink(leaf));
  ParentOf(leaf) = -1;
}

void CubeTree::RemoveLeaf(int leaf)
{
  m_ByAddressValid = false;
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
  if (IsLeaf(m_Root))
  {
    if (Collider* collider = ColliderOf(m_Root))
      collider->DrawDebug();
    UpdateNodeBox(m_Root);
    return;
  }
  m_Moved.clear();
  m_MovedBounds.clear();
  WarmLines();
  CollectMoved();
  WarmLines();
  for (std::size_t i = 0; i < m_Moved.size(); ++i)
  {
    const int leaf = m_Moved[i];
    const int parent = ParentOf(leaf);
    const int sibling = IndexOf(LineAt(parent).child[1 - SideOf(leaf)]);
    Detach(leaf);
    // The leaf's box from its collider's bounds, as read when it was found
    // moved (nothing changes them in between).
    const Math::Vector3D margin(m_Margin, m_Margin, m_Margin);
    InsertLeaf(leaf, {m_MovedBounds[i].first - margin, m_MovedBounds[i].second + margin}, sibling);
  }
  m_Moved.clear();
}

void CubeTree::WarmLines() const
{
  // The traversals and re-insertions that follow go through nearly every
  // line, in no order: one pass over the array in order brings them all
  // near (the rest of a step pushes them out), far faster than their misses
  // would one at a time.
  int sum = 0;
  for (std::size_t i = 0; i < m_Lines.size(); ++i)
    if (!m_Colliders[i])
      sum += m_Lines[i].child[0];
  for (const int parent : m_Parents)
    sum += parent;
  m_Warmth = sum;
}

void CubeTree::CollectMoved()
{
  // Depth first, child 1's subtree before child 2's; the root is internal.
  // The leaves are listed first, each with its index and its box, read from
  // its parent's line while the traversal has that line at hand; the
  // refresh then reads the list in order and asks for the colliders
  // (scattered in memory) ahead of their refreshing.
  std::vector<LeafRecord>& leaves = m_LeafRecords;
  leaves.clear();
  std::vector<int>& stack = m_Stack;
  stack.clear();
  stack.push_back(m_Root * 2 + 1);
  stack.push_back(m_Root * 2);
  while (!stack.empty())
  {
    const int entry = stack.back();
    stack.pop_back();
    const int code = LineAt(entry >> 1).child[entry & 1];
    const int index = IndexOf(code);
    if (IsLeafCode(code))
    {
      leaves.push_back({index, SlotBox(entry >> 1, entry & 1)});
      continue;
    }
    stack.push_back(index * 2 + 1);
    stack.push_back(index * 2);
  }

  if (!Physics::CollidersAreDrawn())
  {
    RefreshInMemoryOrder();
    return;
  }
  constexpr std::size_t kColliderAhead = 16;
  constexpr std::size_t kTransformAhead = 8;
  const std::size_t count = leaves.size();
  for (std::size_t i = 0; i < count; ++i)
  {
    if (i + kColliderAhead < count)
      if (const Collider* ahead = ColliderOf(leaves[i + kColliderAhead].index))
        __builtin_prefetch(ahead);
    if (i + kTransformAhead < count)
      if (const Collider* ahead = ColliderOf(leaves[i + kTransformAhead].index))
        __builtin_prefetch(ahead->GetTransform());
    const LeafRecord& leaf = leaves[i];
    Collider* collider = ColliderOf(leaf.index);
    if (!collider)
      continue;
    collider->DrawDebug();
    const Math::Point3D& min = collider->GetMin();
    const Math::Point3D& max = collider->GetMax();
    if (!BoxContains(leaf.box.min, leaf.box.max, min, max))
    {
      m_Moved.push_back(leaf.index);
      m_MovedBounds.emplace_back(min, max);
    }
  }
}

void CubeTree::RefreshInMemoryOrder()
{
  // With nothing drawn, the colliders refresh their bounds in the order of
  // their addresses, which reads them (and mostly their Transforms) through
  // memory in order rather than scattered as the tree's order does; the
  // fresh bounds are kept by leaf for the comparison in the tree's order.
  const std::vector<LeafRecord>& leaves = m_LeafRecords;
  if (!m_ByAddressValid)
  {
    m_ByAddress.clear();
    for (const LeafRecord& leaf : leaves)
      if (ColliderOf(leaf.index))
        m_ByAddress.push_back(leaf.index);
    std::sort(m_ByAddress.begin(), m_ByAddress.end(),
              [this](int a, int b) { return ColliderOf(a) < ColliderOf(b); });
    m_ByAddressValid = true;
  }
  m_Fresh.resize(m_Lines.size());
  constexpr std::size_t kColliderAhead = 16;
  constexpr std::size_t kTransformAhead = 8;
  const std::size_t count = m_ByAddress.size();
  for (std::size_t i = 0; i < count; ++i)
  {
    if (i + kColliderAhead < count)
      __builtin_prefetch(ColliderOf(m_ByAddress[i + kColliderAhead]));
    if (i + kTransformAhead < count)
      __builtin_prefetch(ColliderOf(m_ByAddress[i + kTransformAhead])->GetTransform());
    const int index = m_ByAddress[i];
    Collider* collider = ColliderOf(index);
    collider->DrawDebug();
    m_Fresh[static_cast<std::size_t>(index)] = {collider->GetMin(), collider->GetMax()};
  }
  for (const LeafRecord& leaf : leaves)
  {
    if (!ColliderOf(leaf.index))
      continue;
    const Bounds& fresh = m_Fresh[static_cast<std::size_t>(leaf.index)];
    if (!BoxContains(leaf.box.min, leaf.box.max, fresh.min, fresh.max))
    {
      m_Moved.push_back(leaf.index);
      m_MovedBounds.emplace_back(fresh.min, fresh.max);
    }
  }
}

template <class Leaf, class Internal>
bool CubeTree::VisitInQueryOrder(Leaf&& leaf, Internal&& internal)
{
  // Entries name children by parent and side; child 2 is popped first.
  std::vector<int>& stack = m_Stack;
  stack.clear();
  stack.push_back(m_Root * 2);
  stack.push_back(m_Root * 2 + 1);
  while (!stack.empty())
  {
    const int entry = stack.back();
    stack.pop_back();
    const int parent = entry >> 1;
    const int side = entry & 1;
    const int code = LineAt(parent).child[side];
    const int index = IndexOf(code);
    if (IsLeafCode(code))
    {
      // The stack now holds exactly the subtrees not visited yet.
      leaf(index, SlotBox(parent, side), stack);
      continue;
    }
    if (!internal(index, SlotBox(parent, side)))
      return false;
    stack.push_back(index * 2);
    stack.push_back(index * 2 + 1);
  }
  return true;
}

CubeTree::PairList& CubeTree::QueryPairs()
{
  m_Pairs.clear();
  if (m_Root == -1 || IsLeaf(m_Root))
    return m_Pairs;
  if (m_Lines.size() - m_Free.size() >= 2 * kGridLeaves && QueryByGrid())
    return m_Pairs;
  VisitInQueryOrder([this](int leaf, const Bounds& box,
                           const std::vector<int>& stack) { QueryLeaf(leaf, box, stack); },
                    [](int, const Bounds&) { return true; });
  return m_Pairs;
}

bool CubeTree::HoldsBoth(const Bounds& box, const Line& line)
{
  // Touching counts as held; a comparison with a value that is not a number
  // is false, so such a box holds nothing.  Worked out without branches:
  // the outcome is nearly always the same, but the comparisons are many.
  bool holds = true;
  for (int side = 0; side < 2; ++side)
    holds &= (line.minX[side] >= box.min.x) & (line.minY[side] >= box.min.y) &
             (line.minZ[side] >= box.min.z) & (line.maxX[side] <= box.max.x) &
             (line.maxY[side] <= box.max.y) & (line.maxZ[side] <= box.max.z);
  return holds;
}

bool CubeTree::QueryByGrid()
{
  // The leaves in the order the leaf-by-leaf query visits them, with their
  // boxes; on the way, every box below the root is checked to hold its
  // children's boxes.  While that holds, a leaf's box overlaps another's
  // exactly when the leaf-by-leaf query pairs them (an ancestor's box
  // overlaps whatever its leaves' boxes overlap), so the grid's pairs, put
  // in that query's order, are its pairs.
  std::vector<GridPairs::Box>& boxes = m_GridBoxes;
  std::vector<int>& leaves = m_GridLeaves;
  boxes.clear();
  leaves.clear();
  const bool whole = VisitInQueryOrder(
    [&](int leaf, const Bounds& box, const std::vector<int>&) {
      boxes.push_back({box.min, box.max});
      leaves.push_back(leaf);
    },
    [this](int index, const Bounds& box) { return HoldsBoth(box, LineAt(index)); });
  if (!whole || !m_Grid.Find(boxes))
    return false;
  // A pair names the later leaf's collider first.
  const std::vector<GridPairs::Pair>& found = m_Grid.GetPairs();
  m_Pairs.reserve(found.size());
  for (const GridPairs::Pair& pair : found)
    m_Pairs.emplace_back(ColliderOf(leaves[static_cast<std::size_t>(pair.second)]),
                         ColliderOf(leaves[static_cast<std::size_t>(pair.first)]));
  return true;
}

void CubeTree::QueryLeaf(int leaf, const Bounds& target, const std::vector<int>& stack)
{
  // The entries handed in are tested from the top down, as popping a copy
  // of the stack would test them (the stack itself is left as it is).  Below one that
  // overlaps, the two children of a node are tested together and only those
  // that overlap are pushed, onto a stack of their own that is emptied
  // before the next entry is popped: the pairs and their order are those of
  // testing each child as it is popped, as a child that fails would end its
  // branch there.
  Collider* const targetCollider = ColliderOf(leaf);
  const Overlapper overlapper(target);
  std::vector<int>& below = m_Below;
  for (std::size_t i = stack.size(); i-- > 0;)
  {
    const int entry = stack[i];
    const int side = entry & 1;
    const Line& line = LineAt(entry >> 1);
    if (!((overlapper.Overlapping(line) >> side) & 1))
      continue;
    below.clear();
    below.push_back(line.child[side]);
    while (!below.empty())
    {
      const int code = below.back();
      below.pop_back();
      const int index = IndexOf(code);
      if (IsLeafCode(code))
      {
        m_Pairs.emplace_back(ColliderOf(index), targetCollider);
        continue;
      }
      const Line& node = LineAt(index);
      const int overlapping = overlapper.Overlapping(node);
      if (overlapping & 1)
        below.push_back(node.child[0]);
      if (overlapping & 2)
        below.push_back(node.child[1]);
    }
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
    const Line& line = LineAt(index);
    if (line.child[0] != -1)
    {
      stack.emplace_back(IndexOf(line.child[0]), depth + 1);
      stack.emplace_back(IndexOf(line.child[1]), depth + 1);
    }
  }
  return height;
}
