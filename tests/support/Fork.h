#pragma once
// Child processes of a test made so that no child can wait for ever on a
// lock that another thread of the test held at the fork.  A child of a
// fork has only the thread that forked; every lock that another thread
// held at that moment (the heap's, stdio's, the dynamic loader's, a
// sanitizer's allocator) stays held in the child, for ever.  So a child
// that does more than exec is forked only while the test process runs one
// thread (ForkAlone), and a program is started by posix_spawn, whose child
// only changes folder and execs (StartProgram).
#include <functional>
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

// How long a child's work (ChildWork, InChild) may take before its alarm
// ends it: the tests' deadline for one outcome, which a machine loaded ten
// times over meets.  The work of a child is a few file operations, at most
// a wait of a rewrite's lock (10 s) for another process's rewrite, so a
// child still running then waits for what never comes.
unsigned ChildSeconds();

// `work` run in a child process of the test, started at once, so that the
// test may act while it runs; Outcome() waits for its end.  For work that
// may crash, wait for ever or be cut short by a limit of its process, none
// of which may reach the test program itself.  After `seconds` the child
// is ended by its alarm ("ended by Alarm clock").  The child is forked
// only while the test process runs one thread (ForkAlone): it runs the
// game's code, which takes locks (the heap's among them) that another
// thread might have held at the fork.
class ChildWork
{
public:
  explicit ChildWork(const std::function<std::string()>& work, unsigned seconds = ChildSeconds());
  // A child not waited for is killed and reaped.
  ~ChildWork();
  ChildWork(const ChildWork&) = delete;
  ChildWork& operator=(const ChildWork&) = delete;

  // The child's process id; -1 when none was started.
  pid_t Id() const { return m_Child; }

  // Waits for the child's end: the text its work gave back, or, for a
  // child that a signal ended, "ended by" and the signal's description
  // ("ended by File size limit exceeded"), or, for one that its work ended
  // with a failure status, "exited with status" and the status ("exited
  // with status 1"); why no child ran instead.
  std::string Outcome();

private:
  pid_t m_Child = -1;
  int m_Output = -1;
  // Why no child ran, or once it ended, its outcome.
  std::string m_Failure;
};

// Runs `work` in a child process of the test (ChildWork) and returns what
// it gives back once it ends.
std::string InChild(const std::function<std::string()>& work, unsigned seconds = ChildSeconds());
}
