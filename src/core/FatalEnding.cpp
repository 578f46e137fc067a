/*
 * Keeps one mark for the whole process and one for each thread; read together, they tell another
 * thread's FATAL from the caller's own.
 */
#include "core/FatalEnding.h"

#include <atomic>

namespace Core
{
namespace
{
// Read by signal handlers: neither may take a lock.
std::atomic<bool> g_FatalAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the mark lock-free");
thread_local bool t_AskingFatal = false;
}

FatalBeingAsked::FatalBeingAsked() : m_Outer(!t_AskingFatal)
{
  // An inner object on the same thread leaves both marks to the outer one.
  if (!m_Outer)
    return;
  t_AskingFatal = true;
  g_FatalAsked.store(true);
}

FatalBeingAsked::~FatalBeingAsked()
{
  if (!m_Outer)
    return;
  g_FatalAsked.store(false);
  t_AskingFatal = false;
}

bool FatalAsked()
{
  return g_FatalAsked.load();
}

bool FatalAskedOnAnotherThread()
{
  return g_FatalAsked.load() && !t_AskingFatal;
}
}
