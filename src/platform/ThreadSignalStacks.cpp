#include "platform/ThreadSignalStacks.h"

#include "platform/AlternateSignalStack.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

// A sanitizer's own pthread_create under its own name, when its runtime is
// in the process (a weak reference: null without one).  The sanitizer
// registers every thread that it starts, so that it can scan the thread's
// stack for pointers (the leak check) and name the thread in its reports.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                            void*) __attribute__((weak));

namespace Platform::ThreadSignalStacks
{
namespace
{
using ThreadFunction = void* (*)(void*);
using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, ThreadFunction, void*);

std::atomic<bool> g_Enabled{false};

// The pthread_create that this one stands before.  A sanitizer's runtime
// linked into the program itself (clang's static one, the fuzz build)
// defines pthread_create only as a weak name, which this program's strong
// definition replaces; the next one after the program is then the C
// library's, and threads started through it would be unknown to the
// sanitizer.  So its interceptor is called under its own name.  A shared
// runtime (gcc's) is found under both names, and without a sanitizer the
// next one is the C library's.
CreateFunction NextCreate()
{
  static const CreateFunction next =
    __interceptor_pthread_create != nullptr
      ? &__interceptor_pthread_create
      : reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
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
