#pragma once
#include "engine/Event.h"

// A game controller was lost; sent under its type name.
class GamePadDisconnect : public Event
{
public:
  explicit GamePadDisconnect(unsigned controllerIndex = 0) : m_ControllerIndex(controllerIndex) {}
  const Meta::Data* GetType() const override;

  unsigned m_ControllerIndex; // the index of the controller that was lost
};
