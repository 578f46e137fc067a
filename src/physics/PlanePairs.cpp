#include "physics/PlanePairs.h"

#include "core/WorkerPool.h"
#include "engine/Transform.h"
#include "physics/Collider.h"
#include "physics/ColliderArc.h"
#include "physics/ColliderAxisCube.h"
#include "physics/ColliderCube.h"
#include "physics/ColliderPlane.h"
#include "physics/ColliderSphere.h"
#include "physics/Contact.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsMath.h"

#include <algorithm>
#include <cstring>

namespace
{
// A mass that is not a number counts as non-zero.
bool Immovable(float mass)
{
  return mass == 0.0f;
}

template <class T>
bool SameBits(const T& a, const T& b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The kinds whose shape tests the plane pairs make without a virtual call.
bool KnownKind(int kind)
{
  return kind == Collider::kAxisCube || kind == Collider::kCube || kind == Collider::kSphere ||
         kind == Collider::kArc;
}

bool HasShape(const Collider& collider, int kind)
{
  switch (kind)
  {
  case Collider::kAxisCube:
  case Collider::kCube:
  case Collider::kSphere: return true;
  case Collider::kArc: return static_cast<const ColliderArc&>(collider).HasShape();
  default: return collider.HasShape();
  }
}

// Collider::GetPosition, inline.
Math::Point3D PositionOf(const Collider& collider)
{
  const Transform* transform = collider.GetTransform();
  return transform ? transform->m_Position : Math::Point3D();
}

// The collider's support towards the back of the plane: its Support in the
// direction -normal, which normalises that direction as `away` is.
Math::Point3D SupportAway(Collider& collider, int kind, const Math::Vector3D& normal,
                          const Math::Vector3D& away)
{
  switch (kind)
  {
  case Collider::kAxisCube:
    return PositionOf(collider) +
           static_cast<ColliderAxisCube&>(collider).SupportOffsetTowards(away);
  case Collider::kCube: return static_cast<ColliderCube&>(collider).SupportTowards(away);
  case Collider::kSphere:
    return PositionOf(collider) +
           static_cast<const ColliderSphere&>(collider).SupportOffsetTowards(away);
  case Collider::kArc: return static_cast<const ColliderArc&>(collider).SupportTowards(away);
  default: return collider.Support(-normal);
  }
}

unsigned SupportStart(const Collider& collider)
{
  switch (collider.GetKind())
  {
  case Collider::kAxisCube: return static_cast<const ColliderAxisCube&>(collider).GetSupportStart();
  case Collider::kCube: return static_cast<const ColliderCube&>(collider).GetSupportStart();
  default: return 0;
  }
}

void SetSupportStart(Collider& collider, unsigned start)
{
  switch (collider.GetKind())
  {
  case Collider::kAxisCube: static_cast<ColliderAxisCube&>(collider).SetSupportStart(start); break;
  case Collider::kCube: static_cast<ColliderCube&>(collider).SetSupportStart(start); break;
  default: break;
  }
}

// How far ahead of its test a collider, its body and the body's Transform
// are asked for (each is reached through the one before).
constexpr std::size_t kColliderAhead = 12;
constexpr std::size_t kBodyAhead = 8;
constexpr std::size_t kTransformAhead = 4;

// Always inlined: as a function of its own it has no effect the compiler
// keeps, and the call, prefetches and all, is dropped.
[[gnu::always_inline]] inline void Prefetch(const std::vector<Collider*>& colliders, std::size_t i,
                                            std::size_t end)
{
  if (i + kColliderAhead < end)
    __builtin_prefetch(colliders[i + kColliderAhead]);
  if (i + kBodyAhead < end)
    __builtin_prefetch(colliders[i + kBodyAhead]->GetStepBody());
  if (i + kTransformAhead < end)
  {
    const Collider* collider = colliders[i + kTransformAhead];
    if (const PhysicsBody* body = collider->GetStepBody())
      __builtin_prefetch(body->GetTransform());
    if (collider->GetKind() == Collider::kAxisCube)
      __builtin_prefetch(
        static_cast<const ColliderAxisCube*>(collider)->GetBox().GetCorners().data());
  }
}
}

// On the calling thread: faults are reported and contacts resolved at once.
class PlanePairs::SerialSink
{
public:
  SerialSink(ContactQueues& queues, PairFaults& faults) : m_Queues(queues), m_Faults(faults) {}

  void Fault(const Collider& collider, PairFaults::Fault fault)
  {
    m_Faults.Report(collider, fault);
  }
  bool Respond(Contact& contact)
  {
    if (m_Queues.Queue(contact))
    {
      contact.PositionalCorrection();
      contact.ApplyImpulse();
    }
    return true;
  }

private:
  ContactQueues& m_Queues;
  PairFaults& m_Faults;
};

// In a range: faults and events are kept for later, and the plane's body
// (B) is only compared with what the response would write into it.
class PlanePairs::RangeSink
{
public:
  explicit RangeSink(Range& range) : m_Range(range) {}

  void Fault(const Collider& collider, PairFaults::Fault fault)
  {
    m_Range.faults.push_back({&collider, fault});
  }
  bool Respond(Contact& contact)
  {
    if (!m_Range.queues.Queue(contact))
      return true;
    PhysicsBody& a = *contact.bodyA;
    const PhysicsBody& b = *contact.bodyB;
    Math::Vector3D shift;
    float shareA = 0.0f;
    float shareB = 0.0f;
    if (contact.CorrectionShift(shift, shareA, shareB))
    {
      if (!SameBits(b.GetPosition() + shift * shareB, b.GetPosition()))
        return false;
      a.SetPosition(a.GetPosition() - shift * shareA);
    }
    Math::Vector3D velocityB = b.m_Velocity;
    contact.ExchangeImpulses(a.m_Velocity, velocityB);
    return SameBits(velocityB, b.m_Velocity);
  }

private:
  Range& m_Range;
};

PlanePairs::PlanePairs() : m_Workers(DefaultWorkers()) {}

PlanePairs::~PlanePairs() = default;

unsigned PlanePairs::DefaultWorkers()
{
  return 0;
}

unsigned PlanePairs::SpareWorkers()
{
  return Engine::WorkerPool::SpareThreads(kMaxWorkers);
}

void PlanePairs::SetWorkers(unsigned workers)
{
  if (workers == m_Workers)
    return;
  m_Workers = workers;
  m_Pool.reset();
}

void PlanePairs::Resolve(const std::vector<Collider*>& colliders,
                         const std::vector<ColliderPlane*>& planes, bool ownBodies,
                         ContactQueues& queues, PairFaults& faults)
{
  m_RangesOfLastStep = 0;
  m_LastStepFellBack = false;
  if (colliders.empty() || planes.empty())
    return;
  PreparePlanes(planes, faults);
  std::size_t from = 0;
  if (m_Workers > 0 && colliders.size() >= kMinCollidersToSplit && ownBodies && PlanesAllowSplit())
    from = ResolveRanges(colliders, queues, faults);
  SerialSink sink(queues, faults);
  for (std::size_t i = from; i < colliders.size(); ++i)
  {
    Prefetch(colliders, i, colliders.size());
    TestCollider(*colliders[i], sink);
  }
}

void PlanePairs::PreparePlanes(const std::vector<ColliderPlane*>& planes, PairFaults& faults)
{
  m_Planes.clear();
  for (ColliderPlane* collider : planes)
  {
    Plane plane;
    plane.collider = collider;
    plane.body = collider->GetStepBody();
    plane.normal = collider->GetNormal();
    plane.offset = collider->GetOffset();
    plane.away = Physics::Normalized(-plane.normal);
    plane.hasTransform = plane.body && plane.body->GetTransform();
    plane.immovable = plane.hasTransform && Immovable(plane.body->GetMass());
    plane.hasShape = collider->HasShape();
    if (!plane.hasShape)
      faults.Report(*collider, PairFaults::kNoNormal);
    m_Planes.push_back(plane);
  }
}

bool PlanePairs::PlanesAllowSplit() const
{
  for (const Plane& plane : m_Planes)
  {
    // A plane without a body or Transform has faults to report in pair
    // order; a movable one moves under every collider.
    if (!plane.hasTransform || !plane.immovable)
      return false;
    // The plane's Transforms belong to its own object, so that they are no
    // collider's (a collider's object with the plane's would share its body).
    const GameObject* owner = plane.collider->GetOwner();
    const Transform* own = plane.collider->GetTransform();
    if (plane.body->GetOwner() != owner || plane.body->GetTransform()->GetOwner() != owner ||
        (own && own->GetOwner() != owner))
      return false;
  }
  return true;
}

template <class Sink>
bool PlanePairs::TestCollider(Collider& collider, Sink& sink) const
{
  PhysicsBody* body = collider.GetStepBody();
  const int kind = collider.GetKind();
  const bool hasTransform = body && body->GetTransform();
  // Neither mass changes during the pairs: scales and densities are not written.
  const bool immovable = hasTransform && Immovable(body->GetMass());
  for (const Plane& plane : m_Planes)
  {
    if (!body || !plane.body)
    {
      sink.Fault(!body ? collider : *plane.collider, PairFaults::kNoBody);
      continue;
    }
    if (!hasTransform || !plane.hasTransform)
    {
      sink.Fault(!hasTransform ? collider : *plane.collider, PairFaults::kNoTransform);
      continue;
    }
    if (immovable && plane.immovable)
      continue;
    if (!plane.hasShape || !HasShape(collider, kind))
      continue;
    // Contact::PlaneVsCollider with the plane second (swapped).
    // ColliderPlane::GetPoint, inline.
    const Math::Point3D q = PositionOf(*plane.collider) + plane.offset;
    const Math::Point3D p = SupportAway(collider, kind, plane.normal, plane.away);
    const float dd = plane.normal.DotProduct(p - q);
    if (dd > 0.0f)
      continue;
    Contact contact(&collider, plane.collider);
    contact.bodyA = body;
    contact.bodyB = plane.body;
    contact.swapped = true;
    contact.normal = -plane.normal;
    contact.penetration = -dd;
    if (!sink.Respond(contact))
      return false;
  }
  return true;
}

std::size_t PlanePairs::ResolveRanges(const std::vector<Collider*>& colliders,
                                      ContactQueues& queues, PairFaults& faults)
{
  if (!m_Pool)
    m_Pool = std::make_unique<Engine::WorkerPool>(m_Workers);
  const std::size_t count = (colliders.size() + kRangeSize - 1) / kRangeSize;
  if (m_Ranges.size() < count)
    m_Ranges.resize(count);
  for (std::size_t r = 0; r < count; ++r)
  {
    m_Ranges[r].begin = r * kRangeSize;
    m_Ranges[r].end = std::min(colliders.size(), (r + 1) * kRangeSize);
  }
  m_Pool->Run(count, [this, &colliders](std::size_t r) { RunRange(m_Ranges[r], colliders); });
  m_RangesOfLastStep = count;

  // The ranges' results in order, up to the first that stopped.
  std::size_t r = 0;
  for (; r < count; ++r)
  {
    const Range& range = m_Ranges[r];
    for (const Fault& fault : range.faults)
      faults.Report(*fault.collider, fault.fault);
    queues.Append(range.queues);
    if (range.stoppedAt != range.end)
      break;
  }
  if (r == count)
    return colliders.size();
  m_LastStepFellBack = true;
  for (std::size_t later = r + 1; later < count; ++later)
    for (auto it = m_Ranges[later].saved.rbegin(); it != m_Ranges[later].saved.rend(); ++it)
      Restore(*it);
  return m_Ranges[r].stoppedAt;
}

void PlanePairs::RunRange(Range& range, const std::vector<Collider*>& colliders) const
{
  range.queues.Clear();
  range.faults.clear();
  range.saved.clear();
  range.stoppedAt = range.end;
  RangeSink sink(range);
  for (std::size_t i = range.begin; i < range.end; ++i)
  {
    Prefetch(colliders, i, range.end);
    Collider& collider = *colliders[i];
    const ContactQueues::Marks marks = range.queues.GetMarks();
    const std::size_t faults = range.faults.size();
    const std::size_t saved = range.saved.size();
    if (Save(collider, range.saved) && TestCollider(collider, sink))
      continue;
    if (range.saved.size() > saved)
    {
      Restore(range.saved.back());
      range.saved.pop_back();
    }
    range.queues.CutBack(marks);
    range.faults.resize(faults);
    range.stoppedAt = i;
    return;
  }
}

bool PlanePairs::Save(Collider& collider, std::vector<Saved>& saved)
{
  PhysicsBody* body = collider.GetStepBody();
  Transform* transform = body ? body->GetTransform() : nullptr;
  // Without a body or Transform the pairs only report faults.
  if (!transform)
    return true;
  // The body, its Transform and the collider's Transform belong to the
  // collider's object, so that no other collider's pairs touch them.
  const GameObject* owner = collider.GetOwner();
  if (!KnownKind(collider.GetKind()) || collider.GetTransform() != transform ||
      body->GetOwner() != owner || transform->GetOwner() != owner)
    return false;
  saved.push_back(
    {&collider, body, transform, transform->m_Position, body->m_Velocity, SupportStart(collider)});
  return true;
}

void PlanePairs::Restore(const Saved& saved)
{
  saved.transform->m_Position = saved.position;
  saved.body->m_Velocity = saved.velocity;
  SetSupportStart(*saved.collider, saved.supportStart);
}
