#pragma once
#include "engine/Component.h"
#include "gameplay/ObjectEmitter.h"

#include <vector>

class Event;
class PhysicsBody;
class Transform;
namespace Engine
{
class Space;
}

// Base of the components that steer the objects an ObjectEmitter emitted,
// on the emitter's own object: once a logic frame (the space's
// "LogicUpdate") Update works on the emitter's live records.  The loops of
// the derived classes look the emitter up again before each record and stop
// at its current live count, so removals made during the loop are seen.
class Effector : public Component
{
public:
  // Connects Update to the space's "LogicUpdate".
  void Initialize() override;
  // Called once a logic frame with the "LogicUpdate" event.
  virtual void Update(Event* event) = 0;

  // The owner's Emitter, Transform and PhysicsBody, each null when absent.
  struct Components
  {
    ObjectEmitter* emitter = nullptr;
    Transform* transform = nullptr;
    PhysicsBody* body = nullptr;
  };
  Components GetComponents() const;
  ObjectEmitter* GetEmitter() const;
  // The emitter's record storage; null without an emitter.
  std::vector<EmitterDependent>* GetDependents() const;
  // The emitter's live count and cap, 0 without an emitter.
  unsigned GetDependentCount() const;
  unsigned GetDependentMax() const;
  // Drops the emitter's live record `index` and destroys its object.
  void RemoveDependent(unsigned index) const;

protected:
  Effector() = default;
  Effector(const Effector&) = default;

  Engine::Space* OwnerSpace() const;
  // Calls visit(index, record) for each live record of the emitter, finding
  // the emitter again before each one.
  template <class Visit>
  void ForEachDependent(Visit visit) const
  {
    for (unsigned i = 0;; ++i)
    {
      ObjectEmitter* emitter = GetEmitter();
      if (!emitter || i >= emitter->GetDependentCount())
        return;
      visit(i, emitter->GetDependents()[i]);
    }
  }
  // The Transform of the object a record names, or null when the object is
  // gone or has none.
  Transform* DependentTransform(unsigned id) const;
};
