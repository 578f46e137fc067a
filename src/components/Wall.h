#pragma once
#include "engine/Component.h"

#include <memory>

// A marker: an object that carries it is a wall.  Scripts test for it
// through the object's "Wall" property.
class Wall : public Component
{
public:
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;
};
