#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that help the thread that owns them with one job at a time.
// A job is a number of parts, each run once; the owner's thread takes parts
// too, so a job never waits on a worker that has not started.  The workers
// sleep between jobs and are joined when the pool is destroyed.
class WorkerPool
{
public:
  explicit WorkerPool(unsigned workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned GetWorkers() const { return static_cast<unsigned>(m_Threads.size()); }

  // Runs part(0) .. part(count - 1) on the workers and the calling thread,
  // taking them in order of their index; returns when every part is done.
  void Run(std::size_t count, const std::function<void(std::size_t)>& part);

private:
  void Work();
  // Takes and runs parts of the current job until none is left.
  void RunParts(const std::function<void(std::size_t)>& part, std::size_t count);

  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  std::condition_variable m_Done;
  // The current job (guarded by the mutex), and its next part to take.
  const std::function<void(std::size_t)>* m_Part = nullptr;
  std::size_t m_Count = 0;
  std::atomic<std::size_t> m_Next{0};
  std::size_t m_Finished = 0;
  // Workers between taking a job and leaving it.
  unsigned m_Busy = 0;
  unsigned m_Job = 0;
  bool m_Stop = false;
  std::vector<std::thread> m_Threads;
};
