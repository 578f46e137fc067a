/*
 * Sorts found contacts into three queues and later sends each one as an event to both objects
 * involved. Queue runs while pairs are being resolved, and its result tells the caller whether to
 * resolve; GetMarks and CutBack together drop whatever was added after a chosen moment. The
 * entries hold plain object pointers, so a target has to stay alive until its queue is delivered
 * or its entry is cut.
 */
#include "physics/ContactQueues.h"

#include "engine/EventManager.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "physics/Collider.h"
#include "physics/Contact.h"
#include "physics/PhysicsBody.h"

bool ContactQueues::Queue(const Contact& contact)
{
  GameObject* a = contact.colliderA->GetOwner();
  GameObject* b = contact.colliderB->GetOwner();
  // Relation is tested before the ghost flags, so an unrelated pair with a ghost in it goes to the
  // DiffGroupCollision queue.
  if (!contact.bodyA->IsRelatedTo(*contact.bodyB))
  {
    QueuePair(m_DiffGroupCollisions, a, b, contact.normal);
    return false;
  }
  if (contact.bodyA->m_Ghost || contact.bodyB->m_Ghost)
  {
    QueuePair(m_GhostCollisions, a, b, contact.normal);
    return false;
  }
  QueuePair(m_Collisions, a, b, contact.normal);
  return true;
}

void ContactQueues::Append(const ContactQueues& other)
{
  m_Collisions.insert(m_Collisions.end(), other.m_Collisions.begin(), other.m_Collisions.end());
  m_DiffGroupCollisions.insert(m_DiffGroupCollisions.end(), other.m_DiffGroupCollisions.begin(),
                               other.m_DiffGroupCollisions.end());
  m_GhostCollisions.insert(m_GhostCollisions.end(), other.m_GhostCollisions.begin(),
                           other.m_GhostCollisions.end());
}

ContactQueues::Marks ContactQueues::GetMarks() const
{
  return {m_Collisions.size(), m_DiffGroupCollisions.size(), m_GhostCollisions.size()};
}

void ContactQueues::CutBack(const Marks& marks)
{
  // Each mark must be no greater than the queue's present length, or the erase would start past
  // the end.
  m_Collisions.erase(m_Collisions.begin() + marks.collisions, m_Collisions.end());
  m_DiffGroupCollisions.erase(m_DiffGroupCollisions.begin() + marks.diffGroup,
                              m_DiffGroupCollisions.end());
  m_GhostCollisions.erase(m_GhostCollisions.begin() + marks.ghost, m_GhostCollisions.end());
}

void ContactQueues::Clear()
{
  CutBack(Marks());
}

template <class E>
void ContactQueues::QueuePair(std::vector<Queued<E>>& queue, GameObject* a, GameObject* b,
                              const Math::Vector3D& normal)
{
  queue.push_back({a, E(b->GetId(), normal)});
  // The contact normal points from A to B, so the second object gets it reversed.
  queue.push_back({b, E(a->GetId(), -normal)});
}

template <class E>
void ContactQueues::Send(std::vector<Queued<E>>& queue, std::string_view name)
{
  // The name is hashed once for the whole queue.
  const Engine::EventManager::HashedName hashed(name);
  // The targets are scattered in memory: each is asked for a few events
  // ahead of its delivery.
  constexpr std::size_t kAhead = 8;
  const std::size_t count = queue.size();
  for (std::size_t i = 0; i < count; ++i)
  {
    // With 20 events, i = 0 prefetches for event 8, and from i = 12 on there is nothing left to
    // ask for.
    if (i + kAhead < count)
      queue[i + kAhead].target->PrefetchSpace();
    Queued<E>& queued = queue[i];
    Engine::Space* space = queued.target->GetSpace();
    if (space)
      space->GetEventManager().SendEventToObject(*queued.target, hashed, &queued.event);
  }
  queue.clear();
}

void ContactQueues::Deliver()
{
  Send(m_Collisions, "Collision");
  Send(m_DiffGroupCollisions, "DiffGroupCollision");
  Send(m_GhostCollisions, "GhostCollision");
}
