/*
 * Spreads the parts of one job over sleeping workers and the calling thread. Run publishes the job
 * under the mutex, wakes the workers and draws part indices beside them from one atomic counter.
 * It returns once the parts are finished and no worker still holds the job.
 */
#include "physics/WorkerPool.h"

WorkerPool::WorkerPool(unsigned workers)
{
  m_Threads.reserve(workers);
  for (unsigned i = 0; i < workers; ++i)
    m_Threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool()
{
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stop = true;
  }
  m_Wake.notify_all();
  for (std::thread& thread : m_Threads)
    thread.join();
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& part)
{
  {
    std::unique_lock<std::mutex> lock(m_Mutex);
    // A worker that woke too late for the last job may still be leaving it;
    // the part counter is reset only once it has.
    m_Done.wait(lock, [this] { return m_Busy == 0; });
    m_Part = &part;
    m_Count = count;
    m_Next.store(0, std::memory_order_relaxed);
    m_Finished = 0;
    ++m_Job;
  }
  m_Wake.notify_all();
  RunParts(part, count);
  std::unique_lock<std::mutex> lock(m_Mutex);
  // Workers use the caller's function through a pointer, so Run must not return before the last of
  // them has left the job.
  m_Done.wait(lock, [this] { return m_Finished == m_Count && m_Busy == 0; });
  m_Part = nullptr;
  m_Count = 0;
}

void WorkerPool::Work()
{
  unsigned seen = 0;
  for (;;)
  {
    const std::function<void(std::size_t)>* part = nullptr;
    std::size_t count = 0;
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      m_Wake.wait(lock, [&] { return m_Stop || m_Job != seen; });
      if (m_Stop)
        return;
      seen = m_Job;
      // A worker that wakes after Run has cleared the job finds no part here and goes back to
      // sleep.
      if (!m_Part)
        continue;
      part = m_Part;
      count = m_Count;
      ++m_Busy;
    }
    RunParts(*part, count);
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      --m_Busy;
    }
    m_Done.notify_all();
  }
}

void WorkerPool::RunParts(const std::function<void(std::size_t)>& part, std::size_t count)
{
  for (;;)
  {
    // Each thread draws one index too many before it leaves: 3 parts on 2 threads end with the
    // counter at 5.
    const std::size_t index = m_Next.fetch_add(1, std::memory_order_relaxed);
    if (index >= count)
      return;
    part(index);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (++m_Finished == m_Count)
      m_Done.notify_all();
  }
}
