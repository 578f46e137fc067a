#pragma once
#include "gameplay/Effector.h"
#include "math/Point3D.h"

// Carries the emitter's objects along with every move of the emitter's
// object: each update adds the object's displacement since the previous
// update to every live dependent.  The position is recorded also while
// switched off, so switching it on causes no jump.
class EffectorLockRelative : public Effector
{
public:
  EffectorLockRelative() = default;
  EffectorLockRelative(const EffectorLockRelative&) = default;
  EffectorLockRelative& operator=(const EffectorLockRelative&) = delete;

  std::unique_ptr<Component> Clone() const override;
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;
  void Update(Event* event) override;

  bool m_Active = true;
  bool m_HasLastPosition = false;
  Math::Point3D m_LastPosition{0.0f, 0.0f, 0.0f};
};
