#pragma once
#include "math/Color.h"
#include "physics/BoxCorners.h"
#include "physics/Collider.h"

// The axis-aligned box: Dimensions scaled by the Transform's scale; the
// rotation is ignored.  Its debug box has a random colour of its own.
class ColliderAxisCube : public Collider
{
public:
  ColliderAxisCube() : Collider(kAxisCube) {}

  // Joins the system, draws its debug colour, refreshes its bounds.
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
  Math::Point3D SupportTowards(const Math::Vector3D& unit);
  Math::Vector3D SupportOffsetTowards(const Math::Vector3D& unit)
  {
    return m_Box.SupportAmong(unit, m_Box.GetRows());
  }
  // The state of the corner search, for a caller that undoes supports.
  unsigned GetSupportStart() const { return m_Box.GetSupportStart(); }
  void SetSupportStart(unsigned start) { m_Box.SetSupportStart(start); }

  Math::Vector3D GetDimensions() const { return m_Box.GetDimensions(); }
  void SetDimensions(const Math::Vector3D& dimensions) { m_Box.SetDimensions(dimensions); }
  const BoxCorners& GetBox() const { return m_Box; }
  const Math::Color& GetDebugColor() const { return m_DebugColor; }

private:
  BoxCorners m_Box;
  Math::Color m_DebugColor{0.0f, 1.0f, 0.0f, 1.0f};
};
