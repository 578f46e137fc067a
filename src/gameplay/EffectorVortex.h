#pragma once
#include "gameplay/Effector.h"

// Pulls the emitter's objects towards the emitter (their PhysicsBody gains
// velocity towards it), orbits them about the vertical axis through it and
// deletes those that come within the delete radius.
class EffectorVortex : public Effector
{
public:
  EffectorVortex() = default;
  EffectorVortex(const EffectorVortex&) = default;
  EffectorVortex& operator=(const EffectorVortex&) = delete;

  std::unique_ptr<Component> Clone() const override;
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;
  void Update(Event* event) override;

  float m_DeleteRadius = 1.0f;
  float m_Acceleration = 1.0f;
  // Radians a second about the vertical axis.
  float m_Vortex = 0.0f;
};
