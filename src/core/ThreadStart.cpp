/*
 * Starts joinable and detached threads, and reports a start the system refuses as a reason text
 * rather than an exception. Both kinds first check one shared count, so a live RefuseThreadStarts
 * makes them fail with EAGAIN before any thread is made. Detached threads go through pthreads,
 * since std::thread offers no way to set a stack size.
 */
#include "core/ThreadStart.h"

#include "core/GameLog.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <system_error>

namespace
{
// How many RefuseThreadStarts scopes live.
std::atomic<int> g_Refusals{0};

// The error number with which a start fails while starts are refused; 0
// otherwise.
int RefusedThreadStart()
{
  return g_Refusals.load(std::memory_order_relaxed) > 0 ? EAGAIN : 0;
}

void* RunDetached(void* argument)
{
  const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
  (*work)();
  return nullptr;
}
}

namespace Core
{
std::thread StartThread(std::function<void()> work, std::string& reason)
{
  if (const int refused = RefusedThreadStart())
  {
    reason = std::generic_category().message(refused);
    return std::thread();
  }
  try
  {
    return std::thread(std::move(work));
  }
  catch (const std::system_error& error)
  {
    reason = error.code().message();
    return std::thread();
  }
}

// Stops at the first failed start, so the result may be shorter than `count` or empty; the caller
// must join whatever it gets.
std::vector<std::thread> StartThreads(unsigned count, const std::function<void()>& work,
                                      const std::string& what)
{
  std::vector<std::thread> threads;
  threads.reserve(count);
  std::string reason;
  for (unsigned i = 0; i < count; ++i)
  {
    std::thread thread = StartThread(work, reason);
    if (!thread.joinable())
    {
      EH_WARNING("Only " + std::to_string(threads.size()) + " of " + std::to_string(count) + " " +
                 what + " could start (" + reason + "); their work is done on fewer threads.");
      break;
    }
    threads.push_back(std::move(thread));
  }
  return threads;
}

bool StartDetachedThread(std::function<void()> work, std::size_t stackBytes, std::string& reason)
{
  int failure = RefusedThreadStart();
  // Held here until pthread_create succeeds, so a failed start frees the work; afterwards
  // RunDetached deletes it.
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  pthread_attr_t attributes;
  if (failure == 0)
    failure = pthread_attr_init(&attributes);
  if (failure == 0)
  {
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Zero keeps the default stack size; a size the system rejects skips the create and becomes
    // the reason.
    if (stackBytes > 0)
      failure = pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    if (failure == 0)
      failure = pthread_create(&thread, &attributes, &RunDetached, owned.get());
    pthread_attr_destroy(&attributes);
  }
  if (failure != 0)
  {
    reason = std::generic_category().message(failure);
    return false;
  }
  // The thread owns its work now.
  owned.release();
  return true;
}

RefuseThreadStarts::RefuseThreadStarts()
{
  // Counted rather than flagged so that scopes may overlap: with two alive, ending one leaves 1
  // and starts stay refused.
  ++g_Refusals;
}

RefuseThreadStarts::~RefuseThreadStarts()
{
  --g_Refusals;
}
}
