#pragma once
#include "engine/System.h"

namespace Graphics
{
// The 2D renderer system.  The 2D layer is drawn inside the graphics
// engine's frame, so its own update draws nothing.
class D2DGraphics : public System
{
public:
  static D2DGraphics& Get();
  static bool Exists();

  void Update(float dt) override;
  const Meta::Data* GetType() const override;
};
}
