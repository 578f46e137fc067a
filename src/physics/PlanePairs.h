#pragma once
#include "math/Point3D.h"
#include "math/Vector3D.h"
#include "physics/ContactQueues.h"
#include "physics/PairFaults.h"

#include <cstddef>
#include <memory>
#include <vector>

class Collider;
class ColliderPlane;
class PhysicsBody;
class Transform;
namespace Engine
{
class WorkerPool;
}

// The plane pairs of a physics step: every collider of the collider list
// against every plane, collider by collider and, within each, plane by
// plane, with the tests, responses, events and fault reports of any other
// pair of the step.  What depends only on a plane is worked out once per
// step, and the colliders' supports take the plane's direction already
// normalised.
//
// With workers, contiguous ranges of colliders are tested at once.  That is
// allowed only where a range's pairs touch nothing another range's pairs
// read: every collider has a body of its own whose Transform is its own
// object's, and every plane's body is immovable and serves no collider.  A
// range then writes only its colliders' bodies and support searches; its
// events and faults are kept apart and taken over in range order, so they
// come out as they would one after the other.  A pair that would change a
// plane's body after all (an immovable body written with other bits), or a
// collider that turns out not to be independent, stops its range: from that
// collider on, every range's work is undone and the rest of the colliders
// are tested on the calling thread.
class PlanePairs
{
public:
  PlanePairs();
  ~PlanePairs();

  // The threads besides the calling one that may test ranges (0: none).
  // The pool is started when a step first needs it.
  void SetWorkers(unsigned workers);
  unsigned GetWorkers() const { return m_Workers; }
  // The workers a physics system starts with: none.  Measured on 8 cores,
  // a 10,000-body step was slower with workers than on the calling thread
  // alone (each worker ran its colliders several times slower, their data
  // being in the calling thread's cache), so they are only taken on request.
  static unsigned DefaultWorkers();
  // The workers this machine can spare: one fewer than the hardware
  // threads, at most kMaxWorkers, none on a single core.
  static unsigned SpareWorkers();
  static constexpr unsigned kMaxWorkers = 3;
  // Steps with fewer colliders than this stay on the calling thread.
  static constexpr std::size_t kMinCollidersToSplit = 2048;
  // Colliders per range.
  static constexpr std::size_t kRangeSize = 256;

  // Tests the pairs.  `ownBodies` says that no two colliders share a body
  // and that no plane's body is a collider's body in this step.
  void Resolve(const std::vector<Collider*>& colliders, const std::vector<ColliderPlane*>& planes,
               bool ownBodies, ContactQueues& queues, PairFaults& faults);

  // The ranges of the last step that were tested by the workers (0 when it
  // ran on the calling thread) and whether one of them had to be undone.
  std::size_t GetRangesOfLastStep() const { return m_RangesOfLastStep; }
  bool GetLastStepFellBack() const { return m_LastStepFellBack; }

private:
  // What the pairs need of a plane, fixed for the step.
  struct Plane
  {
    ColliderPlane* collider = nullptr;
    PhysicsBody* body = nullptr;
    Math::Vector3D normal;
    Math::Vector3D offset;
    // The direction of the other collider's support: -normal, normalised.
    Math::Vector3D away;
    bool hasTransform = false;
    bool immovable = false;
    // False for a plane without a Normal, which touches nothing.
    bool hasShape = false;
  };
  // A collider's state before its range tested it.
  struct Saved
  {
    Collider* collider;
    PhysicsBody* body;
    Transform* transform;
    Math::Point3D position;
    Math::Vector3D velocity;
    unsigned supportStart;
  };
  struct Fault
  {
    const Collider* collider;
    PairFaults::Fault fault;
  };
  // Aligned so that no two ranges' fields share a cache line (each is
  // written by the thread that tests it).
  struct alignas(64) Range
  {
    std::size_t begin = 0;
    std::size_t end = 0;
    // The collider the range stopped before; end when it ran through.
    std::size_t stoppedAt = 0;
    ContactQueues queues;
    std::vector<Fault> faults;
    std::vector<Saved> saved;
  };
  class SerialSink;
  class RangeSink;

  // Notes what the pairs need of each plane; a plane without a Normal is
  // reported to the faults.
  void PreparePlanes(const std::vector<ColliderPlane*>& planes, PairFaults& faults);
  bool PlanesAllowSplit() const;
  // Tests the pairs of one collider; false when the sink refuses a contact
  // (the collider's effects are then to be undone).
  template <class Sink>
  bool TestCollider(Collider& collider, Sink& sink) const;
  // Runs the ranges; the index of the first collider that is left to test.
  std::size_t ResolveRanges(const std::vector<Collider*>& colliders, ContactQueues& queues,
                            PairFaults& faults);
  void RunRange(Range& range, const std::vector<Collider*>& colliders) const;
  // Notes the collider's state; false when it may not be tested in a range.
  static bool Save(Collider& collider, std::vector<Saved>& saved);
  static void Restore(const Saved& saved);

  std::vector<Plane> m_Planes;
  std::vector<Range> m_Ranges;
  unsigned m_Workers = 0;
  std::unique_ptr<Engine::WorkerPool> m_Pool;
  std::size_t m_RangesOfLastStep = 0;
  bool m_LastStepFellBack = false;
};
