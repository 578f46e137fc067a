#pragma once
#include "physics/Collider.h"

// The infinite one-sided plane through the Transform's position plus Offset;
// its front side faces along Normal.  Planes are not in the broad-phase
// tree: every other collider is tested against every plane each step.
class ColliderPlane : public Collider
{
public:
  ColliderPlane() : Collider(kPlane) {}

  // Finds the Transform and joins the plane list (not the tree); no drawing.
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;
  // The plane's point, whatever the direction.  Final, like HasShape: the
  // physics step's plane pairs read the point directly.
  Math::Point3D Support(const Math::Vector3D& direction) final;
  // False while the Normal has no length (never set: (0, 0, 0), the value
  // the editor adds a plane with): such a plane faces no way and touches
  // nothing.
  bool HasShape() const final { return m_Normal.LengthSquare() > 0.0f; }
  Math::Point3D GetPoint() const { return GetPosition() + m_Offset; }

  Math::Vector3D GetNormal() const { return m_Normal; }
  // Stores the value normalised.
  void SetNormal(const Math::Vector3D& normal);
  Math::Vector3D GetOffset() const { return m_Offset; }
  void SetOffset(const Math::Vector3D& offset) { m_Offset = offset; }

private:
  Math::Vector3D m_Offset{0.0f, 0.0f, 0.0f};
  Math::Vector3D m_Normal{0.0f, 0.0f, 0.0f};
};
