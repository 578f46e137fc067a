#pragma once
#include "engine/Event.h"

// The graphics tick: each graphics space sends it through its space's event
// manager before it refreshes its scene.
class GraphicsUpdate : public Event
{
public:
  explicit GraphicsUpdate(float dt) : m_Dt(dt) {}
  const Meta::Data* GetType() const override;

  float m_Dt;
};
