#include "support/MemoryInUse.h"

#include "core/MemoryManager.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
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
