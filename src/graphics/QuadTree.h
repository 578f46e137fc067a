#pragma once
#include "math/Frustum.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

class GameObject;

namespace Meta
{
class Data;
}

namespace Graphics
{
class Drawable;

// The spatial index of one space's drawables: a bottom-up quad tree over a
// regular grid of leaf cells in the x-z plane.  The wall-mesh generator sets
// the grid and calls Build; until then inserted entries wait.  Insert and
// Move only queue an entry at the root; Update, once per frame, pushes every
// queued entry down into the deepest node whose box (enlarged by 5 %) holds
// the entry's box.  Entries and nodes live in pools addressed by index, so
// the pools may grow and slots are reused oldest first.
class QuadTree
{
public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  struct Entry
  {
    Math::Point3D Position;
    // The object's extent: its box is Position +- |Scale| / 2.
    Math::Vector3D Scale;
    Math::Quaternion Rotation;
    Drawable* Component = nullptr;
    uint32_t Node = kNone;
    uint8_t Visible = 1;
    uint8_t Free = 1;
  };

  struct Node
  {
    Math::Point3D Centre;
    Math::Vector3D HalfSize;
    // The slots placed in this node, ascending.  An entry lives here while
    // its node field names this node; a slot moved or removed since the last
    // placement may still stand in the list until the next Update drops it.
    std::vector<uint32_t> Objects;
    std::vector<uint32_t> Incoming;
    std::array<uint32_t, 4> Children{{kNone, kNone, kNone, kNone}};
    uint32_t Parent = kNone;
    uint32_t Index = kNone;
    QuadTree* Owner = nullptr;
  };

  QuadTree() = default;
  // Nodes name their tree: a tree stays where it was made.
  QuadTree(const QuadTree&) = delete;
  QuadTree& operator=(const QuadTree&) = delete;
  virtual ~QuadTree() = default;
  virtual const Meta::Data* GetType() const;

  // The grid, written by the wall-mesh generator before Build.
  Math::Point3D m_GridOrigin;
  Math::Vector3D m_CellSize;
  int32_t m_Columns = 0;
  int32_t m_Rows = 0;

  // Builds the nodes over the grid and queues every entry in use again.  A
  // grid without rows or columns builds no tree (the old one is dropped).
  void Build();
  uint32_t Insert(const Math::Point3D& position, const Math::Vector3D& scale,
                  const Math::Quaternion& rotation, Drawable* component);
  void Move(uint32_t slot, const Math::Point3D& position, const Math::Vector3D& scale,
            const Math::Quaternion& rotation);
  void Remove(uint32_t slot);
  void SetVisible(uint32_t slot, bool visible);
  // The per-frame placement of queued entries, then the debug boxes of the
  // nodes on the channels "QuadTree0", "QuadTree1"... by depth.
  void Update();

  // The visible entries of the nodes the frustum reaches (the root always;
  // a node by its box grown by 5 %, the most an entry placed in it reaches).
  std::vector<const Entry*> GetObjectsInFrustum(const Math::Frustum& frustum) const;
  // The owners of the entries strictly within the radius, visible or not
  // (the root's entries always looked at, the other nodes' by the same
  // grown box).
  std::vector<GameObject*> GetObjectsInRadius(const Math::Point3D& centre, float radius) const;

  bool HasTree() const { return m_Root != kNone; }
  uint32_t GetRoot() const { return m_Root; }
  uint32_t GetNodesInUse() const { return m_NodesInUse; }
  const Node& GetNode(uint32_t index) const { return m_Nodes[index]; }
  const Entry& GetEntry(uint32_t slot) const { return m_Entries[slot]; }
  uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_Entries.size()); }

  // The containment test of the push-down: the entry's box (its extent the
  // size of its scale, mirrored or not) lies strictly inside the node's box
  // enlarged by 5 % on every axis.
  static bool Contains(const Node& node, const Entry& entry);

private:
  // Whether the slot's entry lives in the node; whether any does.
  bool Holds(uint32_t index, uint32_t slot) const;
  bool HoldsAny(uint32_t index) const;
  uint32_t TakeNode();
  void PushDown(uint32_t node);
  void DrawNode(uint32_t node, int depth);
  void CollectInFrustum(uint32_t node, const Math::Frustum& frustum,
                        std::vector<uint32_t>& nodes) const;
  // The owners of the node's entries within the radius.
  void AppendInRadius(uint32_t node, const Math::Point3D& centre, float radiusSquared,
                      std::vector<GameObject*>& objects) const;
  // The same for the node's descendants that the radius reaches.
  void CollectInRadius(uint32_t node, const Math::Point3D& centre, float radiusSquared,
                       std::vector<GameObject*>& objects) const;

  uint32_t m_NodesInUse = 0;
  uint32_t m_Root = kNone;
  std::vector<Entry> m_Entries;
  std::deque<uint32_t> m_FreeSlots;
  std::vector<Node> m_Nodes;
  std::vector<uint32_t> m_Pending;
};
}
