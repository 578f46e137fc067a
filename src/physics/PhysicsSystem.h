#pragma once
#include "engine/System.h"
#include "physics/ContactQueues.h"
#include "physics/CubeTree.h"
#include "physics/PairFaults.h"
#include "physics/PlanePairs.h"

#include <cstdint>
#include <vector>

class Collider;
class ColliderPlane;
class GameObject;
class PhysicsBody;

// The physics of one space: once per frame it integrates every body, then
// finds the overlapping collider pairs (broad-phase tree, and every collider
// against every plane), tests their shapes, resolves the contacts of related
// solid bodies at once, and last sends the contact events, all "Collision"
// events first, then "DiffGroupCollision", then "GhostCollision".  It owns
// no bodies or colliders: they join in their Initialize and leave in their
// Uninitialize.
class PhysicsSystem : public System
{
public:
  // Speeds are capped at this many units per second.
  static constexpr float kMaxSpeed = 1000.0f;

  PhysicsSystem() = default;
  // Tells the remaining members that the system is gone.
  ~PhysicsSystem() override;

  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  // Membership, used by the components' Initialize and Uninitialize.  A
  // removal erases the first equal entry and keeps the order of the rest.
  void AddBody(PhysicsBody* body);
  void RemoveBody(PhysicsBody* body);
  // Planes go to the plane list, other colliders to the tree and the
  // collider list.
  void AddCollider(Collider* collider);
  void RemoveCollider(Collider* collider);

  const std::vector<PhysicsBody*>& GetBodies() const { return m_Bodies; }
  const std::vector<Collider*>& GetColliders() const { return m_Colliders; }
  const std::vector<ColliderPlane*>& GetPlanes() const { return m_Planes; }
  const CubeTree& GetTree() const { return m_Tree; }
  // Candidate pairs of the last step: tree pairs, and every collider with
  // every plane.
  std::size_t GetPairsTested() const { return m_PairsTested; }

  // The threads besides the calling one that may test the plane pairs of a
  // large step (0: none); see PlanePairs.  The results are the same.
  void SetPairWorkers(unsigned workers) { m_PlanePairs.SetWorkers(workers); }
  const PlanePairs& GetPlanePairs() const { return m_PlanePairs; }

  // The parts of the step, in the order Update runs them.
  void Integrate(float dt);
  // Notes each collider's body, refreshes the tree and lists the pairs of
  // colliders whose boxes overlap; ResolvePairs takes the pairs of the same
  // step and after them tests every collider against every plane.
  CubeTree::PairList& CollectPairs();
  void ResolvePairs(const CubeTree::PairList& pairs);
  void DeliverEvents();

private:
  std::vector<PhysicsBody*> m_Bodies;
  CubeTree m_Tree;
  std::vector<Collider*> m_Colliders;
  std::vector<ColliderPlane*> m_Planes;

  ContactQueues m_Queues;
  PairFaults m_Faults;
  PlanePairs m_PlanePairs;
  std::size_t m_PairsTested = 0;
  // The number of the current step, with which CollectPairs marks the
  // colliders' bodies, and whether no body served two colliders or a
  // collider and a plane.
  std::uint64_t m_Step = 0;
  bool m_OwnBodies = true;
};
