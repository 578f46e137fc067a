/*
 * Runs a piece of code in a forked child, reports how that child ended, and helps to find and name
 * files by folder and local time. A pipe carries one byte from child to parent, so the parent's
 * callback starts only after the child says it is ready. The parent then polls for the end against
 * a deadline, which keeps a stuck child from holding the test.
 */
#include "CrashTestSupport.h"

#include "support/Fork.h"
#include "support/Guard.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace CrashTests
{
ChildEnd RunChild(const std::function<void(const std::function<void()>& ready)>& body,
                  const std::function<void(int childId)>& whileRunning)
{
  int readyPipe[2];
  if (pipe(readyPipe) != 0)
    throw std::runtime_error("pipe failed");
  // The child runs the engine's code (it allocates, takes locks): it is
  // forked only while the test runs one thread.
  const pid_t child = TestSupport::ForkAlone();
  if (child < 0)
  {
    close(readyPipe[0]);
    close(readyPipe[1]);
    throw std::runtime_error("fork failed");
  }
  if (child == 0)
  {
    close(readyPipe[0]);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int readyFd = readyPipe[1];
    body([readyFd] {
      const char byte = 'r';
      ssize_t ignored = write(readyFd, &byte, 1);
      (void)ignored;
    });
    // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
    // otherwise run or be flushed twice.
    _exit(0);
  }
  // The parent drops its own write end, or the read below would never see end of file when the
  // child dies before calling ready.
  close(readyPipe[1]);
  if (whileRunning)
  {
    char byte = 0;
    if (read(readyPipe[0], &byte, 1) == 1)
      whileRunning(child);
  }
  close(readyPipe[0]);

  ChildEnd end;
  int status = 0;
  const auto deadline =
    std::chrono::steady_clock::now() + std::chrono::seconds(TestSupport::GuardSeconds());
  for (;;)
  {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child)
      break;
    if (std::chrono::steady_clock::now() > deadline)
    {
      TestSupport::EndHeldProgram(child, [&] { return waitpid(child, &status, WNOHANG) == child; });
      // signalled and exited stay false here, although the child was ended from outside.
      end.timedOut = true;
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  end.signalled = WIFSIGNALED(status);
  end.signal = end.signalled ? WTERMSIG(status) : 0;
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : 0;
  return end;
}

std::vector<std::string> FileNames(const std::filesystem::path& folder)
{
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  return names;
}

std::string ReferenceTimestamp(std::time_t when)
{
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  // tm counts years from 1900 and months from 0, so 115 and 6 print as 2015-07.
  std::snprintf(text, sizeof(text), "--%04i-%02i-%02i--%02i-%02i-%02i", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}
}
