#include "support/MemoryInUse.h"

#include "core/MemoryManager.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count (its header ships with clang, not g++).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace TestSupport
{
std::size_t BytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(EMBERHOLLOW_SYSTEM_MALLOC)
  return mallinfo2().uordblks;
#else
  return Engine::MemoryManager::Global().BytesInUse();
#endif
}
}
