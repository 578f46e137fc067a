#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine
{
// A few threads that share the parts of one job with the thread that hands
// it in.  `Run` hands out the parts in increasing order, one at a time, to
// whichever thread asks next (the calling thread asks too, so it never only
// waits), and returns once every part has run; what a part writes is then
// seen by the caller.  Callers that need a fixed order of results keep one
// result per part and join them in part order.
//
// Workers that finish a job keep watching for the next one for a short
// while before they sleep, so that the several jobs of one frame do not pay
// for waking them each time.  A pool without workers runs every part on the
// calling thread.  One thread hands in jobs at a time.
class WorkerPool
{
public:
  explicit WorkerPool(unsigned workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned GetWorkerCount() const { return static_cast<unsigned>(m_Threads.size()); }

  // Runs task(part) for every part in [0, parts).
  void Run(std::size_t parts, const std::function<void(std::size_t)>& task);

  // The workers this machine can spare beside the calling thread: its
  // hardware threads but one, at most `cap`.
  static unsigned SpareThreads(unsigned cap);

private:
  void WorkerLoop();
  // Runs parts of the current job until none is left.
  void TakeParts(const std::function<void(std::size_t)>& task, std::size_t parts);

  std::vector<std::thread> m_Threads;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  // The current job, published under the mutex with a new generation.
  const std::function<void(std::size_t)>* m_Task = nullptr;
  std::size_t m_Parts = 0;
  std::atomic<unsigned> m_Generation{0};
  // The next part to hand out, and how many have run.
  std::atomic<std::size_t> m_Next{0};
  std::atomic<std::size_t> m_Finished{0};
  // Workers that took the current job and have not left it yet: a new job
  // waits for them, so that none can take a part of it with the old task.
  unsigned m_Active = 0;
  std::condition_variable m_Left;
  bool m_Stopping = false;
};
}
