#include "support/TerminalRun.h"

#include "support/Guard.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace TestSupport
{
namespace
{
using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds)
{
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void RunOnTerminal(const char* terminalName, const char* command)
{
  // A session of its own, whose controlling terminal is the first terminal
  // it opens; its process group is that terminal's foreground.
  ::setsid();
  const int terminal = ::open(terminalName, O_RDWR);
  if (terminal < 0)
    ::_exit(126);
  termios settings{};
  if (::tcgetattr(terminal, &settings) == 0)
  {
    // The interrupt key sends SIGINT; output as written (no CR added).
    settings.c_lflag |= ISIG;
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(terminal, TCSANOW, &settings);
  }
  for (int stream = 0; stream < 3; ++stream)
    ::dup2(terminal, stream);
  if (terminal > 2)
    ::close(terminal);
  // Whatever this test program was started with (a background job ignores
  // SIGINT), the program gets the defaults and no blocked signal.
  for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE})
    ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
  ::_exit(127);
}
}

TerminalRun::TerminalRun(const std::string& command)
{
  m_Terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_Terminal < 0 || ::grantpt(m_Terminal) != 0 || ::unlockpt(m_Terminal) != 0)
    return;
  char name[256];
  if (::ptsname_r(m_Terminal, name, sizeof name) != 0)
    return;
  m_Program = ::fork();
  if (m_Program == 0)
    RunOnTerminal(name, command.c_str());
}

TerminalRun::~TerminalRun()
{
  if (m_Program > 0 && !Ended())
    EndHeld();
  if (m_Terminal >= 0)
    ::close(m_Terminal);
}

void TerminalRun::EndHeld()
{
  EndHeldProgram(m_Program, [this] {
    ReadSome(100);
    return Ended();
  });
  ADD_FAILURE() << GuardReport(m_Output);
}

bool TerminalRun::Ended()
{
  if (m_Status >= 0)
    return true;
  int status = 0;
  if (m_Program <= 0 || ::waitpid(m_Program, &status, WNOHANG) != m_Program)
    return m_Program <= 0;
  m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

TerminalRun::Read TerminalRun::ReadSome(int milliseconds)
{
  if (m_Terminal < 0)
    return Read::Closed;
  pollfd ready{m_Terminal, POLLIN, 0};
  if (::poll(&ready, 1, milliseconds) <= 0)
    return Read::Nothing;
  char buffer[4096];
  const ssize_t read = ::read(m_Terminal, buffer, sizeof buffer);
  if (read <= 0)
    // EIO: no process holds the terminal any more.
    return Read::Closed;
  m_Output.append(buffer, static_cast<std::size_t>(read));
  return Read::Some;
}

bool TerminalRun::WaitFor(const std::string& text, double seconds)
{
  const auto end = After(seconds);
  while (m_Output.find(text) == std::string::npos && Clock::now() < end && !Ended())
    ReadSome(100);
  // What the program wrote before it ended.
  while (m_Output.find(text) == std::string::npos && ReadSome(0) == Read::Some)
  {
  }
  return m_Output.find(text) != std::string::npos;
}

void TerminalRun::PressInterrupt()
{
  termios settings{};
  char key = 3;
  if (::tcgetattr(m_Terminal, &settings) == 0 && settings.c_cc[VINTR] != 0)
    key = static_cast<char>(settings.c_cc[VINTR]);
  [[maybe_unused]] const ssize_t written = ::write(m_Terminal, &key, 1);
}

void TerminalRun::Signal(int signal)
{
  if (!Ended())
    ::kill(m_Program, signal);
}

ProgramRun TerminalRun::WaitForEnd()
{
  const auto end = After(GuardSeconds());
  while (!Ended() && Clock::now() < end)
    ReadSome(100);
  if (!Ended())
    EndHeld();
  // What it wrote last; programs it started may still hold the terminal.
  const auto drained = After(2.0);
  while (Clock::now() < drained && ReadSome(100) != Read::Closed)
  {
  }
  ProgramRun run;
  run.output = m_Output;
  run.status = m_Status;
  return run;
}
}
