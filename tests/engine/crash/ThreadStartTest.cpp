// Every thread gets its alternate signal stack through the program's own
// pthread_create, which stands before the sanitizer's.  Where the
// sanitizer's runtime was linked into the program, that took thread
// creation away from it: it no longer knew the threads, reported a block
// that only a thread's stack held as a leak, and named no thread in its
// reports.  The sanitizer must still know every thread the program starts.
#include "platform/ThreadSignalStacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

// gcc says it builds with AddressSanitizer by the macro, clang by the
// feature (its static runtime, the fuzz build, runs these tests too).
#if defined(__SANITIZE_ADDRESS__)
#define EH_THREAD_START_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EH_THREAD_START_SANITIZED 1
#endif
#endif

#if defined(EH_THREAD_START_SANITIZED)
namespace
{
// Starts a thread (with its signal stack) that holds a new block on its
// stack alone and sleeps, and waits until it holds it.
void StartAThreadHoldingABlock()
{
  static std::atomic<bool> holding{false};
  std::thread([] {
    int* volatile block = new int[16];
    holding.store(true);
    for (;;)
      std::this_thread::sleep_for(std::chrono::seconds(1));
    delete[] block;
  }).detach();
  while (!holding.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ReadPastABlockOnAThread()
{
  std::thread([] {
    int* const block = new int[4];
    const volatile int* past = block + 4;
    std::exit(*past);
  }).join();
}
}

TEST(ThreadStart, TheSanitizerKnowsEveryThreadThatGetsASignalStack)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Platform::ThreadSignalStacks::Enable();
  // The leak check at the exit scans the running thread's stack.
  EXPECT_EXIT(
    {
      StartAThreadHoldingABlock();
      std::exit(0);
    },
    ::testing::ExitedWithCode(0), "");
  // The report names the thread and where it was created.
  EXPECT_DEATH(ReadPastABlockOnAThread(),
               "heap-buffer-overflow(.|\n)*Thread T[0-9]+ created by T0 here");
}
#endif
