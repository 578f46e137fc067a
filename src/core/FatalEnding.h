#pragma once

namespace Core
{
// Marks the time a FATAL report is asked (its box, its log entry) on the
// thread that reports it, until it is answered.  A FATAL is most often a
// shortage (memory, address space, threads) that the other threads meet
// too: one of them may fail in a library that does not report (GLib's
// slice allocator aborts) while the box waits.  The crash handler reads the
// mark so that such a failure ends the program as the FATAL would, instead
// of with a second report and a crash dump.  A scope object; not nested
// across threads (FATAL reports take turns).
class FatalBeingAsked
{
public:
  FatalBeingAsked();
  ~FatalBeingAsked();
  FatalBeingAsked(const FatalBeingAsked&) = delete;
  FatalBeingAsked& operator=(const FatalBeingAsked&) = delete;

private:
  bool m_Outer;
};

// True while a FATAL report is asked on a thread other than the calling
// one.  Async-signal-safe.
bool FatalAskedOnAnotherThread();
// True while a FATAL report is asked on any thread.  Async-signal-safe.
bool FatalAsked();
}
