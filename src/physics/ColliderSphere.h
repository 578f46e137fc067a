#pragma once
#include "physics/Collider.h"

// The sphere: Radius times the largest component of the Transform's scale.
class ColliderSphere : public Collider
{
public:
  ColliderSphere() : Collider(kSphere) {}

  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;
  void DrawDebug() override;
  void RefreshBounds() override;
  // Final, like HasShape: the physics step's plane pairs call SupportTowards
  // directly with each plane's direction normalised once.
  Math::Point3D Support(const Math::Vector3D& direction) final;
  bool HasShape() const final { return true; }
  // Support for a direction that is already normalised, and the part of it
  // that is added to the position.
  Math::Point3D SupportTowards(const Math::Vector3D& unit) const
  {
    return GetPosition() + SupportOffsetTowards(unit);
  }
  Math::Vector3D SupportOffsetTowards(const Math::Vector3D& unit) const
  {
    return unit * GetScaledRadius();
  }

  float GetRadius() const { return m_Radius; }
  void SetRadius(float radius) { m_Radius = radius; }
  // The largest scale component at the last refresh.
  float GetCachedScale() const { return m_CachedScale; }
  float GetScaledRadius() const { return m_Radius * m_CachedScale; }

private:
  float m_CachedScale = 1.0f;
  float m_Radius = 1.0f;
};
