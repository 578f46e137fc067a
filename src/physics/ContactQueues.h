#pragma once
#include "physics/CollisionEvents.h"

#include <cstddef>
#include <string_view>
#include <vector>

class Contact;
class GameObject;

// The contact events of a step, queued while the pairs are resolved and
// sent afterwards: all "Collision" events first, then "DiffGroupCollision",
// then "GhostCollision", each queue in the order it was filled.
class ContactQueues
{
public:
  // The lengths of the three queues, to cut them back to.
  struct Marks
  {
    std::size_t collisions = 0;
    std::size_t diffGroup = 0;
    std::size_t ghost = 0;
  };

  // Queues the two events of a found contact by the class of its pair and,
  // for related bodies neither of which is a ghost, returns true: the
  // caller then resolves the contact.
  bool Queue(const Contact& contact);

  // Appends the other queues' events after these, keeping their order.
  void Append(const ContactQueues& other);
  Marks GetMarks() const;
  void CutBack(const Marks& marks);
  void Clear();

  // Sends every queued event to its target object and empties the queues.
  void Deliver();

private:
  template <class E>
  struct Queued
  {
    GameObject* target;
    E event;
  };
  template <class E>
  static void QueuePair(std::vector<Queued<E>>& queue, GameObject* a, GameObject* b,
                        const Math::Vector3D& normal);
  template <class E>
  static void Send(std::vector<Queued<E>>& queue, std::string_view name);

  std::vector<Queued<Collision>> m_Collisions;
  std::vector<Queued<DiffGroupCollision>> m_DiffGroupCollisions;
  std::vector<Queued<GhostCollision>> m_GhostCollisions;
};
