#include "support/VirtualScreen.h"

#include "support/Guard.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

VirtualScreen::VirtualScreen(int depth)
{
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0)
    return;
  // Made before the fork: the child only closes, execs or exits.
  const std::string fd = std::to_string(pipeEnds[1]);
  const std::string screen = "1280x800x" + std::to_string(depth);
  m_Server = ::fork();
  if (m_Server == 0)
  {
    ::close(pipeEnds[0]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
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
  for (const pid_t process : {m_WindowManager, m_Server})
    if (process > 0)
    {
      ::kill(process, SIGTERM);
      while (::waitpid(process, nullptr, 0) < 0 && errno == EINTR)
        continue;
    }
}

bool VirtualScreen::StartWindowManager()
{
  if (m_Display.empty() || m_WindowManager > 0)
    return m_WindowManager > 0;
  const std::string display = m_Display;
  // Its environment, made before the fork: this one's, on the screen.
  std::vector<std::string> environment{"DISPLAY=" + display};
  for (char** variable = environ; *variable; ++variable)
    if (std::strncmp(*variable, "DISPLAY=", 8) != 0)
      environment.emplace_back(*variable);
  std::vector<char*> variables;
  for (std::string& variable : environment)
    variables.push_back(variable.data());
  variables.push_back(nullptr);
  char* const arguments[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"),
                             nullptr};
  m_WindowManager = ::fork();
  if (m_WindowManager == 0)
  {
    ::execvpe("openbox", arguments, variables.data());
    ::_exit(127);
  }
  if (m_WindowManager < 0)
    return false;
  // A window manager that runs names its check window on the root window.
  const std::string check =
    "xprop -display " + display + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
  const auto deadline = std::chrono::steady_clock::now() + OutcomeDeadline();
  while (std::chrono::steady_clock::now() < deadline)
  {
    if (::waitpid(m_WindowManager, nullptr, WNOHANG) == m_WindowManager)
    {
      m_WindowManager = -1;
      return false;
    }
    std::string said;
    if (FILE* output = ::popen(check.c_str(), "r"))
    {
      char buffer[256];
      while (std::fgets(buffer, sizeof(buffer), output))
        said += buffer;
      ::pclose(output);
    }
    if (said.find("window id") != std::string::npos)
      return true;
    ::usleep(10 * 1000);
  }
  return false;
}

bool VirtualScreen::HoldClipboard(const std::string& file) const
{
  if (m_Display.empty())
    return false;
  const std::string xclip = "DISPLAY=" + m_Display + " xclip -selection clipboard ";
  // xclip stays in the background to give the text to whoever asks, once
  // it holds the clipboard.
  if (std::system((xclip + "-i '" + file + "' >/dev/null 2>&1").c_str()) != 0)
    return false;
  const std::string text = ReadFile(file);
  const std::string held = file + ".held";
  const auto deadline = std::chrono::steady_clock::now() + OutcomeDeadline();
  while (ReadFile(held) != text && std::chrono::steady_clock::now() < deadline)
    if (std::system((xclip + "-o > '" + held + "' 2>/dev/null").c_str()) != 0)
      ::usleep(10 * 1000);
  return ReadFile(held) == text;
}
}
