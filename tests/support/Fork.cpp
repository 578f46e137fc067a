/*
 * Starts programs with posix_spawn and runs a test's own functions in forked children. For the
 * latter, ChildWork makes a pipe and forks; the child writes its work's text to the pipe and
 * exits, while the parent keeps the reading end. Outcome reads that end until it closes, then
 * reaps the child and joins text and status into one answer. The destructor goes the same way
 * after a kill, so no child is left unreaped.
 */
#include "support/Fork.h"

#include "core/WriteAll.h"
#include "support/Guard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
namespace
{
// The environment of this process with the variables given set over it,
// as "NAME=value" texts.
std::vector<std::string> EnvironmentWith(
  const std::vector<std::pair<std::string, std::string>>& variables)
{
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable)
  {
    const std::string text = *variable;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& set : variables)
      replaced = replaced || set.first == name;
    // A variable that is to be set is left out here and added below, so that its name does not
    // stand twice.
    if (!replaced)
      environment.push_back(text);
  }
  for (const auto& set : variables)
    environment.push_back(set.first + "=" + set.second);
  return environment;
}

// Pointers to the texts, ended by a null pointer, as exec takes them.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
  // The pointers lead into the strings themselves, so `texts` must outlive them and stay unchanged
  // until the start.
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}
}

std::vector<std::string> OtherThreads()
{
  const std::string self = std::to_string(::syscall(SYS_gettid));
  std::vector<std::string> others;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
  {
    const std::string id = task.path().filename().string();
    if (id == self)
      continue;
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    others.push_back(name + " (" + id + ")");
  }
  return others;
}

pid_t ForkAlone()
{
  const std::vector<std::string> others = OtherThreads();
  if (!others.empty())
  {
    std::string names;
    for (const std::string& name : others)
      names += (names.empty() ? "" : ", ") + name;
    ADD_FAILURE() << "A child that does more than exec is forked only from a process of one "
                     "thread, so that it never waits on a lock another thread held at the "
                     "fork; beside this one run "
                  << names;
    // Set after the failure is reported, as building that message may change errno.
    errno = EDEADLK;
    return -1;
  }
  std::fflush(nullptr);
  return ::fork();
}

pid_t StartProgram(const ProgramStart& start)
{
  std::vector<std::string> arguments{start.program};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  std::vector<std::string> environment = EnvironmentWith(start.environment);
  std::vector<char*> argumentPointers = Pointers(arguments);
  std::vector<char*> environmentPointers = Pointers(environment);

  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0)
    return -1;
  pid_t child = -1;
  // With no folder given the first test settles it and no change of folder is added; when adding
  // one fails, nothing is started and -1 is returned.
  if (start.folder.empty() ||
      ::posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str()) == 0)
  {
    std::fflush(nullptr);
    // The call returns an error number, and `child` is unspecified after a failure, so it is set
    // back to -1.
    if (::posix_spawnp(&child, start.program.c_str(), &actions, nullptr, argumentPointers.data(),
                       environmentPointers.data()) != 0)
      child = -1;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  return child;
}
unsigned ChildSeconds()
{
  return static_cast<unsigned>(
    std::chrono::duration_cast<std::chrono::seconds>(OutcomeDeadline()).count());
}

ChildWork::ChildWork(const std::function<std::string()>& work, unsigned seconds)
{
  int ends[2];
  if (::pipe(ends) != 0)
  {
    m_Failure = std::string("no pipe: ") + std::strerror(errno);
    return;
  }
  m_Child = ForkAlone();
  if (m_Child < 0)
  {
    // The text is made before the pipe is closed, as close may change errno.
    m_Failure = std::string("no child: ") + std::strerror(errno);
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  if (m_Child == 0)
  {
    ::close(ends[0]);
    ::alarm(seconds);
    // From here SIGALRM, unless the work handles or blocks it, ends the child once the seconds are
    // over, and the parent then reads the end of the pipe.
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
    // The text goes straight to the pipe, and _exit then skips the exit handlers and stdio buffers
    // that the child copied from the test program.
    Util::WriteAll(ends[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  // The parent has closed its writing end by now; were it open, the read in Outcome would never
  // meet the end of the pipe.
  m_Output = ends[0];
}

ChildWork::~ChildWork()
{
  if (m_Child > 0)
  {
    ::kill(m_Child, SIGKILL);
    // Reads what is left in the pipe, closes it and reaps the killed child; the text is not used.
    Outcome();
  }
}

std::string ChildWork::Outcome()
{
  // A second call lands here and gives the outcome kept by the first, without touching the closed
  // pipe.
  if (m_Child <= 0)
    return m_Failure;
  std::string text;
  char buffer[512];
  // Read to the end before waiting: a child whose text is larger than the pipe holds blocks in its
  // write until someone reads, and would never exit.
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
  // A signal's description replaces any text the child wrote, while a failure status is put before
  // it.
  if (WIFSIGNALED(status))
    m_Failure = std::string("ended by ") + strsignal(WTERMSIG(status));
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    m_Failure = "exited with status " + std::to_string(WEXITSTATUS(status)) + text;
  else
    m_Failure = text;
  // The id may be given to another process once reaped, so the destructor must not find it and
  // kill.
  m_Child = -1;
  return m_Failure;
}

std::string InChild(const std::function<std::string()>& work, unsigned seconds)
{
  // The temporary lives until the outcome is returned; by then its child is reaped and its
  // destructor does nothing more to it.
  return ChildWork(work, seconds).Outcome();
}
}
