#pragma once
// Child processes of a test made so that no child can wait for ever on a
// lock that another thread of the test held at the fork.  A child of a
// fork has only the thread that forked; every lock that another thread
// held at that moment (the heap's, stdio's, the dynamic loader's, a
// sanitizer's allocator) stays held in the child, for ever.  So a child
// that does more than exec is forked only while the test process runs one
// thread (ForkAlone), and a program is started by posix_spawn, whose child
// only changes folder and execs (StartProgram).
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport
{
// The threads of this process beside the calling one, by their names (as
// in /proc/self/task/<id>/comm); empty when it runs alone.
std::vector<std::string> OtherThreads();

// fork(), only while the calling thread is the process's only one, after
// standard output and error are flushed (so that the child prints nothing
// twice).  With other threads running it forks nothing: the test fails,
// naming them, and -1 is returned with errno EDEADLK.
pid_t ForkAlone();

// A program to start: its path (looked up in PATH when it has no slash),
// its arguments after its name, the variables set in its environment (over
// this process's own), and the folder it starts in (empty: this one's).
struct ProgramStart
{
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
  std::string folder;
};

// Starts the program as a child of this process, safe beside any threads
// (posix_spawn); its id, or -1 when it could not be started.
pid_t StartProgram(const ProgramStart& start);
}
