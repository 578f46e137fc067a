/*
 * Shares the numbered parts of a job between the calling thread and long-lived workers. Run
 * publishes the job under m_Mutex and raises m_Generation; workers notice the new number, copy the
 * job, and draw parts from m_Next beside the caller. Run returns once m_Finished reaches the part
 * count, while m_Active still tracks workers on their way out.
 */
#include "core/WorkerPool.h"

#include "core/ThreadStart.h"

#include <algorithm>
#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// How long an idle worker keeps watching for the next job before it sleeps.
constexpr std::chrono::microseconds kWatch(300);

void Pause()
{
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}
}

namespace Engine
{
WorkerPool::WorkerPool(unsigned workers)
{
  // Threads the system refuses leave fewer workers: the calling thread
  // takes parts too, and without any it runs them all.
  m_Threads = Core::StartThreads(
    workers, [this] { WorkerLoop(); }, "job threads");
}

WorkerPool::~WorkerPool()
{
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stopping = true;
    // Ends the watch of spinning workers at once, not only the sleep of waiting ones.
    m_Generation.fetch_add(1, std::memory_order_release);
  }
  m_Wake.notify_all();
  for (std::thread& thread : m_Threads)
    thread.join();
}

unsigned WorkerPool::SpareThreads(unsigned cap)
{
  const unsigned hardware = std::thread::hardware_concurrency();
  // An unknown hardware count is 0 and gives no workers.
  return std::min(cap, hardware > 1 ? hardware - 1 : 0u);
}

void WorkerPool::Run(std::size_t parts, const std::function<void(std::size_t)>& task)
{
  if (parts == 0)
    return;
  if (m_Threads.empty() || parts == 1)
  {
    for (std::size_t part = 0; part < parts; ++part)
      task(part);
    return;
  }
  {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Left.wait(lock, [this] { return m_Active == 0; });
    // Only the address is kept: the task outlives its parts because Run waits for them all.
    m_Task = &task;
    m_Parts = parts;
    m_Next.store(0, std::memory_order_relaxed);
    m_Finished.store(0, std::memory_order_relaxed);
    m_Generation.fetch_add(1, std::memory_order_release);
  }
  m_Wake.notify_all();
  TakeParts(task, parts);
  // Acquire pairs with the release in TakeParts, making the parts' writes visible here.
  while (m_Finished.load(std::memory_order_acquire) != parts)
    Pause();
}

void WorkerPool::TakeParts(const std::function<void(std::size_t)>& task, std::size_t parts)
{
  for (;;)
  {
    // The counter may run past `parts`; the next Run resets it.
    const std::size_t part = m_Next.fetch_add(1, std::memory_order_relaxed);
    if (part >= parts)
      return;
    task(part);
    m_Finished.fetch_add(1, std::memory_order_release);
  }
}

void WorkerPool::WorkerLoop()
{
  unsigned seen = 0;
  for (;;)
  {
    // Watch for a new job for a while, then sleep until one comes.
    const auto until = std::chrono::steady_clock::now() + kWatch;
    for (unsigned spins = 0; m_Generation.load(std::memory_order_acquire) == seen; ++spins)
    {
      Pause();
      // The clock is read only once in 256 spins.
      if ((spins & 255) == 255 && std::chrono::steady_clock::now() > until)
        break;
    }
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t parts = 0;
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      // Testing the generation under the mutex catches a job published just before the sleep.
      m_Wake.wait(lock, [this, seen] {
        return m_Stopping || m_Generation.load(std::memory_order_relaxed) != seen;
      });
      if (m_Stopping)
        return;
      seen = m_Generation.load(std::memory_order_relaxed);
      task = m_Task;
      parts = m_Parts;
      ++m_Active;
    }
    TakeParts(*task, parts);
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      --m_Active;
    }
    m_Left.notify_one();
  }
}
}
