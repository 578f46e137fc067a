#pragma once
#include "math/Vector3D.h"
#include "physics/CornerRows.h"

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
  // The same corners in rows.
  const CornerRows& GetRows() const { return m_Rows; }

  // The support search over the corners, each turned by `turn` (a function
  // from corner to world offset): starts at the index after the previous
  // best and wraps around; the first strictly greatest dot product wins.
  template <class Turn>
  Math::Vector3D Support(const Math::Vector3D& direction, Turn turn);
  // The same search over points given by index (`point(i)` is corner i as
  // turned, the same each time it is asked for), for callers that keep the
  // turned corners.
  template <class Point>
  Math::Vector3D SupportAt(const Math::Vector3D& direction, Point point);
  // The same search for a direction that is already the normalised one.
  template <class Point>
  Math::Vector3D SupportTowards(const Math::Vector3D& unit, Point point);
  // The same search over the eight corners of `rows` (these corners as
  // turned), for a unit direction.
  Math::Vector3D SupportAmong(const Math::Vector3D& unit, const CornerRows& rows)
  {
    const int best = rows.SupportIndex(unit, m_SupportStart);
    m_SupportStart = static_cast<unsigned>(best < 0 ? 0 : best) + 1;
    return best < 0 ? Math::Vector3D() : rows.Get(static_cast<unsigned>(best));
  }
  // Where the next search starts: the search's only state, saved and put
  // back by a caller that undoes a run of searches.
  unsigned GetSupportStart() const { return m_SupportStart; }
  void SetSupportStart(unsigned start) { m_SupportStart = start; }
  // Changes whenever the corner list is rebuilt.
  unsigned GetGeneration() const { return m_Generation; }

private:
  void Rebuild();

  Math::Vector3D m_CachedScale{1.0f, 1.0f, 1.0f};
  Math::Vector3D m_Dimensions{1.0f, 1.0f, 1.0f};
  std::vector<Math::Vector3D> m_Corners;
  CornerRows m_Rows;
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
  return SupportTowards(d, point);
}

template <class Point>
Math::Vector3D BoxCorners::SupportTowards(const Math::Vector3D& d, Point point)
{
  const unsigned count = static_cast<unsigned>(m_Corners.size());
  float best = -3.4028235e38f;
  unsigned bestIndex = 0;
  bool found = false;
  for (unsigned k = 0; k < count; ++k)
  {
    // (m_SupportStart + k) % count, without a division.
    unsigned i = m_SupportStart + k;
    while (i >= count)
      i -= count;
    const float dot = point(i).DotProduct(d);
    // Selects rather than branches: which corner wins is hard to predict.
    const bool better = dot > best;
    best = better ? dot : best;
    bestIndex = better ? i : bestIndex;
    found = found || better;
  }
  m_SupportStart = bestIndex + 1;
  // The winner is asked for again (`point` gives the same point each time);
  // when no dot product beat the lowest float, the zero vector.
  return found ? point(bestIndex) : Math::Vector3D();
}
