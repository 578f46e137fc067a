#include "core/WorkerPool.h"
#include "support/Guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

// Every part of every job runs exactly once, whatever the number of workers
// and parts, and what the parts wrote is there when Run returns.
TEST(WorkerPoolTest, EveryPartRunsOnceAndIsSeenByTheCaller)
{
  for (const unsigned workers : {0u, 1u, 3u})
  {
    Engine::WorkerPool pool(workers);
    EXPECT_EQ(pool.GetWorkerCount(), workers);
    for (const std::size_t parts : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(7),
                                    std::size_t(64), std::size_t(1000)})
    {
      std::vector<int> runs(parts, 0);
      std::vector<std::size_t> written(parts, 0);
      pool.Run(parts, [&](std::size_t part) {
        ++runs[part];
        written[part] = part * 3 + 1;
      });
      for (std::size_t part = 0; part < parts; ++part)
      {
        EXPECT_EQ(runs[part], 1) << workers << " workers, part " << part << " of " << parts;
        EXPECT_EQ(written[part], part * 3 + 1);
      }
    }
  }
}

// Many short jobs in a row, each with a task of its own that ends with the
// job: a worker that is late for one job must neither run one of its parts
// with the job before's task nor miss a part of the next.
TEST(WorkerPoolTest, ManyShortJobsInARowKeepEachJobsOwnTask)
{
  constexpr int kJobs = 5000;
  const auto partsOf = [](int job) { return 1 + static_cast<std::size_t>(job % 9); };
  // Parts run per job, counted in a table that outlives every job, so that
  // a part run late with an old task shows as one too many for its job.
  const auto perJob = std::make_unique<std::atomic<int>[]>(kJobs);
  for (int job = 0; job < kJobs; ++job)
    perJob[job] = 0;
  Engine::WorkerPool pool(3);
  for (int job = 0; job < kJobs; ++job)
  {
    const std::size_t parts = partsOf(job);
    std::vector<int> runs(parts, 0);
    pool.Run(parts, [&perJob, &runs, job](std::size_t part) {
      ++perJob[job];
      ++runs[part];
    });
    for (std::size_t part = 0; part < parts; ++part)
      ASSERT_EQ(runs[part], 1) << "job " << job << ", part " << part;
  }
  for (int job = 0; job < kJobs; ++job)
    ASSERT_EQ(perJob[job].load(), static_cast<int>(partsOf(job))) << "job " << job;
}

// The parts really are shared: with workers, some parts run on threads
// other than the caller's (each part waits a little, so that the workers
// get their turn).
TEST(WorkerPoolTest, PartsRunOnSeveralThreads)
{
  if (std::thread::hardware_concurrency() < 2)
    GTEST_SKIP() << "one hardware thread";
  Engine::WorkerPool pool(2);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  // On a busy machine the workers may get no turn for a while: jobs are run
  // until one of their parts ran on a worker.
  const auto deadline = std::chrono::steady_clock::now() + TestSupport::OutcomeDeadline();
  while (elsewhere == 0 && std::chrono::steady_clock::now() < deadline)
    pool.Run(16, [&](std::size_t) {
      if (std::this_thread::get_id() != caller)
        ++elsewhere;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
  EXPECT_GT(elsewhere.load(), 0) << "no part ran on a worker within the deadline";
}

// A pool is made and ended again and again, idle or just after a job.
TEST(WorkerPoolTest, EndsCleanlyIdleOrJustAfterAJob)
{
  for (int i = 0; i < 50; ++i)
  {
    Engine::WorkerPool pool(2);
    if (i % 2)
    {
      std::atomic<int> sum{0};
      pool.Run(10, [&sum](std::size_t part) { sum += static_cast<int>(part); });
      EXPECT_EQ(sum.load(), 45);
    }
  }
  EXPECT_LE(Engine::WorkerPool::SpareThreads(3), 3u);
}
