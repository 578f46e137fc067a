// Threads the system refuses to start (address space or processes at their
// limit) are an outcome, not an exception that ends the program: the work
// runs on the threads that did start, the caller's included.
#include "core/ThreadStart.h"
#include "core/WorkerPool.h"
#include "support/EngineHelpers.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(ThreadStart, ARefusedStartGivesAnEmptyThreadAndTheSystemsReason)
{
  std::string reason;
  std::atomic<bool> ran{false};
  {
    const Core::RefuseThreadStarts refuse;
    std::thread thread = Core::StartThread([&ran] { ran = true; }, reason);
    EXPECT_FALSE(thread.joinable());
  }
  EXPECT_EQ(reason, "Resource temporarily unavailable");
  EXPECT_FALSE(ran.load());

  // Once starts are allowed again, a thread starts and runs its work.
  reason.clear();
  std::thread thread = Core::StartThread([&ran] { ran = true; }, reason);
  ASSERT_TRUE(thread.joinable());
  thread.join();
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(reason.empty());
}

// A pool whose workers the system refuses runs every part of its jobs on
// the calling thread, and the log names the threads and the reason once.
TEST(ThreadStart, AJobPoolWithoutItsThreadsRunsEveryPartOnTheCaller)
{
  const Core::RefuseThreadStarts refuse;
  std::unique_ptr<Engine::WorkerPool> pool;
  const std::string log =
    TestSupport::CaptureLog([&pool] { pool = std::make_unique<Engine::WorkerPool>(3); });
  EXPECT_EQ(pool->GetWorkerCount(), 0u);
  EXPECT_NE(log.find("[WARNING] Only 0 of 3 job threads could start (Resource temporarily "
                     "unavailable); their work is done on fewer threads."),
            std::string::npos)
    << log;
  EXPECT_EQ(log.find("WARNING"), log.rfind("WARNING")) << log;

  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> runs(40, 0);
  bool elsewhere = false;
  pool->Run(runs.size(), [&](std::size_t part) {
    ++runs[part];
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
  });
  EXPECT_EQ(runs, std::vector<int>(40, 1));
  EXPECT_FALSE(elsewhere);
}

// A detached thread with a stack size of its own (the shader compiler's
// front end, the heap's prefault) starts through the same place: refused
// while starts are, and otherwise running its work on a stack that size.
TEST(ThreadStart, ADetachedThreadIsRefusedLikeTheOthersAndGetsItsStack)
{
  std::string reason;
  bool ran = false;
  {
    const Core::RefuseThreadStarts refuse;
    EXPECT_FALSE(Core::StartDetachedThread([&ran] { ran = true; }, 0, reason));
  }
  EXPECT_EQ(reason, "Resource temporarily unavailable");
  EXPECT_FALSE(ran);

  constexpr std::size_t kStack = std::size_t(64) << 20;
  const auto stack = std::make_shared<std::promise<std::size_t>>();
  std::future<std::size_t> size = stack->get_future();
  reason.clear();
  ASSERT_TRUE(Core::StartDetachedThread(
    [stack] {
      std::size_t bytes = 0;
      pthread_attr_t attributes;
      if (pthread_getattr_np(pthread_self(), &attributes) == 0)
      {
        pthread_attr_getstacksize(&attributes, &bytes);
        pthread_attr_destroy(&attributes);
      }
      stack->set_value(bytes);
    },
    kStack, reason))
    << reason;
  EXPECT_GE(size.get(), kStack);
}
