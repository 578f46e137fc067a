/*
 * Replaces malloc, calloc and realloc so that a heap request after arming ends the process with a
 * status of its own. Each replacement checks one shared flag, then passes the request on to the C
 * library's internal entry point. Builds with AddressSanitizer or the system malloc leave the
 * replacements out, so arming changes nothing there and HeapGuardAvailable returns false.
 */
#include "HeapGuard.h"

#include <cstddef>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(EMBERHOLLOW_SYSTEM_MALLOC)
#define CRASH_TESTS_NO_HEAP_GUARD 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRASH_TESTS_NO_HEAP_GUARD 1
#endif
#endif

namespace
{
std::atomic<bool> g_Armed{false};

void FailIfArmed()
{
  if (g_Armed.load(std::memory_order_relaxed))
  {
    // Only write and _exit are used, since stdio could allocate and come back into this check.
    static const char kMessage[] = "heap used after the fatal signal\n";
    ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
    (void)ignored;
    _exit(CrashTests::kHeapUsedStatus);
  }
}
}

namespace CrashTests
{
void ArmHeapGuard()
{
  g_Armed.store(true);
}

#if defined(CRASH_TESTS_NO_HEAP_GUARD)
bool HeapGuardAvailable()
{
  return false;
}
#else
bool HeapGuardAvailable()
{
  return true;
}
#endif
}

#if !defined(CRASH_TESTS_NO_HEAP_GUARD)
// The C library's own entry points behind its public allocation functions.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

extern "C" void* malloc(std::size_t size)
{
  FailIfArmed();
  return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
  FailIfArmed();
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size)
{
  FailIfArmed();
  return __libc_realloc(block, size);
}
#endif
