#pragma once
#include <string>

// A process named so that no other process is ever taken for it: its id,
// the time it started (in clock ticks after the machine's start) and the
// id of the machine's start.  An id alone is given again to a later process
// (after the first one ended, in another process-id namespace, after a
// restart of the machine), and the id of a thread is answered for as well.
namespace Util
{
struct ProcessIdentity
{
  long process = 0;
  unsigned long long started = 0;
  std::string boot;

  // This process (its id alone where the system tells nothing more).
  static ProcessIdentity OfThisProcess();
  // The process of the id as it runs now; a `process` of 0 when no process
  // of that id runs (a thread's id is no process's).
  static ProcessIdentity Running(long process);

  // True while this very process runs: a process of its id runs, started
  // when it did, since the same start of the machine.
  bool IsRunning() const;

  // "<id> <start> <boot id>", on one line, and back; false for a text that
  // names no process.
  std::string Text() const;
  static bool FromText(const std::string& text, ProcessIdentity& identity);
};
}
