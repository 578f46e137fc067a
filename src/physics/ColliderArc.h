#pragma once
#include "physics/Collider.h"

#include <vector>

// A convex slab in the shape of a circular sector: the convex hull of the
// points that BuildArc makes, spanning the angle symmetrically about local
// +x in the local xz plane, with its height along local y.  The points are
// turned by the Transform's rotation but not scaled.  Until BuildArc runs
// the arc has no points and takes no part in contact tests.
class ColliderArc : public Collider
{
public:
  ColliderArc() : Collider(kArc) {}

  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;
  void DrawDebug() override;
  void RefreshBounds() override;
  // Final, like HasShape: the physics step's plane pairs call SupportTowards
  // directly with each plane's direction normalised once.
  Math::Point3D Support(const Math::Vector3D& direction) final;
  bool HasShape() const final { return !m_Points.empty(); }
  // Support for a direction that is already normalised.
  Math::Point3D SupportTowards(const Math::Vector3D& unit) const;

  // Replaces the points: angle in degrees (at most 180, at least 0; above
  // 180 the second radius counts as 0), two radii (the larger is the outer
  // one) and the height.  Twelve points without an inner radius, fourteen
  // with one.
  void BuildArc(float angle, float radiusA, float radiusB, float height);
  const std::vector<Math::Vector3D>& GetPoints() const { return m_Points; }

private:
  std::vector<Math::Vector3D> m_Points;
};
