#pragma once
#include "math/Vector3D.h"

#include <vector>

// The corner list shared by the two box colliders: the eight corners of a
// box of the given dimensions and scale, relative to its centre, scaled but
// not rotated, in a fixed order.  The list is rebuilt whenever the
// dimensions are set or the scale changes.
class BoxCorners
{
public:
  BoxCorners() { Rebuild(); }

  const Math::Vector3D& GetDimensions() const { return m_Dimensions; }
  void SetDimensions(const Math::Vector3D& dimensions);
  const Math::Vector3D& GetCachedScale() const { return m_CachedScale; }
  // Takes the scale when it differs from the cached one (and rebuilds).
  void UpdateScale(const Math::Vector3D& scale);
  // Dimensions times the cached scale, halved.
  Math::Vector3D HalfExtents() const;
  const std::vector<Math::Vector3D>& GetCorners() const { return m_Corners; }

  // The support search over the corners, each turned by `turn` (a function
  // from corner to world offset): starts at the index after the previous
  // best and wraps around; the first strictly greatest dot product wins.
  template <class Turn>
  Math::Vector3D Support(const Math::Vector3D& direction, Turn turn);
  // The same search over points given by index (`point(i)` is corner i as
  // turned), for callers that keep the turned corners.
  template <class Point>
  Math::Vector3D SupportAt(const Math::Vector3D& direction, Point point);
  // Changes whenever the corner list is rebuilt.
  unsigned GetGeneration() const { return m_Generation; }

private:
  void Rebuild();

  Math::Vector3D m_CachedScale{1.0f, 1.0f, 1.0f};
  Math::Vector3D m_Dimensions{1.0f, 1.0f, 1.0f};
  std::vector<Math::Vector3D> m_Corners;
  unsigned m_SupportStart = 0;
  unsigned m_Generation = 0;
};

template <class Turn>
Math::Vector3D BoxCorners::Support(const Math::Vector3D& direction, Turn turn)
{
  return SupportAt(direction, [this, &turn](unsigned i) { return turn(m_Corners[i]); });
}

template <class Point>
Math::Vector3D BoxCorners::SupportAt(const Math::Vector3D& direction, Point point)
{
  Math::Vector3D d = direction;
  d.Normalize();
  const unsigned count = static_cast<unsigned>(m_Corners.size());
  float best = -3.4028235e38f;
  unsigned bestIndex = 0;
  Math::Vector3D bestPoint;
  for (unsigned k = 0; k < count; ++k)
  {
    // (m_SupportStart + k) % count, without a division.
    unsigned i = m_SupportStart + k;
    while (i >= count)
      i -= count;
    const Math::Vector3D turned = point(i);
    const float dot = turned.DotProduct(d);
    if (dot > best)
    {
      best = dot;
      bestIndex = i;
      bestPoint = turned;
    }
  }
  m_SupportStart = bestIndex + 1;
  return bestPoint;
}
