#pragma once
// The heap memory the test program has in use, for tests that check that a
// repeated action leaves it where it was (a leak shows as growth).
#include <cstddef>

namespace TestSupport
{
// The bytes allocated and not yet freed: the global memory manager's
// blocks in use, or, in builds that pass every allocation to malloc, what
// the sanitizer's allocator or malloc counts.
std::size_t BytesInUse();
}
