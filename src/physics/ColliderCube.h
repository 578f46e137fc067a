#pragma once
#include "math/Quaternion.h"
#include "physics/BoxCorners.h"
#include "physics/Collider.h"

#include <array>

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
  // The corners as the refresh turned them, by the rotation and for the
  // corner list (its generation) they were turned by: the supports of the
  // step that follows use them while neither has changed.
  std::array<Math::Vector3D, 8> m_Turned{};
  Math::Quaternion m_TurnedBy;
  unsigned m_TurnedGeneration = 0;
  bool m_HasTurned = false;
};
