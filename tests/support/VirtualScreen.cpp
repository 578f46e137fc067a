#include "support/VirtualScreen.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
namespace
{
// The server writes its display number, then a newline, in two writes
// once it accepts clients, and ends when the reader is gone before the
// newline; so the line is read whole (reads may be short or interrupted).
// Empty when the server ended without one.
std::string ReadDisplayNumber(int fd)
{
  std::string line;
  char c = 0;
  for (;;)
  {
    const ssize_t read = ::read(fd, &c, 1);
    if (read < 0 && errno == EINTR)
      continue;
    if (read <= 0)
      return std::string();
    if (c == '\n')
      break;
    line += c;
  }
  if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos)
    return std::string();
  return line;
}
}

VirtualScreen::VirtualScreen()
{
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0)
    return;
  // Made before the fork: the child only closes, execs or exits.
  const std::string fd = std::to_string(pipeEnds[1]);
  m_Server = ::fork();
  if (m_Server == 0)
  {
    ::close(pipeEnds[0]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  const std::string number = m_Server > 0 ? ReadDisplayNumber(pipeEnds[0]) : std::string();
  ::close(pipeEnds[0]);
  if (!number.empty())
    m_Display = ":" + number;
}

VirtualScreen::~VirtualScreen()
{
  if (m_Server > 0)
  {
    ::kill(m_Server, SIGTERM);
    while (::waitpid(m_Server, nullptr, 0) < 0 && errno == EINTR)
      continue;
  }
}
}
