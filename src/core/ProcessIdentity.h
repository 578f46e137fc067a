#pragma once
#include <string>

// A process named so that no other process is ever taken for it: its id in
// its own process-id namespace, that namespace, the time it started (in
// clock ticks after the machine's start) and the id of the machine's start.
// An id alone is given again to a later process (after the first one
// ended, in another process-id namespace, after a restart of the machine),
// and the id of a thread is answered for as well.  A process in a
// namespace of its own (a container, a sandbox) is found from here only
// where this process's /proc shows that namespace's processes.
namespace Util
{
struct ProcessIdentity
{
  long process = 0;
  unsigned long long started = 0;
  std::string boot;
  // The process-id namespace the id is of (the number /proc/<id>/ns/pid
  // names it by); empty where it is not known: notes of earlier versions
  // name none, and their id is taken as one of this process's namespace.
  std::string space;

  // What this process can tell of whether the named process runs.
  enum class Life
  {
    // A process of its id in its namespace runs, started when it did,
    // since the same start of the machine.
    Runs,
    // It has ended, or never ran here.  A process that ended and that its
    // parent has not yet reaped (a zombie) has ended.
    Ended,
    // Nothing can be told: it is not named (no start time), or its
    // namespace is none this process's /proc shows.
    Unseen,
  };

  // This process (its id alone where the system tells nothing more: no
  // /proc, or a /proc of another namespace than its own that does not show
  // it).
  static ProcessIdentity OfThisProcess();
  // The process of the id (as this process's /proc numbers it) as it runs
  // now; a `process` of 0 when no process of that id runs (a thread's id is
  // no process's, a zombie runs no more).
  static ProcessIdentity Running(long process);

  Life Look() const;
  // True while this very process runs (Look() is Runs).
  bool IsRunning() const;

  // "<id> <start> <boot id> <namespace>", on one line, and back ("-" for
  // what is not known); false for a text that names no process.  A text of
  // an earlier version, without the namespace, reads with none.
  std::string Text() const;
  static bool FromText(const std::string& text, ProcessIdentity& identity);
};
}
