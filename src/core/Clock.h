#pragma once
#include <cstdint>

namespace Platform
{
// Time sources of the program: a high-resolution performance counter for
// measuring stretches of a frame, a millisecond clock, and a sleep in whole
// milliseconds.
class Clock
{
public:
  // The current value of the performance counter, in counts of
  // PerformanceFrequency() per second.  Monotonic; its origin is arbitrary.
  static std::int64_t PerformanceCounter();
  static std::int64_t PerformanceFrequency();

  // Milliseconds since an arbitrary origin (the system's boot), wrapping
  // around after 2^32 ms like any 32-bit millisecond timer.
  static std::uint32_t Milliseconds();

  // Sleeps at least the given number of milliseconds on the monotonic clock;
  // a signal that interrupts the sleep does not shorten it.
  static void SleepMilliseconds(std::uint32_t milliseconds);
};
}
