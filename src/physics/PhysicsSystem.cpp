#include "physics/PhysicsSystem.h"

#include "engine/FrameTimer.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "physics/Collider.h"
#include "physics/ColliderPlane.h"
#include "physics/Contact.h"
#include "physics/PhysicsBody.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <cmath>

namespace
{
template <class T>
void EraseFirst(std::vector<T*>& list, const T* item)
{
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end())
    list.erase(it);
}

// The body of a collider: the first PhysicsBody of its owner.
PhysicsBody* BodyOf(const Collider& collider)
{
  const GameObject* owner = collider.GetOwner();
  return owner ? owner->GetComponent<PhysicsBody>() : nullptr;
}

// How far ahead in a list the objects of an entry are asked for: the
// list's own objects first, then what they point to, each step nearer.
constexpr std::size_t kFirstAhead = 24;
constexpr std::size_t kSecondAhead = 16;
constexpr std::size_t kThirdAhead = 8;

// Asks for the collider, body and Transform of pair i ahead of their use
// (bodies and colliders are scattered in memory; in step order they are
// used once each, so their misses would otherwise come one at a time).
// Always inlined: as a function of its own it has no effect the compiler
// keeps, and the call, prefetches and all, is dropped.
[[gnu::always_inline]] inline void PrefetchPair(const CubeTree::PairList& pairs, std::size_t i)
{
  const std::size_t n = pairs.size();
  if (i + kFirstAhead < n)
  {
    __builtin_prefetch(pairs[i + kFirstAhead].first);
    __builtin_prefetch(pairs[i + kFirstAhead].second);
  }
  if (i + kSecondAhead < n)
  {
    __builtin_prefetch(pairs[i + kSecondAhead].first->GetStepBody());
    __builtin_prefetch(pairs[i + kSecondAhead].second->GetStepBody());
  }
  if (i + kThirdAhead < n)
  {
    const CubeTree::Pair& pair = pairs[i + kThirdAhead];
    if (const PhysicsBody* body = pair.first->GetStepBody())
      __builtin_prefetch(body->GetTransform());
    if (const PhysicsBody* body = pair.second->GetStepBody())
      __builtin_prefetch(body->GetTransform());
  }
}

// A mass that is not a number counts as non-zero.
bool Immovable(float mass)
{
  return mass == 0.0f;
}
}

PhysicsSystem::~PhysicsSystem()
{
  for (PhysicsBody* body : m_Bodies)
    body->ForgetSystem();
  for (Collider* collider : m_Colliders)
    collider->ForgetSystem();
  for (ColliderPlane* plane : m_Planes)
    plane->ForgetSystem();
}

const Meta::Data* PhysicsSystem::GetType() const
{
  return &Meta::TypeOf<PhysicsSystem>();
}

void PhysicsSystem::AddBody(PhysicsBody* body)
{
  m_Bodies.push_back(body);
}

void PhysicsSystem::RemoveBody(PhysicsBody* body)
{
  EraseFirst(m_Bodies, body);
}

void PhysicsSystem::AddCollider(Collider* collider)
{
  if (collider->GetKind() == Collider::kPlane)
  {
    m_Planes.push_back(static_cast<ColliderPlane*>(collider));
    return;
  }
  m_Tree.Insert(collider);
  m_Colliders.push_back(collider);
}

void PhysicsSystem::RemoveCollider(Collider* collider)
{
  if (collider->GetKind() == Collider::kPlane)
  {
    EraseFirst(m_Planes, static_cast<ColliderPlane*>(collider));
    return;
  }
  m_Tree.Remove(collider);
  EraseFirst(m_Colliders, collider);
}

void PhysicsSystem::Update(float dt)
{
  Integrate(dt);
  ResolvePairs(CollectPairs());
  // The space's timer of this system stops here; the delivery is charged to
  // a timer of its own.
  if (GetSpace())
  {
    Engine::StopTimer();
    Engine::StartTimer("Collision Events");
  }
  DeliverEvents();
}

void PhysicsSystem::Integrate(float dt)
{
  for (std::size_t i = 0; i < m_Bodies.size(); ++i)
  {
    if (i + kSecondAhead < m_Bodies.size())
      __builtin_prefetch(m_Bodies[i + kSecondAhead]);
    if (i + kThirdAhead < m_Bodies.size())
      __builtin_prefetch(m_Bodies[i + kThirdAhead]->GetTransform());
    PhysicsBody* body = m_Bodies[i];
    Transform* transform = body->GetTransform();
    const Math::Vector3D v = body->m_Velocity;
    const Math::Vector3D g = body->m_Gravity;
    if (transform)
      transform->m_Position = transform->m_Position + v * dt + g * (0.5f * dt * dt);
    Math::Vector3D next = v + g * dt;
    if (next.LengthSquare() > kMaxSpeed * kMaxSpeed)
      next = next.Normalize() * kMaxSpeed;
    body->m_Velocity = next;
  }
}

CubeTree::PairList& PhysicsSystem::CollectPairs()
{
  // Each collider's body is looked up once per step rather than per pair,
  // and marked, which shows the bodies that serve more than one collider.
  ++m_Step;
  m_OwnBodies = true;
  for (std::size_t i = 0; i < m_Colliders.size(); ++i)
  {
    if (i + kSecondAhead < m_Colliders.size())
      __builtin_prefetch(m_Colliders[i + kSecondAhead]);
    if (i + kThirdAhead < m_Colliders.size())
      __builtin_prefetch(m_Colliders[i + kThirdAhead]->GetOwner());
    PhysicsBody* body = BodyOf(*m_Colliders[i]);
    m_Colliders[i]->SetStepBody(body);
    if (body && !body->MarkStep(m_Step))
      m_OwnBodies = false;
  }
  for (ColliderPlane* plane : m_Planes)
  {
    PhysicsBody* body = BodyOf(*plane);
    plane->SetStepBody(body);
    if (body && body->IsMarkedForStep(m_Step))
      m_OwnBodies = false;
  }
  m_Tree.UpdateTree();
  CubeTree::PairList& pairs = m_Tree.QueryPairs();
  m_PairsTested = pairs.size() + m_Colliders.size() * m_Planes.size();
  return pairs;
}

void PhysicsSystem::ResolvePairs(const CubeTree::PairList& pairs)
{
  for (std::size_t i = 0; i < pairs.size(); ++i)
  {
    PrefetchPair(pairs, i);
    const CubeTree::Pair& pair = pairs[i];
    Contact contact(pair.first, pair.second);
    contact.bodyA = pair.first->GetStepBody();
    contact.bodyB = pair.second->GetStepBody();
    if (!contact.bodyA || !contact.bodyB)
    {
      // The colliders require a body on their object; a pair missing one
      // takes no part in the step.  Each such object is reported once.
      m_Faults.Report(!contact.bodyA ? *pair.first : *pair.second, PairFaults::kNoBody);
      continue;
    }
    if (!contact.bodyA->GetTransform() || !contact.bodyB->GetTransform())
    {
      m_Faults.Report(!contact.bodyA->GetTransform() ? *pair.first : *pair.second,
                      PairFaults::kNoTransform);
      continue;
    }
    if (Immovable(contact.bodyA->GetMass()) && Immovable(contact.bodyB->GetMass()))
      continue;
    if (!contact.Collide())
      continue;
    if (m_Queues.Queue(contact))
    {
      contact.PositionalCorrection();
      contact.ApplyImpulse();
    }
  }
  m_PlanePairs.Resolve(m_Colliders, m_Planes, m_OwnBodies, m_Queues, m_Faults);
}

void PhysicsSystem::DeliverEvents()
{
  m_Queues.Deliver();
}

template <>
void Meta::Register<PhysicsSystem>(Meta::Data& record)
{
  // Known to files and reflection; scripts get no class for it.
  Meta::Registrar<PhysicsSystem> r(
    record, "PhysicsSystem", Meta::DerivedClassInfoNoCopyConstructor<PhysicsSystem>::Instance());
  r.ValueHandler();
  r.Parent<System>();
}
