#pragma once
#include "engine/System.h"

// The sound of one space: its sound instances, paused and resumed with it.
class SoundSpace : public System
{
public:
  SoundSpace() = default;

  void Update(float dt) override;
  const Meta::Data* GetType() const override;
};
