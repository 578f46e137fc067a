#include "physics/CornerRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float kLowest = -3.4028235e38f;
}

#if defined(__SSE2__)
int CornerRows::SupportIndex(const Math::Vector3D& d, unsigned start) const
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
int CornerRows::SupportIndex(const Math::Vector3D& d, unsigned start) const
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
