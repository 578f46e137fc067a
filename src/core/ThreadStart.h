#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Starting a thread can fail: the system refuses one when the process has
// reached its limit of address space, or the account its limit of processes.
// Every thread the program's own code starts, starts here (the libraries it
// uses start theirs: the GL driver, the text library, SDL), so that such a
// failure is an outcome its starter handles (it does the work on its own
// thread, or reports what cannot go on), never an exception that ends the
// program.
namespace Core
{
// A thread running `work`; an empty (not joinable) thread when none could
// start, with the system's reason ("Resource temporarily unavailable") in
// `reason`.
std::thread StartThread(std::function<void()> work, std::string& reason);

// Up to `count` threads running `work`, as many as the system allows.  When
// it refuses one, a WARNING names `what` ("job threads"), how many started
// and the system's reason: the caller shares the work among those that did
// and its own thread.
std::vector<std::thread> StartThreads(unsigned count, const std::function<void()>& work,
                                      const std::string& what);

// A detached thread running `work`, on a stack of `stackBytes` (0: the
// system's default size): for work that needs a larger stack than a
// std::thread gets, or that may outlive its starter.  False, with the
// system's reason in `reason`, when none could start.
bool StartDetachedThread(std::function<void()> work, std::size_t stackBytes, std::string& reason);

// While one lives, every start of a thread fails as the system's does when
// it has no room for another (EAGAIN), so that tests can show what each
// starter does then.  Main thread only; scopes may nest.
class RefuseThreadStarts
{
public:
  RefuseThreadStarts();
  ~RefuseThreadStarts();
  RefuseThreadStarts(const RefuseThreadStarts&) = delete;
  RefuseThreadStarts& operator=(const RefuseThreadStarts&) = delete;
};
}
