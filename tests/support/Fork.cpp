#include "support/Fork.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/syscall.h>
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
  if (start.folder.empty() ||
      ::posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str()) == 0)
  {
    std::fflush(nullptr);
    if (::posix_spawnp(&child, start.program.c_str(), &actions, nullptr, argumentPointers.data(),
                       environmentPointers.data()) != 0)
      child = -1;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  return child;
}
}
