#include "platform/ThreadSignalStacks.h"

#include "platform/AlternateSignalStack.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace Platform::ThreadSignalStacks
{
namespace
{
using ThreadFunction = void* (*)(void*);
using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, ThreadFunction, void*);

std::atomic<bool> g_Enabled{false};

// The pthread_create that this one stands before: the C library's, or that
// of another interposer loaded before it (a sanitizer's runtime).
CreateFunction NextCreate()
{
  static const auto next = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
  return next;
}

// What a new thread runs, handed over to it.
struct ThreadStart
{
  ThreadFunction function;
  void* argument;
};

// The new thread takes its stack first.  The stack goes when the thread
// ends, however it ends: by returning, pthread_exit or cancellation (both
// unwind through this frame).
void* RunWithSignalStack(void* handedOver)
{
  const ThreadStart start = *static_cast<ThreadStart*>(handedOver);
  delete static_cast<ThreadStart*>(handedOver);
  const AlternateSignalStack stack;
  return start.function(start.argument);
}
}

void Enable()
{
  // Looked up now, outside any thread start that might race for it.
  NextCreate();
  g_Enabled.store(true);
}

bool Enabled()
{
  return g_Enabled.load();
}
}

// Stands in for the C library's pthread_create in the whole process: the
// program exports it, so every library's call reaches it.  Without a stack
// to hand over (the system refused the memory) the thread starts as it
// would have, without one.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*function)(void*), void* argument)
{
  using namespace Platform::ThreadSignalStacks;
  const CreateFunction next = NextCreate();
  if (!next)
    return EAGAIN;
  if (!Enabled())
    return next(thread, attributes, function, argument);
  auto* start = new (std::nothrow) ThreadStart{function, argument};
  if (!start)
    return next(thread, attributes, function, argument);
  const int result = next(thread, attributes, &RunWithSignalStack, start);
  if (result != 0)
    delete start;
  return result;
}
