#pragma once
#include "engine/System.h"

// The physics of one space: moves the bodies and resolves their collisions
// once per frame.
class PhysicsSystem : public System
{
public:
  PhysicsSystem() = default;

  void Update(float dt) override;
  const Meta::Data* GetType() const override;
};
