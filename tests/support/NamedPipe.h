#pragma once
// A named pipe in the place of a file while the object lives.  Should a
// reader wait for a writer (code that opens the pipe as a file), a writer
// comes after a while and goes at once, so that the wait ends in an empty
// read rather than never, and the test fails instead of hanging; a writer
// that waits for a reader is let go the same way (its write then fails).
// That guard is a process of its own, not a thread: the test process may
// fork children that run the game's code only while it runs one thread
// (support/Fork.h).
#include <string>
#include <sys/types.h>

namespace TestSupport
{
class NamedPipe
{
public:
  // Replaces whatever is at the path by the pipe (ASSERT_TRUE(Made())).
  explicit NamedPipe(std::string path);
  // Takes the pipe away again (the path is then empty).
  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  const std::string& Path() const { return m_Path; }
  bool Made() const { return m_Made; }

private:
  std::string m_Path;
  bool m_Made = false;
  pid_t m_Guard = -1;
};
}
