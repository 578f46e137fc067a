#pragma once
// Helpers shared by the tests of the core library: an application-data folder inside
// a temporary folder, and environment variables set for a while.
#include "core/WriteAll.h"
#include "support/Guard.h"
#include "support/TestFiles.h"

#include <cerrno>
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

// Runs `work` in a child process of the test and returns the text it gives
// back; a child that a signal ends gives "ended by" and the signal's
// description instead ("ended by File size limit exceeded").  After
// `seconds` the child is ended by its alarm ("ended by Alarm clock"): for
// work that may crash, wait for ever or be cut short by a limit of its
// process, none of which may reach the test program itself.  By default
// that is the guard's deadline, which a loaded machine meets: a child may
// wait for another process (another game's rewrite of its file).
inline std::string InChild(const std::function<std::string()>& work,
                           unsigned seconds = TestSupport::GuardSeconds())
{
  int ends[2];
  if (::pipe(ends) != 0)
    return std::string("no pipe: ") + std::strerror(errno);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0)
  {
    ::close(ends[0]);
    ::close(ends[1]);
    return std::string("no child: ") + std::strerror(errno);
  }
  if (child == 0)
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
  std::string text;
  char buffer[512];
  for (;;)
  {
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    if (got > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    else if (got == 0 || errno != EINTR)
      break;
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
  {
  }
  if (WIFSIGNALED(status))
    return std::string("ended by ") + strsignal(WTERMSIG(status));
  return text;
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
