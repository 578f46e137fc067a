#pragma once
#include "math/Vector3D.h"

// Eight box corners kept as three rows of coordinates (all x, all y, all
// z), so that the support search takes the eight dot products at once.
class CornerRows
{
public:
  static constexpr unsigned kCount = 8;

  void Set(unsigned i, const Math::Vector3D& corner)
  {
    m_X[i] = corner.x;
    m_Y[i] = corner.y;
    m_Z[i] = corner.z;
  }
  Math::Vector3D Get(unsigned i) const { return {m_X[i], m_Y[i], m_Z[i]}; }

  // The corner of the support search in a unit direction: of the corners in
  // the order start, start + 1, ... (wrapping around), the first whose dot
  // product is strictly the greatest and greater than the lowest float;
  // -1 when there is none (every product is NaN or that low).  The dot
  // products are those of Math::Vector3D::DotProduct, bit for bit.
  int SupportIndex(const Math::Vector3D& unit, unsigned start) const;

private:
  float m_X[kCount] = {};
  float m_Y[kCount] = {};
  float m_Z[kCount] = {};
};
