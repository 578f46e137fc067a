#include "core/ThreadStart.h"

#include "core/GameLog.h"

#include <atomic>
#include <cerrno>
#include <system_error>

namespace
{
// How many RefuseThreadStarts scopes live.
std::atomic<int> g_Refusals{0};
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

int RefusedThreadStart()
{
  return g_Refusals.load(std::memory_order_relaxed) > 0 ? EAGAIN : 0;
}

RefuseThreadStarts::RefuseThreadStarts()
{
  ++g_Refusals;
}

RefuseThreadStarts::~RefuseThreadStarts()
{
  --g_Refusals;
}
}
