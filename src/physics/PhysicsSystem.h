#pragma once
#include "engine/System.h"
#include "physics/CollisionEvents.h"
#include "physics/CubeTree.h"

#include <set>
#include <string>
#include <utility>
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
  // Candidate pairs of the last step (tree pairs and plane pairs).
  std::size_t GetPairsTested() const { return m_PairsTested; }

  // The parts of the step, in the order Update runs them.
  void Integrate(float dt);
  // Notes each collider's body, refreshes the tree and lists the candidate
  // pairs; ResolvePairs takes the pairs of the same step.
  CubeTree::PairList& CollectPairs();
  void ResolvePairs(const CubeTree::PairList& pairs);
  void DeliverEvents();

private:
  // The faults of a pair that are reported once per object.
  enum Fault
  {
    kNoBody,
    kNoTransform
  };
  // True the first time the collider's object shows the fault.
  bool FirstFault(const Collider& collider, int fault);
  static std::string Describe(const Collider& collider);

  template <class E>
  struct Queued
  {
    GameObject* target;
    E event;
  };

  // Queues the two events of one contact of the class E.
  template <class E>
  void QueuePair(std::vector<Queued<E>>& queue, GameObject* a, GameObject* b,
                 const Math::Vector3D& normal);
  template <class E>
  static void Send(std::vector<Queued<E>>& queue, const char* name);

  std::vector<PhysicsBody*> m_Bodies;
  CubeTree m_Tree;
  std::vector<Collider*> m_Colliders;
  std::vector<ColliderPlane*> m_Planes;

  std::vector<Queued<Collision>> m_Collisions;
  std::vector<Queued<DiffGroupCollision>> m_DiffGroupCollisions;
  std::vector<Queued<GhostCollision>> m_GhostCollisions;
  std::size_t m_PairsTested = 0;
  // (object id, fault) pairs already reported.
  std::set<std::pair<unsigned, int>> m_Faulty;
};
