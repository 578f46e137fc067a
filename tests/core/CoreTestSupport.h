#pragma once
// Helpers shared by the tests of the core library: an application-data folder inside
// a temporary folder, and environment variables set for a while.
#include "core/WriteAll.h"
#include "support/Fork.h"
#include "support/Guard.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace CoreTest
{
// Points the application-data folder of this test process into a temporary
// folder (before anything computes it) and returns that data home.
inline const std::string& TestDataHome()
{
  return TestSupport::ProcessDataHome("eh-core-home");
}

// How long a child's work (ChildWork, InChild) may take before its alarm
// ends it: the tests' deadline for one outcome, which a machine loaded ten
// times over meets.  The work of a child is a few file operations, at most
// a wait of a rewrite's lock (10 s) for another process's rewrite, so a
// child still running then waits for what never comes.
inline unsigned ChildSeconds()
{
  return static_cast<unsigned>(
    std::chrono::duration_cast<std::chrono::seconds>(TestSupport::OutcomeDeadline()).count());
}

// `work` run in a child process of the test, started at once, so that the
// test may act while it runs; Outcome() waits for its end.  For work that
// may crash, wait for ever or be cut short by a limit of its process, none
// of which may reach the test program itself.  After `seconds` the child
// is ended by its alarm ("ended by Alarm clock").  The child is forked
// only while the test process runs one thread (TestSupport::ForkAlone):
// it runs the game's code, which takes locks (the heap's among them) that
// another thread might have held at the fork.
class ChildWork
{
public:
  explicit ChildWork(const std::function<std::string()>& work, unsigned seconds = ChildSeconds())
  {
    int ends[2];
    if (::pipe(ends) != 0)
    {
      m_Failure = std::string("no pipe: ") + std::strerror(errno);
      return;
    }
    m_Child = TestSupport::ForkAlone();
    if (m_Child < 0)
    {
      m_Failure = std::string("no child: ") + std::strerror(errno);
      ::close(ends[0]);
      ::close(ends[1]);
      return;
    }
    if (m_Child == 0)
    {
      ::close(ends[0]);
      ::alarm(seconds);
      std::string text;
      // Nothing of the child goes on into the test program's own code.
      try
      {
        text = work();
      }
      catch (const std::exception& error)
      {
        text = std::string("threw ") + error.what();
      }
      catch (...)
      {
        text = "threw";
      }
      Util::WriteAll(ends[1], text.data(), text.size());
      ::_exit(0);
    }
    ::close(ends[1]);
    m_Output = ends[0];
  }
  // A child not waited for is killed and reaped.
  ~ChildWork()
  {
    if (m_Child > 0)
    {
      ::kill(m_Child, SIGKILL);
      Outcome();
    }
  }
  ChildWork(const ChildWork&) = delete;
  ChildWork& operator=(const ChildWork&) = delete;

  // The child's process id; -1 when none was started.
  pid_t Id() const { return m_Child; }

  // Waits for the child's end: the text its work gave back, or, for a
  // child that a signal ended, "ended by" and the signal's description
  // ("ended by File size limit exceeded"); why no child ran instead.
  std::string Outcome()
  {
    if (m_Child <= 0)
      return m_Failure;
    std::string text;
    char buffer[512];
    for (;;)
    {
      const ssize_t got = ::read(m_Output, buffer, sizeof buffer);
      if (got > 0)
        text.append(buffer, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR)
        break;
    }
    ::close(m_Output);
    int status = 0;
    while (::waitpid(m_Child, &status, 0) < 0 && errno == EINTR)
    {
    }
    m_Failure = WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status)) : text;
    m_Child = -1;
    return m_Failure;
  }

private:
  pid_t m_Child = -1;
  int m_Output = -1;
  // Why no child ran, or once it ended, its outcome.
  std::string m_Failure;
};

// Runs `work` in a child process of the test (ChildWork) and returns what
// it gives back once it ends.
inline std::string InChild(const std::function<std::string()>& work,
                           unsigned seconds = ChildSeconds())
{
  return ChildWork(work, seconds).Outcome();
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment
{
public:
  ScopedEnvironment(const char* name, const char* value) : m_Name(name)
  {
    if (const char* old = std::getenv(name))
    {
      m_HadValue = true;
      m_Old = old;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment()
  {
    if (m_HadValue)
      setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else
      unsetenv(m_Name.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  std::string m_Name;
  std::string m_Old;
  bool m_HadValue = false;
};
}
