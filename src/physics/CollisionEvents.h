#pragma once
#include "engine/Event.h"
#include "math/Vector3D.h"

// The contact events of the physics step.  Every contact gives two events of
// one class, one for each object, naming the other object and giving the
// contact normal as seen from the receiver (pointing towards the other).
class ContactEvent : public Event
{
public:
  ContactEvent() = default;
  ContactEvent(unsigned id, const Math::Vector3D& normal) : m_Id(id), m_Normal(normal) {}

  // The object id of the other object.
  unsigned m_Id = 0;
  // Unit normal from the receiving object towards the other object.
  Math::Vector3D m_Normal{0.0f, 0.0f, 0.0f};
};

// Related bodies, neither a ghost: the contact was resolved.
class Collision : public ContactEvent
{
public:
  using ContactEvent::ContactEvent;
  const Meta::Data* GetType() const override;
};

// Related bodies, at least one a ghost: nothing was resolved.
class GhostCollision : public ContactEvent
{
public:
  using ContactEvent::ContactEvent;
  const Meta::Data* GetType() const override;
};

// Unrelated bodies: nothing was resolved; they pass through each other.
class DiffGroupCollision : public ContactEvent
{
public:
  using ContactEvent::ContactEvent;
  const Meta::Data* GetType() const override;
};
