#pragma once
#include "engine/System.h"
#include "math/Point3D.h"

namespace Graphics
{
// The scene of one space: graphics components, lights and cameras register
// with it, and it is drawn by the graphics engine.  Each frame it sends
// "GraphicsUpdate" through its space's event manager before it refreshes
// its scene.
class GraphicsSpace : public System
{
public:
  GraphicsSpace() = default;

  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  // Refreshes the space's interface elements (after a window resize).
  void UpdateUI(int reason);
  // Where the screen ray through pixel (x, y) meets the plane y = height;
  // (3.4028235e38, 3.4028235e38, 3.4028235e38) when it does not.  Until
  // the space has a camera no ray meets anything.
  Math::Point3D GetXZPlaneIntersection(int x, int y, float height) const;
};
}
