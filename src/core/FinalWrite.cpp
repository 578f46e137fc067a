#include "core/FinalWrite.h"

#include <atomic>

namespace Core
{
namespace
{
// Read by signal handlers: it must not take a lock.
std::atomic<FinalWrite> g_FinalWrite{nullptr};
static_assert(std::atomic<FinalWrite>::is_always_lock_free,
              "a signal handler reads the final write lock-free");
}

void SetFinalWrite(FinalWrite write)
{
  g_FinalWrite.store(write);
}

void RunFinalWrite()
{
  if (const FinalWrite write = g_FinalWrite.load())
    write();
}
}
