#pragma once
// The guard of a whole-program run: how long the program may take before
// it is ended, and what a program its guard ended says of where it was, so
// that a game that hangs is told from a slow machine.  The guard first
// sends SIGABRT, which the game's crash handler answers with a dump of
// every thread's stack and the log's last line naming the dump; a program
// still running some seconds later is killed.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace TestSupport
{
// How long a whole-program run may take before its guard ends it: far
// longer than any run takes, also in the sanitizer build (whose program
// runs several times slower) on a machine loaded several times over.  One
// length for every guard of the tests.
unsigned GuardSeconds();

// How long a test waits for an outcome it expects (a file's change seen and
// called back, a line that a program it runs prints): far longer than any
// takes on a machine loaded ten times over, three times as long in the
// sanitizer build.  A test waits for the outcome itself, never for a fixed
// time, and fails only when the outcome is still missing after this long.
std::chrono::milliseconds OutcomeDeadline();

// The command words that run a program under its guard, placed before the
// program (or before a command that starts it, such as prlimit):
// `timeout`, which at the end of GuardSeconds() sends the program SIGABRT
// and, should it still run a while later, SIGKILL.
std::string GuardCommand();

// True for the status of a run under GuardCommand() that its guard ended.
bool EndedByGuard(int status);

// Ends a program run without GuardCommand() that held its test for
// GuardSeconds(), as that guard does: SIGABRT, then SIGKILL should it still
// run a while later.  `ended` tells whether it has ended (and reaps it);
// it is asked every tenth of a second until then.
void EndHeldProgram(pid_t program, const std::function<bool()>& ended);

// What a program that its guard ended said of where it was, for the
// test's failure: the last lines of its output and the dump its crash
// handler named there (or, when its output was not kept, the newest dump
// in `dumpFolder`), with every thread's stack (its memory map left out).
std::string GuardReport(const std::string& output, const std::string& dumpFolder = "");
}
