/*
 * Checks that the nanosecond and millisecond counters advance at least as far as a sleep asks for,
 * also when a signal arrives in the middle of it.
 */
#include "core/Clock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/time.h>

namespace
{
// Does nothing but must be installed: by default SIGALRM ends the process, and an ignored signal
// would not interrupt the sleep.
void IgnoreAlarm(int) {}
}

TEST(Clock, CountersRunForwardAtTheirFrequency)
{
  EXPECT_EQ(Platform::Clock::PerformanceFrequency(), 1000000000);
  const std::int64_t before = Platform::Clock::PerformanceCounter();
  const std::uint32_t beforeMs = Platform::Clock::Milliseconds();
  Platform::Clock::SleepMilliseconds(20);
  const std::int64_t elapsed = Platform::Clock::PerformanceCounter() - before;
  EXPECT_GE(elapsed, 20 * Platform::Clock::PerformanceFrequency() / 1000);
  EXPECT_GE(static_cast<std::uint32_t>(Platform::Clock::Milliseconds() - beforeMs), 20u);
}

TEST(Clock, ASignalDoesNotShortenTheSleep)
{
  struct sigaction action
  {
  };
  action.sa_handler = &IgnoreAlarm;
  struct sigaction previous
  {
  };
  sigaction(SIGALRM, &action, &previous);
  itimerval timer{};
  // Fires once, 5 ms into the 40 ms sleep; the zero interval keeps it from repeating.
  timer.it_value.tv_usec = 5000;
  setitimer(ITIMER_REAL, &timer, nullptr);

  const std::int64_t before = Platform::Clock::PerformanceCounter();
  Platform::Clock::SleepMilliseconds(40);
  const std::int64_t elapsed = Platform::Clock::PerformanceCounter() - before;
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GE(elapsed, 40 * Platform::Clock::PerformanceFrequency() / 1000);
}
