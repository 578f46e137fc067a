#include "graphics/QuadTree.h"

#include "graphics/DebugDraw.h"
#include "graphics/Drawable.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Graphics
{
namespace
{
// How far past its box a node holds entries: the push-down places an entry
// in a node whose box, grown by 5 % on every axis, holds the entry's box, so
// a query must look at a node by that grown box.
constexpr float kLooseFactor = 1.05f;

Math::Vector3D LooseHalfSize(const QuadTree::Node& node)
{
  return Math::Vector3D(node.HalfSize.x * kLooseFactor, node.HalfSize.y * kLooseFactor,
                        node.HalfSize.z * kLooseFactor);
}

// Squared distance from a point to an axis-aligned box (0 inside).
float DistanceSquaredToBox(const Math::Point3D& p, const Math::Point3D& centre,
                           const Math::Vector3D& half)
{
  const float point[3] = {p.x, p.y, p.z};
  const float lo[3] = {centre.x - half.x, centre.y - half.y, centre.z - half.z};
  const float hi[3] = {centre.x + half.x, centre.y + half.y, centre.z + half.z};
  float sum = 0.0f;
  for (int axis = 0; axis < 3; ++axis)
  {
    float gap = 0.0f;
    if (point[axis] < lo[axis])
      gap = lo[axis] - point[axis];
    else if (point[axis] > hi[axis])
      gap = point[axis] - hi[axis];
    sum += gap * gap;
  }
  return sum;
}
}

const Meta::Data* QuadTree::GetType() const
{
  return &Meta::TypeOf<QuadTree>();
}

bool QuadTree::Holds(uint32_t index, uint32_t slot) const
{
  return m_Entries[slot].Free == 0 && m_Entries[slot].Node == index;
}

bool QuadTree::HoldsAny(uint32_t index) const
{
  for (uint32_t slot : m_Nodes[index].Objects)
    if (Holds(index, slot))
      return true;
  return false;
}

uint32_t QuadTree::TakeNode()
{
  const uint32_t index = m_NodesInUse++;
  if (index == m_Nodes.size())
  {
    m_Nodes.emplace_back();
    m_Nodes.back().Index = index;
    m_Nodes.back().Owner = this;
    return index;
  }
  Node& node = m_Nodes[index];
  node.Objects.clear();
  node.Incoming.clear();
  node.Children = {{kNone, kNone, kNone, kNone}};
  node.Parent = kNone;
  return index;
}

void QuadTree::Build()
{
  m_NodesInUse = 0;
  m_Root = kNone;
  // Every entry in use waits again; the nodes their fields name are reset.
  m_Pending.clear();
  for (uint32_t slot = 0; slot < m_Entries.size(); ++slot)
  {
    if (m_Entries[slot].Free == 0)
    {
      m_Entries[slot].Node = kNone;
      m_Pending.push_back(slot);
    }
  }
  if (m_Rows < 1 || m_Columns < 1)
    return;

  std::vector<std::vector<uint32_t>> level(static_cast<size_t>(m_Rows));
  for (int32_t row = 0; row < m_Rows; ++row)
  {
    for (int32_t column = 0; column < m_Columns; ++column)
    {
      const uint32_t index = TakeNode();
      Node& node = m_Nodes[index];
      node.Centre = Math::Point3D(m_GridOrigin.x + (column + 0.5f) * m_CellSize.x, m_GridOrigin.y,
                                  m_GridOrigin.z + (row + 0.5f) * m_CellSize.z);
      node.HalfSize = Math::Vector3D(m_CellSize.x * 0.5f, m_CellSize.y * 0.5f, m_CellSize.z * 0.5f);
      level[static_cast<size_t>(row)].push_back(index);
    }
  }

  while (level.size() >= 2 && level[0].size() >= 2)
  {
    const size_t rows = level.size();
    const size_t columns = level[0].size();
    std::vector<std::vector<uint32_t>> next((rows + 1) / 2);
    for (size_t i = 0; 2 * i < rows; ++i)
    {
      for (size_t j = 0; 2 * j < columns; ++j)
      {
        const bool hasRow = 2 * i + 1 < rows;
        const bool hasColumn = 2 * j + 1 < columns;
        const uint32_t a = level[2 * i][2 * j];
        if (!hasRow && !hasColumn)
        {
          next[i].push_back(a);
          continue;
        }
        std::array<uint32_t, 4> children{{a, kNone, kNone, kNone}};
        uint32_t last = a;
        if (hasRow)
          children[1] = last = level[2 * i + 1][2 * j];
        if (hasColumn)
          children[2] = last = level[2 * i][2 * j + 1];
        if (hasRow && hasColumn)
          children[3] = last = level[2 * i + 1][2 * j + 1];

        const uint32_t parent = TakeNode();
        const Node& first = m_Nodes[a];
        const Node& final = m_Nodes[last];
        const Math::Point3D lo = first.Centre - first.HalfSize;
        const Math::Point3D hi = final.Centre + final.HalfSize;
        Node& node = m_Nodes[parent];
        node.Centre =
          Math::Point3D((hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f);
        node.HalfSize =
          Math::Vector3D((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);
        node.Children = children;
        for (uint32_t child : children)
          if (child != kNone)
            m_Nodes[child].Parent = parent;
        next[i].push_back(parent);
      }
    }
    level.swap(next);
  }
  // When one dimension reached a single node first, the other nodes of the
  // last level hang nowhere: entries beyond the root's children stay in the root.
  m_Root = level[0][0];
}

uint32_t QuadTree::Insert(const Math::Point3D& position, const Math::Vector3D& scale,
                          const Math::Quaternion& rotation, Drawable* component)
{
  uint32_t slot;
  if (!m_FreeSlots.empty())
  {
    slot = m_FreeSlots.front();
    m_FreeSlots.pop_front();
  }
  else
  {
    slot = static_cast<uint32_t>(m_Entries.size());
    m_Entries.emplace_back();
  }
  Entry& entry = m_Entries[slot];
  entry.Position = position;
  entry.Scale = scale;
  entry.Rotation = rotation;
  entry.Component = component;
  entry.Node = kNone;
  entry.Free = 0;
  if (m_Root == kNone)
    m_Pending.push_back(slot);
  else
    m_Nodes[m_Root].Incoming.push_back(slot);
  return slot;
}

void QuadTree::Move(uint32_t slot, const Math::Point3D& position, const Math::Vector3D& scale,
                    const Math::Quaternion& rotation)
{
  if (slot >= m_Entries.size() || m_Entries[slot].Free)
    return;
  Entry& entry = m_Entries[slot];
  entry.Position = position;
  entry.Scale = scale;
  entry.Rotation = rotation;
  if (entry.Node != kNone)
  {
    // The node's list drops the slot at the next placement (see PushDown).
    entry.Node = kNone;
    m_Nodes[m_Root].Incoming.push_back(slot);
  }
}

void QuadTree::Remove(uint32_t slot)
{
  if (slot >= m_Entries.size() || m_Entries[slot].Free)
    return;
  Entry& entry = m_Entries[slot];
  entry.Node = kNone;
  entry.Free = 1;
  entry.Component = nullptr;
  m_FreeSlots.push_back(slot);
}

void QuadTree::SetVisible(uint32_t slot, bool visible)
{
  if (slot < m_Entries.size())
    m_Entries[slot].Visible = visible ? 1 : 0;
}

bool QuadTree::Contains(const Node& node, const Entry& entry)
{
  const Math::Vector3D loose = LooseHalfSize(node);
  const float nodeCentre[3] = {node.Centre.x, node.Centre.y, node.Centre.z};
  const float nodeHalf[3] = {loose.x, loose.y, loose.z};
  const float position[3] = {entry.Position.x, entry.Position.y, entry.Position.z};
  // A negative scale (a mirrored object) has the extent of its size.
  const float half[3] = {std::fabs(entry.Scale.x) * 0.5f, std::fabs(entry.Scale.y) * 0.5f,
                         std::fabs(entry.Scale.z) * 0.5f};
  for (int axis = 0; axis < 3; ++axis)
  {
    if (!(nodeCentre[axis] - nodeHalf[axis] < position[axis] - half[axis]))
      return false;
    if (!(position[axis] + half[axis] < nodeCentre[axis] + nodeHalf[axis]))
      return false;
  }
  return true;
}

void QuadTree::PushDown(uint32_t index)
{
  // The node's list keeps the slots that still live here: entries moved or
  // removed since the last placement left it only by their node field.
  std::vector<uint32_t>& objects = m_Nodes[index].Objects;
  objects.erase(std::remove_if(objects.begin(), objects.end(),
                               [this, index](uint32_t slot) { return !Holds(index, slot); }),
                objects.end());
  const size_t kept = objects.size();

  // The incoming list is swapped out so children can receive while it is walked.
  std::vector<uint32_t> incoming;
  incoming.swap(m_Nodes[index].Incoming);
  for (uint32_t slot : incoming)
  {
    Entry& entry = m_Entries[slot];
    if (entry.Free)
      continue;
    uint32_t target = kNone;
    for (uint32_t child : m_Nodes[index].Children)
    {
      if (child != kNone && Contains(m_Nodes[child], entry))
      {
        target = child;
        break;
      }
    }
    if (target != kNone)
    {
      m_Nodes[target].Incoming.push_back(slot);
    }
    else
    {
      m_Nodes[index].Objects.push_back(slot);
      entry.Node = index;
    }
  }
  std::vector<uint32_t>& placed = m_Nodes[index].Objects;
  if (placed.size() != kept)
  {
    std::sort(placed.begin(), placed.end());
    placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
  }
  incoming.clear();
  // Keep the storage for the next frame.
  if (m_Nodes[index].Incoming.empty())
    m_Nodes[index].Incoming.swap(incoming);
  const std::array<uint32_t, 4> children = m_Nodes[index].Children;
  for (uint32_t child : children)
    if (child != kNone)
      PushDown(child);
}

void QuadTree::DrawNode(uint32_t index, int depth)
{
  const Node& node = m_Nodes[index];
  DebugDraw::RenderWireframeCube(node.Centre, node.HalfSize * 2.0f,
                                 "QuadTree" + std::to_string(depth), Math::Quaternion(),
                                 Math::Color(1.0f, 1.0f, 1.0f, 1.0f));
  const std::array<uint32_t, 4> children = node.Children;
  for (uint32_t child : children)
    if (child != kNone)
      DrawNode(child, depth + 1);
}

void QuadTree::Update()
{
  if (m_Root == kNone)
    return;
  for (uint32_t slot : m_Pending)
    if (m_Entries[slot].Free == 0)
      m_Nodes[m_Root].Incoming.push_back(slot);
  m_Pending.clear();
  PushDown(m_Root);
  DrawNode(m_Root, 0);
}

void QuadTree::CollectInFrustum(uint32_t index, const Math::Frustum& frustum,
                                std::vector<uint32_t>& nodes) const
{
  for (uint32_t child : m_Nodes[index].Children)
  {
    if (child == kNone)
      continue;
    // By the grown box: an entry near the node's edge may reach past it.
    const Node& node = m_Nodes[child];
    if (!frustum.IntersectsBox(node.Centre, LooseHalfSize(node)))
      continue;
    if (HoldsAny(child))
      nodes.push_back(child);
    CollectInFrustum(child, frustum, nodes);
  }
}

std::vector<const QuadTree::Entry*> QuadTree::GetObjectsInFrustum(const Math::Frustum& frustum) const
{
  std::vector<const Entry*> result;
  if (m_Root == kNone)
    return result;
  std::vector<uint32_t> nodes;
  if (HoldsAny(m_Root))
    nodes.push_back(m_Root);
  CollectInFrustum(m_Root, frustum, nodes);
  for (uint32_t index : nodes)
    for (uint32_t slot : m_Nodes[index].Objects)
      if (Holds(index, slot) && m_Entries[slot].Visible == 1)
        result.push_back(&m_Entries[slot]);
  return result;
}

void QuadTree::AppendInRadius(uint32_t index, const Math::Point3D& centre, float radiusSquared,
                              std::vector<GameObject*>& objects) const
{
  for (uint32_t slot : m_Nodes[index].Objects)
  {
    if (!Holds(index, slot))
      continue;
    const Entry& entry = m_Entries[slot];
    if (centre.DistanceSquared(entry.Position) < radiusSquared && entry.Component)
      objects.push_back(entry.Component->GetDrawableOwner());
  }
}

void QuadTree::CollectInRadius(uint32_t index, const Math::Point3D& centre, float radiusSquared,
                               std::vector<GameObject*>& objects) const
{
  for (uint32_t child : m_Nodes[index].Children)
  {
    if (child == kNone)
      continue;
    // A child is entered when its grown box (which holds every entry placed
    // in it or below it) is nearer than the radius or holds the centre.
    const Node& node = m_Nodes[child];
    const float distanceSquared = DistanceSquaredToBox(centre, node.Centre, LooseHalfSize(node));
    if (!(distanceSquared < radiusSquared) && distanceSquared != 0.0f)
      continue;
    AppendInRadius(child, centre, radiusSquared, objects);
    CollectInRadius(child, centre, radiusSquared, objects);
  }
}

std::vector<GameObject*> QuadTree::GetObjectsInRadius(const Math::Point3D& centre,
                                                      float radius) const
{
  std::vector<GameObject*> objects;
  if (m_Root == kNone)
    return objects;
  // The root's entries are always looked at: they include those that lie
  // wholly outside the grid.
  const float radiusSquared = radius * radius;
  AppendInRadius(m_Root, centre, radiusSquared, objects);
  CollectInRadius(m_Root, centre, radiusSquared, objects);
  return objects;
}
}

template <>
void Meta::Register<Graphics::QuadTree>(Meta::Data& record)
{
  using Graphics::QuadTree;
  Meta::Registrar<QuadTree> r(record, "QuadTree",
                              Meta::DerivedClassInfoNoCopyConstructor<QuadTree>::Instance());
  r.ValueHandler();
  r.AddMethod("GetObjectsInRadius", &QuadTree::GetObjectsInRadius).SetExpose();
  // The grid's layout and its build: the room builder's, and the way a level
  // without walls (a showcase, a test scene) gets a tree to draw from.
  r.AddMember("m_GridOrigin", &QuadTree::m_GridOrigin).SetExpose();
  r.AddMember("m_CellSize", &QuadTree::m_CellSize).SetExpose();
  r.AddMember("m_Columns", &QuadTree::m_Columns).SetExpose();
  r.AddMember("m_Rows", &QuadTree::m_Rows).SetExpose();
  r.AddMethod("Build", &QuadTree::Build).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
