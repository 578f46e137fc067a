#pragma once
#include "math/Vector3D.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  static constexpr float kLowest = -3.4028235e38f;

  float m_X[kCount] = {};
  float m_Y[kCount] = {};
  float m_Z[kCount] = {};
};

// Inline: the plane pairs of a physics step run it for every collider and plane.
#if defined(__SSE2__)
inline int CornerRows::SupportIndex(const Math::Vector3D& d, unsigned start) const
{
  const __m128 dx = _mm_set1_ps(d.x);
  const __m128 dy = _mm_set1_ps(d.y);
  const __m128 dz = _mm_set1_ps(d.z);
  // (x dx + y dy) + z dz in each lane, as DotProduct adds them.
  const auto dots = [&](unsigned from) {
    const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m_X + from), dx),
                                 _mm_mul_ps(_mm_loadu_ps(m_Y + from), dy));
    return _mm_add_ps(xy, _mm_mul_ps(_mm_loadu_ps(m_Z + from), dz));
  };
  const __m128 low = dots(0);
  const __m128 high = dots(4);
  const __m128 lowest = _mm_set1_ps(kLowest);
  // The candidates beat the lowest float (NaN never does).
  const __m128 lowIn = _mm_cmpgt_ps(low, lowest);
  const __m128 highIn = _mm_cmpgt_ps(high, lowest);
  const int candidates = _mm_movemask_ps(lowIn) | (_mm_movemask_ps(highIn) << 4);
  if (candidates == 0)
    return -1;
  // The greatest candidate, in every lane.
  __m128 top = _mm_max_ps(_mm_or_ps(_mm_and_ps(lowIn, low), _mm_andnot_ps(lowIn, lowest)),
                          _mm_or_ps(_mm_and_ps(highIn, high), _mm_andnot_ps(highIn, lowest)));
  top = _mm_max_ps(top, _mm_shuffle_ps(top, top, _MM_SHUFFLE(2, 3, 0, 1)));
  top = _mm_max_ps(top, _mm_shuffle_ps(top, top, _MM_SHUFFLE(1, 0, 3, 2)));
  const unsigned best = static_cast<unsigned>(
    (_mm_movemask_ps(_mm_cmpeq_ps(low, top)) | (_mm_movemask_ps(_mm_cmpeq_ps(high, top)) << 4)) &
    candidates);
  // The first of them from start on: turn the mask so that start is bit 0.
  const unsigned s = start % kCount;
  const unsigned turned = ((best >> s) | (best << (kCount - s))) & 0xFFu;
  return static_cast<int>((s + static_cast<unsigned>(__builtin_ctz(turned))) % kCount);
}
#else
inline int CornerRows::SupportIndex(const Math::Vector3D& d, unsigned start) const
{
  float best = kLowest;
  int bestIndex = -1;
  for (unsigned k = 0; k < kCount; ++k)
  {
    const unsigned i = (start + k) % kCount;
    const float dot = Get(i).DotProduct(d);
    if (dot > best)
    {
      best = dot;
      bestIndex = static_cast<int>(i);
    }
  }
  return bestIndex;
}
#endif
