/*
 * Reads the monotonic clock for the counter, the milliseconds and the sleep alike, so that setting
 * the wall clock disturbs none of them.
 */
#include "core/Clock.h"

#include <cerrno>
#include <ctime>

namespace Platform
{
namespace
{
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t MonotonicNanoseconds()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}
}

std::int64_t Clock::PerformanceCounter()
{
  return MonotonicNanoseconds();
}

std::int64_t Clock::PerformanceFrequency()
{
  return kNanosecondsPerSecond;
}

std::uint32_t Clock::Milliseconds()
{
  // The cast keeps the low 32 bits, which gives the wrap.
  return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000);
}

void Clock::SleepMilliseconds(std::uint32_t milliseconds)
{
  // An absolute wake-up time lets an interrupted sleep resume where it left off.
  timespec wake{};
  clock_gettime(CLOCK_MONOTONIC, &wake);
  wake.tv_sec += static_cast<time_t>(milliseconds / 1000);
  wake.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  // Both parts are below one second, so one carry is enough: 10 s 700000000 ns plus 1500 ms
  // becomes 11 s 1200000000 ns, then 12 s 200000000 ns.
  if (wake.tv_nsec >= kNanosecondsPerSecond)
  {
    wake.tv_sec += 1;
    wake.tv_nsec -= kNanosecondsPerSecond;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR)
  {
  }
}
}
