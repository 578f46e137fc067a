#pragma once
#include "physics/BoxCorners.h"
#include "physics/Collider.h"

// The oriented box: Dimensions (full edge lengths) scaled by the Transform's
// scale and turned by its rotation.
class ColliderCube : public Collider
{
public:
  ColliderCube() : Collider(kCube) {}

  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;
  void DrawDebug() override;
  Math::Point3D Support(const Math::Vector3D& direction) override;

  Math::Vector3D GetDimensions() const { return m_Box.GetDimensions(); }
  // Stores the value and rebuilds the corner list.
  void SetDimensions(const Math::Vector3D& dimensions) { m_Box.SetDimensions(dimensions); }
  const BoxCorners& GetBox() const { return m_Box; }

private:
  BoxCorners m_Box;
};
