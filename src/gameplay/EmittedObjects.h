#pragma once
#include "engine/Event.h"

// Sent by an emitter to its own object after a burst step that emitted
// objects; m_EmittedObjects is how many that step emitted.  Scripts receive
// it but cannot make one.
class EmittedObjects : public Event
{
public:
  explicit EmittedObjects(unsigned count = 0) : m_EmittedObjects(count) {}
  const Meta::Data* GetType() const override;

  unsigned m_EmittedObjects;
};
