#include "support/NamedPipe.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
namespace
{
// How long code may wait at the pipe before the guard lets it go.  Code
// that is right never waits there; a wait is a fault that the test then
// shows, after this long.
constexpr time_t kGuardSeconds = 20;

// The guard's work, in a child forked from a process that may run other
// threads: system calls only.
[[noreturn]] void LetGoAfterAWhile(const char* path)
{
  timespec left{kGuardSeconds, 0};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR)
  {
  }
  // A reader comes too, for code that waits to write into the pipe: its
  // open ends, and its write fails once the reader has gone.
  const int reader = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0)
    ::close(writer);
  if (reader >= 0)
    ::close(reader);
  ::_exit(0);
}
}

NamedPipe::NamedPipe(std::string path) : m_Path(std::move(path))
{
  std::remove(m_Path.c_str());
  m_Made = ::mkfifo(m_Path.c_str(), 0644) == 0;
  if (!m_Made)
    return;
  m_Guard = ::fork();
  if (m_Guard == 0)
    LetGoAfterAWhile(m_Path.c_str());
  m_Made = m_Guard > 0;
}

NamedPipe::~NamedPipe()
{
  if (m_Guard > 0)
  {
    ::kill(m_Guard, SIGKILL);
    while (::waitpid(m_Guard, nullptr, 0) < 0 && errno == EINTR)
    {
    }
  }
  std::remove(m_Path.c_str());
}
}
