#pragma once
#include "math/Quaternion.h"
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
  void RefreshBounds() override;
  // Final, like HasShape: the physics step's plane pairs call SupportTowards
  // directly with each plane's direction normalised once.
  Math::Point3D Support(const Math::Vector3D& direction) final;
  bool HasShape() const final { return true; }
  // Support for a direction that is already normalised.
  Math::Point3D SupportTowards(const Math::Vector3D& unit);
  // The state of the corner search, for a caller that undoes supports.
  unsigned GetSupportStart() const { return m_Box.GetSupportStart(); }
  void SetSupportStart(unsigned start) { m_Box.SetSupportStart(start); }

  Math::Vector3D GetDimensions() const { return m_Box.GetDimensions(); }
  // Stores the value and rebuilds the corner list.
  void SetDimensions(const Math::Vector3D& dimensions) { m_Box.SetDimensions(dimensions); }
  const BoxCorners& GetBox() const { return m_Box; }

private:
  BoxCorners m_Box;
  // The corners as the refresh turned them, by the rotation and for the
  // corner list (its generation) they were turned by: the supports of the
  // step that follows use them while neither has changed.
  CornerRows m_Turned;
  Math::Quaternion m_TurnedBy;
  unsigned m_TurnedGeneration = 0;
  bool m_HasTurned = false;
};
