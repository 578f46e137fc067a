/*
 * Keeps a box's corner list and its copy in rows in step with the dimensions and the scale; both
 * setters end in Rebuild.
 */
#include "physics/BoxCorners.h"

#include "physics/PhysicsMath.h"

void BoxCorners::SetDimensions(const Math::Vector3D& dimensions)
{
  m_Dimensions = dimensions;
  Rebuild();
}

void BoxCorners::UpdateScale(const Math::Vector3D& scale)
{
  // Compared with the stored scale, so slow drift still adds up to a rebuild.
  if (Physics::NearlyEqual(scale, m_CachedScale))
    return;
  m_CachedScale = scale;
  Rebuild();
}

Math::Vector3D BoxCorners::HalfExtents() const
{
  return Physics::Scale(m_CachedScale, m_Dimensions) * 0.5f;
}

void BoxCorners::Rebuild()
{
  // Users of turned copies compare this.
  ++m_Generation;
  const Math::Vector3D c = HalfExtents();
  m_Corners = {
    {+c.x, +c.y, +c.z}, {-c.x, -c.y, -c.z}, {+c.x, +c.y, -c.z}, {+c.x, -c.y, +c.z},
    {-c.x, +c.y, +c.z}, {+c.x, -c.y, -c.z}, {-c.x, +c.y, -c.z}, {-c.x, -c.y, +c.z},
  };
  for (unsigned i = 0; i < CornerRows::kCount; ++i)
    m_Rows.Set(i, m_Corners[i]);
}
